#include "platform/win32/display/Input.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/display/detail/KeyState.h"
#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/x11/detail/X11Display.h"

#include <X11/Xlib.h>
#include <sys/syscall.h>
#include <unistd.h>

BOOL MessageBeep(UINT)
{
    Display* display = snap::x11::Connection();
    if (!display)
        return FALSE;
    std::lock_guard lock(snap::x11::ConnectionMutex());
    XBell(display, 0);
    XFlush(display);
    return TRUE;
}

namespace
{
bool g_keys[256] = {};
} // namespace

namespace snap::detail
{
void NoteKeyMessage(UINT virtualKey, bool down, bool shift, bool control, bool alt)
{
    g_keys[VK_SHIFT] = shift;
    g_keys[VK_CONTROL] = control;
    g_keys[VK_MENU] = alt;
    if (virtualKey < 256)
        g_keys[virtualKey] = down;
}
} // namespace snap::detail

SHORT GetKeyState(int virtualKey)
{
    return virtualKey > 0 && virtualKey < 256 && g_keys[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(syscall(SYS_gettid));
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId)
{
    // The window table's windows belong to the GUI thread, which is the process's first;
    // another program's window, or one of our other processes', is no thread of this one.
    if (!IsWindow(window) || !snap::detail::IsWindowMadeHere(window))
        return 0;
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return static_cast<DWORD>(getpid());
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL)
{
    SetLastError(attach == attachTo ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
    return FALSE;
}
