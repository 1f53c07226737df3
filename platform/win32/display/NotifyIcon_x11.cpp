/*
 * Docks icons into the X tray manager's window and turns the X events on them into posted window
 * messages. Shell_NotifyIconW checks the connection, has WatchRoot install OnEvent once, then
 * adds, changes or removes an entry of g_icons, keyed by window and id. Adding runs Apply, then
 * Dock, and stores the entry only when docking raised no error; the picture is drawn later, when
 * OnEvent gets the window's Expose. OnEvent also keeps each entry's size, window and manager in
 * step with the tray, and NIM_MODIFY and a repeated NIM_ADD rely on these to tell a live icon from
 * one whose tray has gone.
 */
#include "platform/win32/display/NotifyIcon.h"

#include "platform/win32/display/Icon.h"
#include "platform/win32/display/Input.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/x11/detail/X11Display.h"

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
// The flag in _XEMBED_INFO that asks the embedder to map the window; no code here maps it.
constexpr long kXEmbedMapped = 1;
// The icon's size where the tray names none: the size GTK's and Qt's trays use.
constexpr int kDefaultSize = 24;

// One icon's state, in plain handles without a destructor: copying an entry is harmless, but
// erasing one frees nothing on the server, so DestroyIconWindow has to run first.
struct TrayIcon
{
    // 0 means no window: not made yet, or already destroyed together with the tray. Paint and
    // OnEvent skip such an entry.
    Window xid = 0;
    // What the tray offered at docking: its icon size, and an ARGB visual the icon window
    // was made with (nullptr: the default visual, drawn over the tray's background through a
    // mask).
    int size = kDefaultSize;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    // The tray manager that docked the icon; 0 once it has gone.
    Window manager = 0;
    // 0 until a call passes NIF_MESSAGE; Post sends nothing while it is 0.
    UINT callback = 0;
    // The caller's handle, looked up again at each Paint. When the lookup fails, the window stays
    // cleared.
    HICON icon = nullptr;
    std::wstring tip;
    int width = kDefaultSize;
    int height = kDefaultSize;
    // Server time in milliseconds of the last left press, and whether that press may still become
    // the first half of a double click.
    Time lastPress = 0;
    bool pressCounted = false;
};

std::map<std::pair<HWND, UINT>, TrayIcon> g_icons;
// Entries stay after NIM_DELETE, after a failed NIM_ADD and after the window's end, which is why
// OnEvent tests IsWindow before it posts.
std::set<HWND> g_askedToAdd;
int g_handler = 0;

