/*
 * Shows notification icons in the X11 system tray: each icon is a small window that the owner of
 * the tray selection is asked to embed. Shell_NotifyIconW adds, changes and removes the entries of
 * g_icons, while OnEvent keeps them in step with the X server, repaints them and posts clicks to
 * the owner windows. WatchRoot registers OnEvent, so it runs before any message is handled. No
 * entry is docked a second time by itself: when a new tray announces itself, the owners are told
 * and have to add their icons again.
 */
#include "platform/win32/NotifyIcon.h"

#include "platform/win32/Atom.h"
#include "platform/win32/Icon.h"
#include "platform/win32/Input.h"
#include "platform/win32/TextConv.h"
#include "platform/win32/Window.h"
#include "platform/win32/detail/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr long kRequestDock = 0;
constexpr long kXEmbedMapped = 1;
constexpr int kInitialSize = 24;

struct TrayIcon
{
    // 0 before docking, after a failed docking and once the server has reported the window
    // destroyed.
    Window xid = 0;
    // The tray manager that docked the icon; 0 once it has gone.
    Window manager = 0;
    // While 0, clicks on the icon are not posted.
    UINT callback = 0;
    HICON icon = nullptr;
    std::wstring tip;
    int width = kInitialSize;
    int height = kInitialSize;
    // Server time of the last left press, in milliseconds; pressCounted tells whether that press
    // can still be the first half of a double click.
    Time lastPress = 0;
    bool pressCounted = false;
};

// Keyed by owner window and icon id. An entry can outlive its X window or its tray; NIM_MODIFY
// then fails, and NIM_ADD replaces the entry.
std::map<std::pair<HWND, UINT>, TrayIcon> g_icons;
// Filled even when the add fails, so that a window that asked before a tray was running hears of
// the tray once it starts.
std::set<HWND> g_askedToAdd;
int g_handler = 0;

Atom AtomOf(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

// The selection is per screen: on screen 0 its name is _NET_SYSTEM_TRAY_S0.
Atom TraySelection(Display* display)
{
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return AtomOf(display, name.c_str());
}

// Position of the lowest set bit, the place of a colour channel in a pixel: 0xFF00 gives 8. An
// empty mask gives 0 instead of looping forever.
int ShiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1))
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The icon scaled to the window (nearest pixel), drawn where it is at least half opaque
// over the tray's own background (the window's background is its parent's).
void Paint(Display* display, const TrayIcon& tray)
{
    if (!tray.xid)
        return;
    XClearWindow(display, tray.xid);
    snap::ResourcePicture picture;
    if (!tray.icon || !snap::GetIconPicture(tray.icon, picture) || picture.width <= 0 || picture.height <= 0)
        return;
    // The largest centred square is used: a 30 by 24 window gives side 24, left 3, top 0.
    const int w = std::max(1, tray.width), h = std::max(1, tray.height);
    const int side = std::min(w, h);
    const int left = (w - side) / 2, top = (h - side) / 2;
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    const int depth = DefaultDepth(display, DefaultScreen(display));
    // Created without data because Xlib works out bytes_per_line here, and the buffer size depends
    // on it. The buffer comes from calloc since XDestroyImage releases it with the image.
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(side), static_cast<unsigned>(side), 32, 0);
    if (!image)
        return;
    image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line) * side, 1));
    // One bit per pixel, each row padded to whole bytes: side 24 takes 3 bytes, side 25 takes 4.
    // XCreateBitmapFromData expects the leftmost pixel in the lowest bit, hence the shift by x % 8
    // below.
    const int rowBytes = (side + 7) / 8;
    std::vector<char> mask(static_cast<size_t>(rowBytes) * side, 0);
    const int rs = ShiftOf(visual->red_mask), gs = ShiftOf(visual->green_mask),
              bs = ShiftOf(visual->blue_mask);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // For a picture 48 wide and a side of 24, x = 5 reads source column 10.
            const int sx = x * picture.width / side, sy = y * picture.height / side;
            const BYTE* p = &picture.rgba[(static_cast<size_t>(sy) * picture.width + sx) * 4];
            const unsigned long pixel = ((static_cast<unsigned long>(p[0]) << rs) & visual->red_mask) |
                                        ((static_cast<unsigned long>(p[1]) << gs) & visual->green_mask) |
                                        ((static_cast<unsigned long>(p[2]) << bs) & visual->blue_mask);
            XPutPixel(image, x, y, pixel);
            if (p[3] >= 128)
                mask[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(1 << (x % 8));
        }
    Pixmap clip = XCreateBitmapFromData(display, tray.xid, mask.data(), static_cast<unsigned>(side),
                                        static_cast<unsigned>(side));
    GC gc = XCreateGC(display, tray.xid, 0, nullptr);
    XSetClipMask(display, gc, clip);
    // The mask is in image coordinates, so its origin has to move with the image; otherwise an
    // off-centre icon would be cut in the wrong place.
    XSetClipOrigin(display, gc, left, top);
    XPutImage(display, tray.xid, gc, image, 0, 0, left, top, static_cast<unsigned>(side),
              static_cast<unsigned>(side));
    XFreeGC(display, gc);
    XFreePixmap(display, clip);
    XDestroyImage(image);
}

