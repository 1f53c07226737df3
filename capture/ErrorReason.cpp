/*
 * Asks the system for the message of an error code and falls back to the number.
 */
#include "capture/ErrorReason.h"

#include "platform/win32/headless/ErrorMessage.h"

#include <cwchar>

namespace snap
{
CString ErrorReason(DWORD error)
{
    wchar_t reason[512] = {};
    // No arguments are passed, so inserts such as %1 must stay unexpanded.
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                        512, nullptr))
        std::swprintf(reason, 512, L"error %lu", static_cast<unsigned long>(error));
    CString because(reason);
    because.TrimRight(L"\r\n. ");
    return because;
}
} // namespace snap
