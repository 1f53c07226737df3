// Pointer moves and confinement on the layer's connection; XTest for played input; XInput 2
// raw key events on a connection per asking thread for GetAsyncKeyState.
#include "platform/win32/display/SimulatedInput.h"

#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/detail/PlayedInput.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/x11/detail/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <map>
#include <memory>

namespace
{
// Root-window pixel of a Windows point: the virtual screen's top-left is the root's (0, 0).
POINT RootPoint(int x, int y)
{
    // With a monitor to the left of the primary one and a virtual screen starting at x = -1920,
    // the point -1920 becomes root pixel 0.
    return POINT{x - GetSystemMetrics(SM_XVIRTUALSCREEN), y - GetSystemMetrics(SM_YVIRTUALSCREEN)};
}

// The window that holds the pointer, or 0 when there is none. Shared by all threads and touched
// only under the connection mutex.
Window g_confiner = 0;

// The caller holds the connection mutex and must sync or flush, as these requests are only queued
// here.
void ReleaseConfiner(Display* d)
{
    if (!g_confiner)
        return;
    XUngrabPointer(d, CurrentTime);
    XDestroyWindow(d, g_confiner);
    g_confiner = 0;
}

// Asked of the server until it says yes: its extensions stay for the connection's life, and
// the question is a round trip that every played notch of a scrolling capture would pay.
bool HasXTest(Display* d)
{
    static bool present = false;
    int event = 0, error = 0, major = 0, minor = 0;
    return present || (present = XTestQueryExtension(d, &event, &error, &major, &minor));
}

bool PlayKey(Display* d, const KEYBDINPUT& key)
{
    if (key.dwFlags & (KEYEVENTF_UNICODE | KEYEVENTF_SCANCODE))
        return false;
    // The modifiers are no keys of a hot key, but they are played.
    const unsigned long keysym = key.wVk == VK_CONTROL ? XK_Control_L
                                 : key.wVk == VK_SHIFT ? XK_Shift_L
                                 : key.wVk == VK_MENU  ? XK_Alt_L
                                                       : snap::KeysymFromVirtualKey(key.wVk);
    // A key that the current keyboard mapping lacks has keycode 0; its record counts as unplayable
    // and ends the batch.
    const KeyCode code = keysym ? XKeysymToKeycode(d, keysym) : 0;
    if (!code)
        return false;
    XTestFakeKeyEvent(d, code, (key.dwFlags & KEYEVENTF_KEYUP) ? False : True, CurrentTime);
    return true;
}

bool PlayMouse(Display* d, const MOUSEINPUT& mouse)
{
    // The move is played before buttons and wheel, so a record that combines them clicks at the
    // new place.
    if (mouse.dwFlags & MOUSEEVENTF_MOVE)
    {
        if (mouse.dwFlags & MOUSEEVENTF_ABSOLUTE)
        {
            const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
            // On a primary monitor 1920 wide, dx 32768 gives 960 and 65535 gives 1919, so the
            // result stays on the screen. The primary monitor starts at Windows point (0, 0), so
            // RootPoint needs no further offset.
            const POINT at = RootPoint(int(mouse.dx * long(w) / 65536), int(mouse.dy * long(h) / 65536));
            XTestFakeMotionEvent(d, -1, at.x, at.y, CurrentTime);
        }
        else
            XTestFakeRelativeMotionEvent(d, mouse.dx, mouse.dy, CurrentTime);
    }
    // X numbers the middle button 2 and the right one 3. Flags set together play in table order,
    // each press before its release, so down and up in one record make a click.
    const struct
    {
        DWORD flag;
        unsigned button;
        bool press;
    } buttons[] = {{MOUSEEVENTF_LEFTDOWN, 1, true},   {MOUSEEVENTF_LEFTUP, 1, false},
                   {MOUSEEVENTF_MIDDLEDOWN, 2, true}, {MOUSEEVENTF_MIDDLEUP, 2, false},
                   {MOUSEEVENTF_RIGHTDOWN, 3, true},  {MOUSEEVENTF_RIGHTUP, 3, false}};
    for (const auto& b : buttons)
        if (mouse.dwFlags & b.flag)
            XTestFakeButtonEvent(d, b.button, b.press ? True : False, CurrentTime);
    if (mouse.dwFlags & MOUSEEVENTF_WHEEL)
    {
        // mouseData is unsigned but carries a signed amount: 0xFFFFFF88 is -120, one notch down.
        const int delta = static_cast<int>(static_cast<int32_t>(mouse.mouseData));
        const unsigned button = delta > 0 ? 4 : 5;
        // X has no wheel amount, so each notch is a press and release of button 4 or 5. A delta of
        // 300 plays two notches; less than 120 plays none, yet the record still counts as played.
        for (int notches = (delta > 0 ? delta : -delta) / 120; notches > 0; --notches)
        {
            XTestFakeButtonEvent(d, button, True, CurrentTime);
            XTestFakeButtonEvent(d, button, False, CurrentTime);
        }
    }
    return true;
}

// One thread's listener of raw key events.
class KeyWatcher
{
public:
    // A connection of its own keeps these events apart from the layer's and needs no mutex. If any
    // step fails, m_display ends up null and Query answers 0.
    KeyWatcher() : m_display(XOpenDisplay(nullptr))
    {
        int event = 0, error = 0;
        int major = 2, minor = 0;
        if (!m_display || !XQueryExtension(m_display, "XInputExtension", &m_opcode, &event, &error) ||
            XIQueryVersion(m_display, &major, &minor) != Success)
        {
            Close();
            return;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        // Raw events selected on the root window arrive whichever window has the focus.
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
        // Waits until the server has taken the selection, so presses from here on are reported.
        XSync(m_display, False);
    }
    ~KeyWatcher() { Close(); }
    KeyWatcher(const KeyWatcher&) = delete;
    KeyWatcher& operator=(const KeyWatcher&) = delete;

    SHORT Query(int virtualKey)
    {
        if (!m_display)
            return 0;
        const unsigned long keysym = snap::KeysymFromVirtualKey(UINT(virtualKey));
        const KeyCode code = keysym ? XKeysymToKeycode(m_display, keysym) : 0;
        if (!code)
            return 0;
        // Presses that have already arrived are recorded before the key's flag is read and
        // cleared.
        Drain();
        char keys[32] = {};
        XQueryKeymap(m_display, keys);
        // The keymap has one bit for each of 256 keycodes: code 38 is bit 6 of byte 4.
        const bool down = (keys[code / 8] >> (code % 8)) & 1;
        // Only the queried key's flag is cleared; others wait for their own query. A code not seen
        // before starts as false.
        const bool pressed = m_pressed[code];
        m_pressed[code] = false;
        // A key pressed since the last query and still held gives 0x8001; one already let go gives
        // 1.
        return SHORT((down ? 0x8000 : 0) | (pressed ? 1 : 0));
    }

private:
    void Drain()
    {
        // XNextEvent would block on an empty queue, so it is called only while XPending reports
        // events.
        while (XPending(m_display))
        {
            XEvent event;
            XNextEvent(m_display, &event);
            // The order matters: event data is fetched only for this extension's events, and
            // whatever was fetched must be freed below.
            if (event.xcookie.type != GenericEvent || event.xcookie.extension != m_opcode ||
                !XGetEventData(m_display, &event.xcookie))
                continue;
            // Releases are taken off the queue but not recorded, as the keymap tells whether a key
            // is down.
            if (event.xcookie.evtype == XI_RawKeyPress)
            {
                const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
                // detail is the keycode, the same index that Query uses.
                m_pressed[raw->detail] = true;
            }
            XFreeEventData(m_display, &event.xcookie);
        }
    }
    void Close()
    {
        if (m_display)
            XCloseDisplay(m_display);
        // The destructor closes again after a failed constructor; null makes that second call
        // harmless.
        m_display = nullptr;
    }

    Display* m_display;
    int m_opcode = 0;
    std::map<int, bool> m_pressed;
};
} // namespace

BOOL SetCursorPos(int x, int y)
{
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d)
        return FALSE;
    const POINT at = RootPoint(x, y);
    // The source window of 0 lets the warp happen wherever the pointer is, and the root as target
    // makes the coordinates absolute.
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, at.x, at.y);
    XSync(d, False);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d)
        return FALSE;
    // The previous confinement ends first, so there is at most one confining window.
    ReleaseConfiner(d);
    if (!rect)
    {
        XSync(d, False);
        return TRUE;
    }
    if (rect->right <= rect->left || rect->bottom <= rect->top)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const POINT at = RootPoint(rect->left, rect->top);
    XSetWindowAttributes attributes{};
    // Keeps the window manager from moving or framing the window, which would shift the
    // confinement.
    attributes.override_redirect = True;
    g_confiner = XCreateWindow(d, DefaultRootWindow(d), at.x, at.y, unsigned(rect->right - rect->left),
                               unsigned(rect->bottom - rect->top), 0, 0, InputOnly, CopyFromParent,
                               CWOverrideRedirect, &attributes);
    // The server refuses to confine to a window that is not viewable, so mapping comes before the
    // grab.
    XMapRaised(d, g_confiner);
    XSync(d, False);
    const int grabbed =
        XGrabPointer(d, g_confiner, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, g_confiner, 0, CurrentTime);
    if (grabbed != GrabSuccess)
    {
        // Removed at once, so a nonzero g_confiner always stands for a grab that succeeded.
        XDestroyWindow(d, g_confiner);
        g_confiner = 0;
        XSync(d, False);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    XSync(d, False);
    return TRUE;
}

