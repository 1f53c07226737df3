#include "platform/win32/x11/detail/X11Monitors.h"

#include "platform/win32/x11/detail/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <cstdlib>
#include <mutex>

namespace snap::x11
{
namespace
{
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
        result.push_back({static_cast<unsigned long>(m.name), RECT{m.x, m.y, m.x + m.width, m.y + m.height},
                          m.primary != 0});
    }
    XRRFreeMonitors(monitors);
    return result;
}

// _NET_WORKAREA of the current desktop (the first one where the desktop is not told).
bool WorkArea(Display* d, Window root, RECT* area)
{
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
    if (data)
        XFree(data);
    data = nullptr;
    if (desktop < 0 || desktop > 1024)
        desktop = 0;
    if (XGetWindowProperty(d, root, workArea, desktop * 4, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) != 0 ||
        !data || format != 32 || count < 4)
    {
        if (data)
            XFree(data);
        return false;
    }
    const long* v = reinterpret_cast<const long*>(data);
    *area = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]),
                 static_cast<LONG>(v[1] + v[3])};
    XFree(data);
    return true;
}
// The layout is read once and kept; a connection of its own hears the server's XRandR
// changes and the window manager's work-area changes, and the next read after one reads the
// layout again. Checking for those events only looks at what the socket holds, so a kept
// layout costs no round trip: a snapshot asks for the monitors dozens of times.
class LayoutCache
{
public:
    // False without an X server.
    bool Read(snap::detail::MonitorLayout* layout)
    {
        std::lock_guard lock(m_mutex);
        if (!Open())
            return false;
        TakeEvents();
        if (!m_valid)
        {
            Refresh();
            m_valid = true;
        }
        *layout = m_layout;
        return true;
    }

private:
    std::mutex m_mutex;
    Display* m_display = nullptr;
    bool m_opened = false;
    bool m_valid = false;
    int m_randrEvents = 0;
    Atom m_workArea = 0;
    Atom m_currentDesktop = 0;
    snap::detail::MonitorLayout m_layout;

    bool Open()
    {
        if (m_opened)
            return m_display != nullptr;
        m_opened = true;
        // The layer's connection first: it makes Xlib safe for threads before any other call.
        if (!Connection())
            return false;
        const char* name = std::getenv("DISPLAY");
        m_display = name && *name ? XOpenDisplay(name) : nullptr;
        if (!m_display)
            return false;
        const Window root = DefaultRootWindow(m_display);
        int errorBase = 0;
        if (XRRQueryExtension(m_display, &m_randrEvents, &errorBase))
            XRRSelectInput(m_display, root,
                           RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
        else
            m_randrEvents = -1;
        XSelectInput(m_display, root, PropertyChangeMask);
        m_workArea = XInternAtom(m_display, "_NET_WORKAREA", False);
        m_currentDesktop = XInternAtom(m_display, "_NET_CURRENT_DESKTOP", False);
        return true;
    }

    // Reads what the socket holds without waiting; any change of the layout marks it stale.
    void TakeEvents()
    {
        while (XEventsQueued(m_display, QueuedAfterReading) > 0)
        {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == PropertyNotify)
            {
                if (event.xproperty.atom == m_workArea || event.xproperty.atom == m_currentDesktop)
                    m_valid = false;
                continue;
            }
            if (m_randrEvents >= 0 && (event.type == m_randrEvents + RRScreenChangeNotify ||
                                       event.type == m_randrEvents + RRNotify))
            {
                XRRUpdateConfiguration(&event);
                m_valid = false;
            }
        }
    }

    void Refresh()
    {
        Display* d = m_display;
        const Window root = DefaultRootWindow(d);
        RECT rootRect{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
        Window unusedRoot = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(d, root, &unusedRoot, &x, &y, &width, &height, &border, &depth))
            rootRect = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        RECT work{};
        const bool hasWork = WorkArea(d, root, &work);
        m_layout = snap::detail::MakeMonitorLayout(RandrMonitors(d, root), rootRect, root,
                                                   hasWork ? &work : nullptr);
    }
};

LayoutCache& Cache()
{
    static LayoutCache cache;
    return cache;
}
} // namespace

bool ReadMonitorLayout(snap::detail::MonitorLayout* layout)
{
    return layout && Cache().Read(layout);
}

POINT ScreenOrigin()
{
    snap::detail::MonitorLayout layout;
    return Cache().Read(&layout) ? layout.origin : POINT{0, 0};
}
} // namespace snap::x11
