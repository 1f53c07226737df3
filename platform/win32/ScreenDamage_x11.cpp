/*
 * Tells which part of a screen area was drawn on, from XDamage reports read on a connection
 * separate from the main one. The first call to Watch opens that connection; when this fails,
 * display stays null and all three public functions return false. Collecting and waiting take
 * events from the same queue, so a report read by one is not seen by the other. Areas are compared
 * in root window coordinates and results are handed back in the caller's.
 */
#include "platform/win32/detail/ScreenDamage.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/detail/X11Display.h"
#include "platform/win32/detail/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <string>

namespace
{
struct DamageWatch
{
    Display* display = nullptr;
    int eventBase = 0;
    // Deleted so that the watch cannot be destroyed; it lives until the process ends.
    ~DamageWatch() = delete;
};

DamageWatch& Watch()
{
    static DamageWatch* watch = []
    {
        auto* w = new DamageWatch;
        std::string name;
        {
            // The lock covers only the copying of the display name; the second connection is
            // opened without it.
            std::lock_guard lock(snap::x11::ConnectionMutex());
            if (Display* main = snap::x11::Connection())
                name = DisplayString(main);
        }
        Display* d = name.empty() ? nullptr : XOpenDisplay(name.c_str());
        int error = 0, major = 1, minor = 1;
        if (d && XDamageQueryExtension(d, &w->eventBase, &error) && XDamageQueryVersion(d, &major, &minor))
        {
            // Every drawing, one report each: no region is kept on the server that would have
            // to be emptied again.
            XDamageCreate(d, DefaultRootWindow(d), XDamageReportRawRectangles);
            // Makes the server process the request now, so that drawing from here on is reported.
            XSync(d, False);
            w->display = d;
        }
        else if (d)
            XCloseDisplay(d);
        return w;
    }();
    return *watch;
}

// Right and bottom edges are exclusive: a rectangle at x 0 with width 10 does not meet an area
// starting at 10.
bool Inside(const XRectangle& r, const RECT& area)
{
    return r.x < area.right && area.left < r.x + int(r.width) && r.y < area.bottom &&
           area.top < r.y + int(r.height);
}

RECT OnRoot(const RECT& area)
{
    const POINT origin = snap::x11::ScreenOrigin();
    return RECT{area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y};
}
} // namespace

namespace snap::x11
{
bool ScreenDamageWatched()
{
    return Watch().display != nullptr;
}

bool CollectScreenDamage(const RECT& area, RECT& changed)
{
    changed = RECT{};
    const DamageWatch& w = Watch();
    Display* d = w.display;
    if (!d)
        return false;
    // After this round trip, reports for everything the server has already drawn are in the queue.
    XSync(d, False);
    const RECT root = OnRoot(area);
    while (XPending(d) > 0)
    {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != w.eventBase + XDamageNotify)
            continue;
        const XRectangle& r = reinterpret_cast<const XDamageNotifyEvent&>(event).area;
        if (!Inside(r, root))
            continue;
        const RECT part{std::max<LONG>(r.x, root.left), std::max<LONG>(r.y, root.top),
                        std::min<LONG>(r.x + r.width, root.right),
                        std::min<LONG>(r.y + r.height, root.bottom)};
        // An empty rectangle means nothing found yet; taking the minimum with its zeros would
        // stretch the result to 0,0.
        if (IsRectEmpty(&changed))
            changed = part;
        else
            changed = RECT{std::min(changed.left, part.left), std::min(changed.top, part.top),
                           std::max(changed.right, part.right), std::max(changed.bottom, part.bottom)};
    }
    if (!IsRectEmpty(&changed))
    {
        const POINT origin = ScreenOrigin();
        OffsetRect(&changed, -origin.x, -origin.y);
    }
    // True with an empty changed means that the area was not drawn on.
    return true;
}

bool WaitForScreenDamage(const RECT& area, std::chrono::steady_clock::time_point until)
{
    const DamageWatch& w = Watch();
    Display* d = w.display;
    if (!d)
        return false;
    const RECT root = OnRoot(area);
    for (;;)
    {
        // Events Xlib has already read no longer show on the socket, so the queue is emptied
        // before polling; otherwise the wait could sleep over a report.
        while (XPending(d) > 0)
        {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == w.eventBase + XDamageNotify &&
                Inside(reinterpret_cast<const XDamageNotifyEvent&>(event).area, root))
                return true;
        }
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        // Split for timespec: 1.5 s becomes 1 and 500000000.
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        // After a signal the loop goes round again, and the time left is computed anew from the
        // fixed deadline.
        if (ppoll(&fd, 1, &wait, nullptr) < 0 && errno != EINTR)
            return false;
    }
}
} // namespace snap::x11