Atom AtomOf(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

// The selection whose owner is the tray manager of the default screen, for example
// "_NET_SYSTEM_TRAY_S0" for screen 0.
Atom TraySelection(Display* display)
{
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return AtomOf(display, name.c_str());
}

// The position of the mask's lowest set bit: 0xFF0000 gives 16. A mask of 0 gives 0, because the
// loop tests the mask first and so ends.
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

// The icon drawn square at the smaller side of what the tray gives (its thickness, whichever
// way it runs), centred. With the tray's ARGB visual the pixels carry their alpha (premultiplied);
// otherwise they are drawn where at least half opaque over the tray's own background (the
// window's background is its parent's).
void Paint(Display* display, const TrayIcon& tray)
{
    if (!tray.xid)
        return;
    // Clearing first brings the background back, so that a new picture with more transparent
    // pixels does not leave parts of the old one visible.
    XClearWindow(display, tray.xid);
    const int w = std::max(1, tray.width), h = std::max(1, tray.height);
    snap::ResourcePicture picture;
    if (!tray.icon || !snap::GetIconPictureAt(tray.icon, std::min({w, h, 1024}), picture))
        return;
    // The width serves for both sides from here on. In a window of 24 x 32 a picture of 24 lands
    // at left 0, top 4; one larger than the window gets negative offsets and is cropped evenly.
    const int n = picture.width;
    const int left = (w - n) / 2, top = (h - n) / 2;
    Visual* visual = tray.visual ? tray.visual : DefaultVisual(display, DefaultScreen(display));
    const int depth = tray.visual ? 32 : DefaultDepth(display, DefaultScreen(display));
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(n), static_cast<unsigned>(n), 32, 0);
    if (!image)
        return;
    // XDestroyImage releases the pixels with free, so they must come from the malloc family and
    // not from new.
    image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line) * n, 1));
    // Mask rows are padded to whole bytes, lowest bit leftmost, as XCreateBitmapFromData reads
    // them: n = 20 takes 3 bytes a row, and x = 10 is bit 2 of byte 1.
    const int rowBytes = (n + 7) / 8;
    std::vector<char> mask(static_cast<size_t>(rowBytes) * n, 0);
    const int rs = ShiftOf(visual->red_mask), gs = ShiftOf(visual->green_mask),
              bs = ShiftOf(visual->blue_mask);
    // The alpha bits are those that no colour channel uses: with the masks 0xFF0000, 0xFF00 and
    // 0xFF this is 0xFF000000, a shift of 24. It is 0 without an ARGB visual.
    const unsigned long alphaMask =
        tray.visual ? ~(visual->red_mask | visual->green_mask | visual->blue_mask) & 0xFFFFFFFFul : 0;
    const int as = ShiftOf(alphaMask);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const BYTE* p = &picture.rgba[(static_cast<size_t>(y) * n + x) * 4];
            // 255 leaves the colours as they are when the mask decides what shows. With the ARGB
            // visual a colour of 200 at alpha 128 becomes 200 * 128 / 255 = 100.
            const unsigned a = tray.visual ? p[3] : 255;
            const auto channel = [&](BYTE c, int shift, unsigned long channelMask)
            { return (static_cast<unsigned long>(c * a / 255) << shift) & channelMask; };
            unsigned long pixel = channel(p[0], rs, visual->red_mask) |
                                  channel(p[1], gs, visual->green_mask) |
                                  channel(p[2], bs, visual->blue_mask);
            if (tray.visual)
                pixel |= (static_cast<unsigned long>(p[3]) << as) & alphaMask;
            XPutPixel(image, x, y, pixel);
            if (p[3] >= 128)
                mask[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(1 << (x % 8));
        }
    GC gc = XCreateGC(display, tray.xid, 0, nullptr);
    Pixmap clip = 0;
    if (!tray.visual)
    {
        clip = XCreateBitmapFromData(display, tray.xid, mask.data(), static_cast<unsigned>(n),
                                     static_cast<unsigned>(n));
        XSetClipMask(display, gc, clip);
        // Clip coordinates count from the window's corner and not from the image's, so the mask
        // has to move by the same offset as the picture.
        XSetClipOrigin(display, gc, left, top);
    }
    XPutImage(display, tray.xid, gc, image, 0, 0, left, top, static_cast<unsigned>(n),
              static_cast<unsigned>(n));
    XFreeGC(display, gc);
    if (clip)
        XFreePixmap(display, clip);
    // Frees the pixel buffer as well as the image.
    XDestroyImage(image);
}

// Writes the text as UTF-8 to both the newer and the older title property, for trays that read
// only one of them. The length given is in bytes, not characters.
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

void Post(HWND window, const TrayIcon& tray, UINT id, UINT mouseMessage)
{
    if (tray.callback)
        PostMessageW(window, tray.callback, id, static_cast<LPARAM>(mouseMessage));
}

// With a double-click time of 500, left presses at 1000, 1200 and 1400 give down, double click,
// down: the second press clears pressCounted, so the third starts a new pair. The right button has
// no double click here, and other buttons, the wheel's included, are ignored.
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

