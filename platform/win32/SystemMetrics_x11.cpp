/*
 * Answers Win32 metric queries for an X11 desktop. Fixed sizes are returned first and need no X
 * server; screen, work-area and monitor values are then read anew on each call, over the shared
 * connection and under its mutex. The helpers take a Display whose lock the caller already holds.
 * When RandR or the window manager's work area gives nothing usable, they fall back to the whole
 * default screen, one monitor or the full primary monitor.
 */
#include "platform/win32/SystemMetrics.h"

#include "platform/win32/detail/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>

namespace
{
// Caption height of our frames and the fallback sizes of the window manager's decorations.
constexpr int kCaptionHeight = 22;

// Gives root coordinates with right and bottom exclusive: a 1920x1080 monitor placed at x 1920
// becomes {1920, 0, 3840, 1080}.
RECT PrimaryMonitor(Display* d)
{
    const Window root = DefaultRootWindow(d);
    RECT screen{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    int eventBase, errorBase;
    if (!XRRQueryExtension(d, &eventBase, &errorBase))
        return screen;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(d, root, True, &count);
    if (!monitors || count <= 0)
    {
        if (monitors)
            XRRFreeMonitors(monitors);
        return screen;
    }
    // The first monitor stands in when none is marked primary.
    int chosen = 0;
    for (int i = 0; i < count; ++i)
        if (monitors[i].primary)
        {
            chosen = i;
            break;
        }
    const XRRMonitorInfo& m = monitors[chosen];
    RECT r{m.x, m.y, m.x + m.width, m.y + m.height};
    XRRFreeMonitors(monitors);
    return r;
}

int MonitorCount(Display* d)
{
    int eventBase, errorBase, count = 0;
    if (!XRRQueryExtension(d, &eventBase, &errorBase))
        return 1;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count))
        XRRFreeMonitors(monitors);
    // At least one monitor is reported, also when the list comes back empty.
    return std::max(count, 1);
}

// _NET_WORKAREA of the current desktop, clipped to the primary monitor.
RECT WorkArea(Display* d)
{
    RECT primary = PrimaryMonitor(d);
    // True means the atom is only looked up, not created; 0 then says that nobody on this X server
    // has named it, so there is no work area to read.
    const Atom workArea = XInternAtom(d, "_NET_WORKAREA", True);
    if (workArea == 0)
        return primary;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), workArea, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != 0 ||
        !data || format != 32 || count < 4)
    {
        if (data)
            XFree(data);
        return primary;
    }
    // Xlib hands out format 32 properties as an array of long, which is 64 bits wide on 64-bit
    // Linux; reading them as 32-bit values would mix up the numbers. The four are x, y, width and
    // height.
    const long* v = reinterpret_cast<const long*>(data);
    RECT area{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
              static_cast<LONG>(v[1] + v[3])};
    XFree(data);
    // A work area of {0, 0, 3840, 1040} over two monitors, with the primary at {1920, 0, 3840,
    // 1080}, is cut to {1920, 0, 3840, 1040}.
    RECT r{std::max(area.left, primary.left), std::max(area.top, primary.top),
           std::min(area.right, primary.right), std::min(area.bottom, primary.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        return primary;
    return r;
}
} // namespace

int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        break;
    }

    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d)
        return 0;
    switch (index)
    {
    case SM_CXSCREEN:
    {
        const RECT r = PrimaryMonitor(d);
        return r.right - r.left;
    }
    case SM_CYSCREEN:
    {
        const RECT r = PrimaryMonitor(d);
        return r.bottom - r.top;
    }
    case SM_CXFULLSCREEN:
    {
        const RECT r = WorkArea(d);
        return r.right - r.left;
    }
    case SM_CYFULLSCREEN:
    {
        const RECT r = WorkArea(d);
        // The height left for a client area below a caption: a work area 1040 high gives 1040 - 22
        // = 1018.
        return r.bottom - r.top - kCaptionHeight;
    }
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CXVIRTUALSCREEN:
        return DisplayWidth(d, DefaultScreen(d));
    case SM_CYVIRTUALSCREEN:
        return DisplayHeight(d, DefaultScreen(d));
    case SM_CMONITORS:
        return MonitorCount(d);
    default:
        return 0;
    }
}

namespace snap
{
int GetScreenBitsPerPixel()
{
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d)
        return 0;
    const int depth = DefaultDepth(d, DefaultScreen(d));
    int count = 0;
    // Depth counts colour bits, while the pixmap format tells how many bits a pixel takes in
    // memory: depth 24 is commonly stored in 32. Without a matching format the depth itself is the
    // answer.
    int bits = depth;
    if (XPixmapFormatValues* formats = XListPixmapFormats(d, &count))
    {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth)
                bits = formats[i].bits_per_pixel;
        XFree(formats);
    }
    return bits;
}
} // namespace snap
