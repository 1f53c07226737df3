// Whether text recognition can run here: an engine was installed for the process
// (OcrEngine.h), or our OCR module loads (and with it libtesseract) and the English data is
// present. The module's answer is found once per process; the data is looked for each time.
// Starting the engine is not tried: that is left to the first recognition, which may still
// fail on damaged data.
#pragma once

namespace snap::ocr
{
bool IsOcrInstalled();
} // namespace snap::ocr