namespace
{
UINT Play(UINT count, LPINPUT inputs, int size, bool wait)
{
    if (size != int(sizeof(INPUT)) || (count && !inputs))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held for the whole batch, so records from another thread's call cannot fall between these.
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d || !HasXTest(d))
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    // Counts complete records and indexes the next: if the third of five fails, the result is 2,
    // and those two still go out below.
    UINT played = 0;
    for (; played < count; ++played)
    {
        const INPUT& input = inputs[played];
        const bool ok = input.type == INPUT_KEYBOARD ? PlayKey(d, input.ki)
                        : input.type == INPUT_MOUSE  ? PlayMouse(d, input.mi)
                                                     : false;
        if (!ok)
        {
            SetLastError(ERROR_NOT_SUPPORTED);
            break;
        }
    }
    // XSync returns once the server has processed the requests; XFlush only sends them and saves
    // the round trip.
    if (wait)
        XSync(d, False);
    else
        XFlush(d);
    return played;
}
} // namespace

UINT SendInput(UINT count, LPINPUT inputs, int size)
{
    return Play(count, inputs, size, true);
}

UINT snap::x11::SendInputWithoutWaiting(UINT count, LPINPUT inputs)
{
    return Play(count, inputs, int(sizeof(INPUT)), false);
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // Created by the thread's first query and destroyed when the thread ends, which closes its
    // connection. No other thread sees it, so there is no lock.
    thread_local std::unique_ptr<KeyWatcher> watcher;
    if (!watcher)
        watcher = std::make_unique<KeyWatcher>();
    return watcher->Query(virtualKey);
}