// Gets the events of the connection, not just those of the icons. The announcement of a new tray
// is answered first; anything else is matched against each entry.
void OnEvent(const XEvent& event)
{
    Display* display = snap::x11::Connection();
    if (event.type == ClientMessage && event.xclient.window == DefaultRootWindow(display) &&
        event.xclient.message_type == AtomOf(display, "MANAGER") &&
        static_cast<Atom>(event.xclient.data.l[1]) == TraySelection(display))
    {
        // Windows whose NIM_ADD failed for want of a tray are told too, which gives them the
        // chance to add their icon now.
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
        // This has to precede the filter below: the event names the manager's window, not the
        // icon's, and it concerns every icon docked there.
        if (event.type == DestroyNotify && event.xdestroywindow.window == tray.manager)
            tray.manager = 0;
        if (target != tray.xid || !tray.xid)
            continue;
        switch (event.type)
        {
        case Expose:
            // A run of exposures counts down to 0. Paint redraws the whole window, so drawing once
            // at the last of them is enough.
            if (event.xexpose.count == 0)
                snap::x11::TrapErrors([&](Display* d) { Paint(d, tray); });
            break;
        case ConfigureNotify:
            // The tray's size for the icon: drawn at it from the next exposure on.
            tray.width = event.xconfigure.width;
            tray.height = event.xconfigure.height;
            break;
        case ReparentNotify:
            // Back on the root window: the tray that held it has gone (its save-set).
            if (event.xreparent.parent == DefaultRootWindow(display))
            {
                tray.manager = 0;
                // Without this the icon could stay on the desktop as a loose window. It is kept
                // until NIM_DELETE or the next NIM_ADD destroys it.
                snap::x11::TrapErrors([&](Display* d) { XUnmapWindow(d, tray.xid); });
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == tray.xid)
            {
                // The server has already removed the window, so its id must not be used again. The
                // colormap, if there is one, stays for DestroyIconWindow to free.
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

// A CARDINAL property of the manager's window; fallback when it is not there.
long ManagerCardinal(Display* display, Window manager, const char* name, long fallback)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = fallback;
    // Xlib returns format-32 data as an array of C long, even where long has 64 bits, hence the
    // cast below. A property of another format or an empty one counts as absent.
    if (XGetWindowProperty(display, manager, AtomOf(display, name), 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        value = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return value;
}

// The icon size and visual that the tray names on its window (System Tray 0.3/0.4).
void ReadTrayOffer(Display* display, Window manager, TrayIcon& tray)
{
    const long size = ManagerCardinal(display, manager, "_NET_SYSTEM_TRAY_ICON_SIZE", 0);
    // Sizes outside 8 to 256 are not believed: 0 (no property) and 300 both give 24.
    tray.size = size >= 8 && size <= 256 ? static_cast<int>(size) : kDefaultSize;
    tray.visual = nullptr;
    const long visualId = ManagerCardinal(display, manager, "_NET_SYSTEM_TRAY_VISUAL", 0);
    if (visualId <= 0)
        return;
    XVisualInfo wanted{};
    wanted.visualid = static_cast<VisualID>(visualId);
    wanted.screen = DefaultScreen(display);
    int found = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &found);
    // Paint and Dock take a set visual to mean 32 bits with separate colour masks, so any other
    // kind is dropped. The Visual belongs to the display and outlives the XFree of the list.
    if (info && found > 0 && info->depth == 32 && info->c_class == TrueColor)
        tray.visual = info->visual;
    if (info)
        XFree(info);
}

// The window goes before the colormap it uses. Errors are trapped because the window may have
// vanished with its tray, and the zeroed ids make a second call do nothing. The map entry is left
// to the caller.
void DestroyIconWindow(TrayIcon& tray)
{
    snap::x11::TrapErrors(
        [&](Display* d)
        {
            if (tray.xid)
                XDestroyWindow(d, tray.xid);
            if (tray.colormap)
                XFreeColormap(d, tray.colormap);
        });
    tray.xid = 0;
    tray.colormap = 0;
}

// Makes the icon's window and asks the manager to dock it; false when the manager went away
// meanwhile.
bool Dock(TrayIcon& tray, Window manager)
{
    bool docked = false;
    const int error = snap::x11::TrapErrors(
        [&](Display* d)
        {
            // Must come first: the visual decides the window's depth, colormap and background, and
            // the size goes into its geometry and hints.
            ReadTrayOffer(d, manager, tray);
            XSetWindowAttributes attributes{};
            attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
            unsigned long fields = CWEventMask;
            if (tray.visual)
            {
                // A window of another depth cannot take its parent's background: transparent
                // pixels let the tray composite its own.
                tray.colormap = XCreateColormap(d, DefaultRootWindow(d), tray.visual, AllocNone);
                attributes.colormap = tray.colormap;
                attributes.background_pixel = 0;
                // A window whose depth differs from its parent's needs its own border pixel and
                // colormap; the inherited defaults make XCreateWindow fail with BadMatch.
                attributes.border_pixel = 0;
                fields |= CWColormap | CWBackPixel | CWBorderPixel;
            }
            else
            {
                // Shows the tray's background wherever Paint's mask leaves pixels out, and lets
                // XClearWindow restore it.
                attributes.background_pixmap = ParentRelative;
                fields |= CWBackPixmap;
            }
            // Holds until the first ConfigureNotify brings the real size.
            tray.width = tray.height = tray.size;
            tray.xid =
                XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(tray.size),
                              static_cast<unsigned>(tray.size), 0, tray.visual ? 32 : CopyFromParent,
                              InputOutput, tray.visual ? tray.visual : CopyFromParent, fields, &attributes);
            // GtkSocket trays size the plug from these; without them it is one pixel wide.
            XSizeHints hints{};
            hints.flags = PMinSize | PBaseSize;
            hints.min_width = hints.min_height = hints.base_width = hints.base_height = tray.size;
            XSetWMNormalHints(d, tray.xid, &hints);
            // Protocol version 0, then the flags. The elements are long because Xlib expects that
            // type for format 32.
            const long info[2] = {0, kXEmbedMapped};
            const Atom xembedInfo = AtomOf(d, "_XEMBED_INFO");
            XChangeProperty(d, tray.xid, xembedInfo, xembedInfo, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(info), 2);
            XClassHint hint{const_cast<char*>("snapcrest"), const_cast<char*>("Snapcrest")};
            XSetClassHint(d, tray.xid, &hint);
            // Set before the dock request, so that the title is there when the tray first looks at
            // the window.
            SetTitle(d, tray.xid, tray.tip);
            // The manager's end is seen as its DestroyNotify.
            XWindowAttributes managerAttributes{};
            // XSelectInput replaces this connection's whole mask for the window, so the events
            // already selected are kept by adding to them.
            if (XGetWindowAttributes(d, manager, &managerAttributes))
                XSelectInput(d, manager, managerAttributes.your_event_mask | StructureNotifyMask);
            XEvent request{};
            request.xclient.type = ClientMessage;
            request.xclient.window = manager;
            request.xclient.message_type = AtomOf(d, "_NET_SYSTEM_TRAY_OPCODE");
            request.xclient.format = 32;
            request.xclient.data.l[0] = CurrentTime;
            request.xclient.data.l[1] = kRequestDock;
            request.xclient.data.l[2] = static_cast<long>(tray.xid);
            // With an empty event mask the server hands the message to the client that created the
            // manager's window.
            XSendEvent(d, manager, False, NoEventMask, &request);
            docked = true;
        });
    if (error || !docked)
    {
        DestroyIconWindow(tray);
        return false;
    }
    // Set only after success, so a nonzero manager marks an icon whose request went out. The
    // request has no reply: true does not mean that the tray has taken the window.
    tray.manager = manager;
    return true;
}

// Runs before each request is handled, so a program whose first NIM_ADD finds no tray still hears
// of one that starts later. The flag keeps OnEvent from being registered twice, which would double
// each mouse message.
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
            // Tray managers announce themselves to clients that select StructureNotifyMask on the
            // root window. The mask already there is kept.
            XSelectInput(d, DefaultRootWindow(d), attributes.your_event_mask | StructureNotifyMask);
        });
    g_handler = snap::x11::AddEventHandler(OnEvent);
    watching = true;
}

