/*
 * Reads the screen layout from the X server: monitor rectangles through RandR, the usable area
 * from a root-window property, and the root size from Xlib. The two public functions hold the
 * connection mutex for the whole exchange and hand these pieces to MakeMonitorLayout, which builds
 * the result. Without a connection, one reports false and the other the origin 0,0.
 */
#include "platform/win32/detail/X11Monitors.h"

#include "platform/win32/detail/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace snap::x11
{
namespace
{
// An empty list means RandR is absent, too old or gave nothing; the callers still pass the root
// rectangle along with it.
std::vector<snap::detail::XMonitor> RandrMonitors(Display* d, Window root)
{
    std::vector<snap::detail::XMonitor> result;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetMonitors is a 1.5 request; an older server would answer it with an X error.
    if (!XRRQueryExtension(d, &eventBase, &errorBase) || !XRRQueryVersion(d, &major, &minor) ||
        (major == 1 && minor < 5) || major < 1)
        return result;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(d, root, True, &count);
    if (!monitors)
        return result;
    for (int i = 0; i < count; ++i)
    {
        const XRRMonitorInfo& m = monitors[i];
        // Right and bottom are exclusive: a monitor at x 1920 and 1280 wide gets left 1920 and
        // right 3200.
        result.push_back({static_cast<unsigned long>(m.name), RECT{m.x, m.y, m.x + m.width, m.y + m.height},
                          m.primary != 0});
    }
    XRRFreeMonitors(monitors);
    return result;
}

// _NET_WORKAREA of the current desktop (the first one where the desktop is not told).
bool WorkArea(Display* d, Window root, RECT* area)
{
    // True looks the atom up without creating it, so zero means the name is unknown to the server
    // and no such property can exist.
    const Atom workArea = XInternAtom(d, "_NET_WORKAREA", True);
    if (workArea == 0)
        return false;
    long desktop = 0;
    const Atom current = XInternAtom(d, "_NET_CURRENT_DESKTOP", True);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (current != 0 &&
        XGetWindowProperty(d, root, current, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == 0 &&
        data && format == 32 && count == 1)
        desktop = *reinterpret_cast<const long*>(data);
    // Freed whether or not the reply passed the checks, since the second request reuses the
    // pointer.
    if (data)
        XFree(data);
    data = nullptr;
    if (desktop < 0 || desktop > 1024)
        desktop = 0;
    // Offset and length count 32-bit items, four per desktop: desktop 2 starts at item 8 and
    // yields left, top, width and height.
    if (XGetWindowProperty(d, root, workArea, desktop * 4, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) != 0 ||
        !data || format != 32 || count < 4)
    {
        if (data)
            XFree(data);
        return false;
    }
    // Xlib hands format 32 items over as C longs, even where a long has 64 bits.
    const long* v = reinterpret_cast<const long*>(data);
    *area = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                 static_cast<LONG>(v[1] + v[3])};
    XFree(data);
    return true;
}
} // namespace

bool ReadMonitorLayout(snap::detail::MonitorLayout* layout)
{
    std::lock_guard lock(ConnectionMutex());
    Display* d = Connection();
    if (!d || !layout)
        return false;
    const Window root = DefaultRootWindow(d);
    const RECT rootRect{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    RECT work{};
    const bool hasWork = WorkArea(d, root, &work);
    *layout =
        snap::detail::MakeMonitorLayout(RandrMonitors(d, root), rootRect, root, hasWork ? &work : nullptr);
    return true;
}

POINT ScreenOrigin()
{
    std::lock_guard lock(ConnectionMutex());
    Display* d = Connection();
    if (!d)
        return POINT{0, 0};
    const Window root = DefaultRootWindow(d);
    const RECT rootRect{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    // The origin is the primary monitor's corner, whatever the work area: asked for at every
    // window rectangle, it spares the two round trips that reading the work area costs.
    return snap::detail::MakeMonitorLayout(RandrMonitors(d, root), rootRect, root, nullptr).origin;
}
} // namespace snap::x11
