#include "platform/win32/headless/CaughtException.h"

#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/TextConv.h"

#include <exception>

namespace snap
{
std::wstring CaughtExceptionText()
{
    const std::exception_ptr caught = std::current_exception();
    if (!caught)
        return std::wstring();
    try
    {
        std::rethrow_exception(caught);
    }
    catch (const std::exception& e)
    {
        return WideFromUtf8(e.what());
    }
    catch (...)
    {
        // The rethrown copy of an exception of another type: its kind is all there is to say.
        return L"an exception of no standard type";
    }
}

void LogCaughtException(std::wstring_view where) noexcept
{
    try
    {
        const std::wstring line = std::wstring(where) + L": " + CaughtExceptionText() + L"\n";
        OutputDebugStringW(line.c_str());
    }
    catch (const std::exception&)
    {
        // No memory for the line, or the output's lock failed: the log loses it, the caller
        // carries on.
    }
}
} // namespace snap
