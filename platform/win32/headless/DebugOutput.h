// OutputDebugStringW: the debugger output. With no debugger on Linux, the text goes where
// SNAPCREST_DEBUG_OUTPUT says: unset or empty discards it, "-" writes it to standard
// error, any other value is a file the text is appended to. Test seam: SetDebugOutputSink
// takes the text instead (nullptr goes back to the setting). Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string_view>

namespace snap
{
using DebugOutputSink = std::function<void(std::wstring_view)>;
void SetDebugOutputSink(DebugOutputSink sink);
} // namespace snap

void OutputDebugStringW(LPCWSTR text);
