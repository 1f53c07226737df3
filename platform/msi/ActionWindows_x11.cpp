/*
 * Turns an HWND back into an X window id and asks the X11 window helpers anew on each call,
 * keeping no state in between. Titles come back wide: they become UTF-8 for a caller's buffer, but
 * go to the transport unconverted, next to the id.
 */
#include "platform/msi/ActionWindows.h"

#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WindowTransport.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <algorithm>
#include <cstring>

namespace
{
unsigned long XidOf(HWND window)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window));
}
} // namespace

BOOL EnumWindows(WNDENUMPROC callback, LPARAM data)
{
    if (!callback)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (unsigned long xid : snap::x11::TopLevelWindows())
        if (!callback(reinterpret_cast<HWND>(static_cast<uintptr_t>(xid)), data))
            return FALSE;
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string title = snap::Utf8FromWide(snap::x11::GetForeignWindowTitle(XidOf(window)));
    // With size 4 and the title bytes 61 62 C3 A9, n starts at 3, where A9 continues a character,
    // so it drops to 2 and only "ab" is copied.
    size_t n = std::min(title.size(), static_cast<size_t>(size) - 1);
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    while (n > 0 && n < title.size() && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, title.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const unsigned long xid = XidOf(window);
    const std::wstring title = snap::x11::GetForeignWindowTitle(xid);
    // An existing window without a title is refused here just like one that is gone.
    if (title.empty())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TransportPostToWindow(xid, title, message, wParam, lParam);
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId)
{
    const DWORD pid = static_cast<DWORD>(snap::x11::GetForeignWindowProcessId(XidOf(window)));
    if (processId)
        *processId = pid;
    return pid;
}