// Sets both name properties to the same UTF-8 text. The length is in bytes, without the
// terminating null.
void SetTitle(Display* display, Window window, const std::wstring& text)
{
    const std::string utf8 = snap::Utf8FromWide(text);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.c_str());
    const Atom utf8String = AtomOf(display, "UTF8_STRING");
    XChangeProperty(display, window, AtomOf(display, "_NET_WM_NAME"), utf8String, 8, PropModeReplace, bytes,
                    static_cast<int>(utf8.size()));
    XChangeProperty(display, window, XA_WM_NAME, utf8String, 8, PropModeReplace, bytes,
                    static_cast<int>(utf8.size()));
}

// The owner gets the icon id in wParam and the mouse message in lParam.
void Post(HWND window, const TrayIcon& tray, UINT id, UINT mouseMessage)
{
    if (tray.callback)
        PostMessageW(window, tray.callback, id, static_cast<LPARAM>(mouseMessage));
}

// A double click uses up its first press, so a third quick press starts afresh: with a limit of
// 500 ms, left presses at 0, 200 and 400 ms give WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN.
// Buttons other than left and right are ignored.
void OnButton(HWND window, UINT id, TrayIcon& tray, const XButtonEvent& button, bool press)
{
    if (button.button == Button1)
    {
        if (!press)
        {
            Post(window, tray, id, WM_LBUTTONUP);
            return;
        }
        const bool second = tray.pressCounted && button.time - tray.lastPress < GetDoubleClickTime();
        tray.lastPress = button.time;
        tray.pressCounted = !second;
        Post(window, tray, id, second ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
    }
    else if (button.button == Button3)
        Post(window, tray, id, press ? WM_RBUTTONDOWN : WM_RBUTTONUP);
}

void OnEvent(const XEvent& event)
{
    Display* display = snap::x11::Connection();
    // A new tray announces itself by a MANAGER message to the root window, with the selection it
    // took in data.l[1]; managers of other selections are passed over.
    if (event.type == ClientMessage && event.xclient.window == DefaultRootWindow(display) &&
        event.xclient.message_type == AtomOf(display, "MANAGER") &&
        static_cast<Atom>(event.xclient.data.l[1]) == TraySelection(display))
    {
        const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
        for (HWND window : g_askedToAdd)
            if (IsWindow(window))
                PostMessageW(window, created, 0, 0);
        return;
    }
    for (auto& entry : g_icons)
    {
        // Named, not bound: clang 14 cannot capture a structured binding in the lambdas below.
        const auto& key = entry.first;
        auto& tray = entry.second;
        const Window target = event.xany.window;
        // Checked before the filter on the icon's own window, because the end of one manager
        // concerns every icon docked in it.
        if (event.type == DestroyNotify && event.xdestroywindow.window == tray.manager)
            tray.manager = 0;
        if (target != tray.xid || !tray.xid)
            continue;
        switch (event.type)
        {
        case Expose:
            // Exposures come in runs and count tells how many are still to follow. Paint redraws
            // the whole window, so the last one is enough.
            if (event.xexpose.count == 0)
                snap::x11::TrapErrors([&](Display* d) { Paint(d, tray); });
            break;
        // The size is only noted here; Paint uses it at the next Expose or NIM_MODIFY.
        case ConfigureNotify:
            tray.width = event.xconfigure.width;
            tray.height = event.xconfigure.height;
            break;
        case ReparentNotify:
            // Back on the root window: the tray that held it has gone (its save-set).
            if (event.xreparent.parent == DefaultRootWindow(display))
            {
                tray.manager = 0;
                // Left mapped, the icon would stand on the desktop as a stray window.
                snap::x11::TrapErrors([&](Display* d) { XUnmapWindow(d, tray.xid); });
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == tray.xid)
            {
                // The entry stays, without a window, until its owner deletes it or adds it again.
                tray.xid = 0;
                tray.manager = 0;
            }
            break;
        case ButtonPress:
        case ButtonRelease:
            OnButton(key.first, key.second, tray, event.xbutton, event.type == ButtonPress);
            break;
        default:
            break;
        }
    }
}

// Makes the icon's window and asks the manager to dock it; false when the manager went away
// meanwhile.
bool Dock(TrayIcon& tray, Window manager)
{
    bool docked = false;
    // docked is set as the last step of the body, so it stays false unless the request was sent.
    const int error = snap::x11::TrapErrors(
        [&](Display* d)
        {
            XSetWindowAttributes attributes{};
            attributes.background_pixmap = ParentRelative;
            attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
            tray.xid =
                XCreateWindow(d, DefaultRootWindow(d), 0, 0, kInitialSize, kInitialSize, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
            // XEmbed version 0 and the mapped flag: the tray maps the window itself, which is why
            // XMapWindow is not called here. Xlib takes format 32 data as an array of long,
            // whatever the size of long.
            const long info[2] = {0, kXEmbedMapped};
            const Atom xembedInfo = AtomOf(d, "_XEMBED_INFO");
            XChangeProperty(d, tray.xid, xembedInfo, xembedInfo, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(info), 2);
            XClassHint hint{const_cast<char*>("snapcrest"), const_cast<char*>("Snapcrest")};
            XSetClassHint(d, tray.xid, &hint);
            SetTitle(d, tray.xid, tray.tip);
            // The manager's end is seen as its DestroyNotify.
            XWindowAttributes managerAttributes{};
            // XSelectInput replaces this client's whole mask for the window, so the events already
            // selected are added in again.
            if (XGetWindowAttributes(d, manager, &managerAttributes))
                XSelectInput(d, manager, managerAttributes.your_event_mask | StructureNotifyMask);
            // Sent after the properties are set, so that the tray finds them when it takes up the
            // window.
            XEvent request{};
            request.xclient.type = ClientMessage;
            request.xclient.window = manager;
            request.xclient.message_type = AtomOf(d, "_NET_SYSTEM_TRAY_OPCODE");
            request.xclient.format = 32;
            request.xclient.data.l[0] = CurrentTime;
            request.xclient.data.l[1] = kRequestDock;
            request.xclient.data.l[2] = static_cast<long>(tray.xid);
            XSendEvent(d, manager, False, NoEventMask, &request);
            docked = true;
        });
    if (error || !docked)
    {
        // Removes the half-made window; the caller then keeps no entry for it.
        if (tray.xid)
            snap::x11::TrapErrors([&](Display* d) { XDestroyWindow(d, tray.xid); });
        tray.xid = 0;
        return false;
    }
    tray.manager = manager;
    return true;
}

// Takes effect once per process. The root's existing event mask is kept, and StructureNotifyMask
// is added because MANAGER messages are sent to clients that selected it.
void WatchRoot()
{
    static bool watching = false;
    if (watching)
        return;
    snap::x11::TrapErrors(
        [&](Display* d)
        {
            XWindowAttributes attributes{};
            XGetWindowAttributes(d, DefaultRootWindow(d), &attributes);
            XSelectInput(d, DefaultRootWindow(d), attributes.your_event_mask | StructureNotifyMask);
        });
    g_handler = snap::x11::AddEventHandler(OnEvent);
    watching = true;
}

// 0 when no tray is running, which Add treats as not ready.
Window CurrentManager(Display* display)
{
    std::lock_guard lock(snap::x11::ConnectionMutex());
    return XGetSelectionOwner(display, TraySelection(display));
}

// Fields without their flag keep their value, so a NIM_MODIFY with NIF_TIP alone leaves icon and
// callback as they were.
void Apply(const NOTIFYICONDATAW& data, TrayIcon& tray)
{
    if (data.uFlags & NIF_MESSAGE)
        tray.callback = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        tray.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
    {
        // The search ends after 127 characters, so a tip without a terminating null is cut there.
        const WCHAR* end = std::find(data.szTip, data.szTip + 127, L'\0');
        tray.tip.assign(data.szTip, end);
    }
}

BOOL Add(Display* display, const NOTIFYICONDATAW& data)
{
    g_askedToAdd.insert(data.hWnd);
    const auto key = std::make_pair(data.hWnd, data.uID);
    snap::ResourcePicture picture;
    if (!(data.uFlags & NIF_ICON) || !snap::GetIconPicture(data.hIcon, picture) || !IsWindow(data.hWnd))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Window manager = CurrentManager(display);
    if (const auto existing = g_icons.find(key); existing != g_icons.end())
    {
        // An icon whose tray has gone no longer exists, as on Windows after Explorer restarted.
        if (existing->second.xid && existing->second.manager && existing->second.manager == manager)
        {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // TrayIcon does not own its window, so erasing the entry alone would leave the window on
        // the server.
        if (const Window xid = existing->second.xid)
            snap::x11::TrapErrors([&](Display* d) { XDestroyWindow(d, xid); });
        g_icons.erase(existing);
    }
    TrayIcon tray;
    Apply(data, tray);
    if (!manager || !Dock(tray, manager))
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    // Stored only after docking succeeded; a failed add leaves no entry under the key.
    g_icons[key] = tray;
    return TRUE;
}
} // namespace

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data)
{
    Display* display = snap::x11::Connection();
    if (!data)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!display || !snap::detail::WatchConnection())
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    WatchRoot();
    const auto key = std::make_pair(data->hWnd, data->uID);
    const auto it = g_icons.find(key);
    switch (message)
    {
    case NIM_ADD:
        return Add(display, *data);
    case NIM_MODIFY:
    {
        // Asking for the current manager also catches a tray that was replaced before its
        // DestroyNotify was handled. The failure tells the caller to add the icon again.
        if (it == g_icons.end() || !it->second.xid || !it->second.manager ||
            it->second.manager != CurrentManager(display))
        {
            SetLastError(ERROR_NOT_READY);
            return FALSE;
        }
        TrayIcon& tray = it->second;
        Apply(*data, tray);
        snap::x11::TrapErrors(
            [&](Display* d)
            {
                // Title and picture are both redone, whichever fields changed.
                SetTitle(d, tray.xid, tray.tip);
                Paint(d, tray);
            });
        return TRUE;
    }
    case NIM_DELETE:
    {
        // Deleting works after the tray has gone too; an entry without a window is just erased.
        if (it == g_icons.end())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (const Window xid = it->second.xid)
            snap::x11::TrapErrors([&](Display* d) { XDestroyWindow(d, xid); });
        g_icons.erase(it);
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
