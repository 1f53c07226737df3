// Whether the text-recognition engine can run here: its library loads and its English data
// is present. TESSDATA_PREFIX names the data folder when set, as it does for the engine
// itself. The library's answer is found once per process; the data is looked for each time.
#pragma once

namespace snap::ocr
{
bool IsOcrInstalled();
} // namespace snap::ocr
