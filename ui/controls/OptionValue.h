// Reading and writing the application's options from the wxWidgets side: the "Value" of the
// first node an option path selects. A missing application, options object or node, or a
// text that is not a number, gives the fallback; writes without a node do nothing. GUI
// thread only.
#pragma once

#include <string>

namespace snap
{
int ReadOptionInt(const wchar_t* path, int fallback);
// The value as text; empty when there is none.
std::wstring ReadOptionText(const wchar_t* path);
// Stores value as a 32-bit integer (VT_INT) in the attribute "Value".
void WriteOptionInt(const wchar_t* path, int value);
} // namespace snap