// Asks the server anew at each call; 0 when no tray manager runs.
Window CurrentManager(Display* display)
{
    std::lock_guard lock(snap::x11::ConnectionMutex());
    return XGetSelectionOwner(display, TraySelection(display));
}

// Fields that the flags don't name keep their value: the old one on NIM_MODIFY, the default on
// NIM_ADD.
void Apply(const NOTIFYICONDATAW& data, TrayIcon& tray)
{
    if (data.uFlags & NIF_MESSAGE)
        tray.callback = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        tray.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
    {
        // Looks at 127 of the 128 characters, so a tip without a terminator ends there instead of
        // running past the array.
        const WCHAR* end = std::find(data.szTip, data.szTip + 127, L'\0');
        tray.tip.assign(data.szTip, end);
    }
}

BOOL Add(Display* display, const NOTIFYICONDATAW& data)
{
    // Comes before the checks so that a failed attempt is remembered as well.
    g_askedToAdd.insert(data.hWnd);
    const auto key = std::make_pair(data.hWnd, data.uID);
    snap::ResourcePicture picture;
    // The picture itself is not used; fetching it shows that the handle is a live icon.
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
        // The stale entry goes before the new docking is tried, so if that fails the icon is gone
        // altogether.
        DestroyIconWindow(existing->second);
        g_icons.erase(existing);
    }
    TrayIcon tray;
    // Has to precede Dock, which writes the tip as the window's title.
    Apply(data, tray);
    if (!manager || !Dock(tray, manager))
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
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
        // An icon docked by an earlier manager fails here even while its window still exists; the
        // caller has to send NIM_ADD again.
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
                // A changed icon causes no exposure, so the window is repainted right here.
                SetTitle(d, tray.xid, tray.tip);
                Paint(d, tray);
            });
        return TRUE;
    }
    case NIM_DELETE:
    {
        // Only the entry counts: an icon whose tray has gone is still deleted with TRUE.
        if (it == g_icons.end())
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        DestroyIconWindow(it->second);
        g_icons.erase(it);
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
