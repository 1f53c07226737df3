// What a catch-all handler caught, for the handlers that stand at a boundary (a thread's top,
// a callback of the event loop or of C code, a destructor, a command's top) and must not let
// an exception pass. Call inside the handler; any thread.
#pragma once

#include <string>
#include <string_view>

namespace snap
{
// The exception being handled: what() of a standard exception (UTF-8), else "an exception of
// no standard type"; empty outside a handler.
std::wstring CaughtExceptionText();
// One line of debugger output (OutputDebugStringW): "<where>: <CaughtExceptionText()>".
void LogCaughtException(std::wstring_view where) noexcept;
} // namespace snap
