// Reading and writing options from the wxWidgets side: the "Value" of the first node an
// option path selects. A missing options object or node, or a text that is not a number,
// gives the fallback; writes without options or node do nothing. GUI thread only.
#pragma once

#include <string>

class CProgramOptions;

namespace snap
{
int ReadOptionInt(CProgramOptions* options, const wchar_t* path, int fallback);
// The value as text; empty when there is none.
std::wstring ReadOptionText(CProgramOptions* options, const wchar_t* path);
// Stores value as a 32-bit integer (VT_INT) in the attribute "Value".
void WriteOptionInt(CProgramOptions* options, const wchar_t* path, int value);
} // namespace snap
