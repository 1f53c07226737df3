/*
 * Answers input and thread queries from the X server and the Linux kernel. The beep and key calls
 * share one X connection, and hold its mutex while they talk to the server. Thread ids are kernel
 * thread ids, which lets a window's owner be compared with GetCurrentThreadId.
 */
#include "platform/win32/Input.h"

#include "platform/win32/HotKey.h"
#include "platform/win32/Window.h"
#include "platform/win32/detail/WindowTable.h"
#include "platform/win32/detail/X11Display.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

BOOL MessageBeep(UINT)
{
    Display* display = snap::x11::Connection();
    if (!display)
        return FALSE;
    std::lock_guard lock(snap::x11::ConnectionMutex());
    XBell(display, 0);
    // XBell only queues the request; without the flush it could wait in Xlib's buffer.
    XFlush(display);
    return TRUE;
}

SHORT GetKeyState(int virtualKey)
{
    Display* display = snap::x11::Connection();
    if (!display || virtualKey <= 0)
        return 0;
    std::vector<unsigned long> keysyms;
    switch (virtualKey)
    {
    case VK_SHIFT:
        keysyms = {XK_Shift_L, XK_Shift_R};
        break;
    case VK_CONTROL:
        keysyms = {XK_Control_L, XK_Control_R};
        break;
    case VK_MENU:
        keysyms = {XK_Alt_L, XK_Alt_R, XK_Meta_L};
        break;
    default:
        // A key with no keysym leaves the list empty and so reads as up.
        if (const unsigned long keysym = snap::KeysymFromVirtualKey(static_cast<UINT>(virtualKey)))
            keysyms = {keysym};
    }
    std::lock_guard lock(snap::x11::ConnectionMutex());
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (unsigned long keysym : keysyms)
    {
        const KeyCode code = XKeysymToKeycode(display, keysym);
        // The key map has one bit for each keycode: keycode 50 is bit 2 of byte 6. Code 0 means
        // that the keyboard has no such key.
        if (code && (keys[code / 8] & (1 << (code % 8))))
            return static_cast<SHORT>(0x8000);
    }
    return 0;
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
    // On Linux the first thread's id equals the process id, so one value serves as both.
    return static_cast<DWORD>(getpid());
}

BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL)
{
    SetLastError(attach == attachTo ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED);
    return FALSE;
}
