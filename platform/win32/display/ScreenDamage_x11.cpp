#include "platform/win32/display/detail/ScreenDamage.h"

#include "platform/win32/display/detail/ScreenDc.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/x11/detail/X11Display.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <string>
#include <vector>

namespace
{
struct DamageWatch
{
    Display* display = nullptr;
    int eventBase = 0;
    Damage changes = 0; // the bounding box of what changed since the last mark
    Damage drawing = 0; // every drawing, while a caller waits for them
    RECT changed{};     // what the reports of changes read meanwhile told, root coordinates
    ~DamageWatch() = delete;
};

// What the layer's own connection drew since the last mark, root coordinates: it counts as
// changed at once, whether or not the server has drawn it and reported it by then, and a read
// on that connection comes after it.
std::mutex g_ownLock;
RECT g_ownDrawing{};
std::atomic<bool> g_started{false};

// The pointer as the last read's round trip found it, root coordinates, and when.
POINT g_pointer{};
std::chrono::steady_clock::time_point g_pointerAt{};

DamageWatch& Watch()
{
    static DamageWatch* watch = []
    {
        auto* w = new DamageWatch;
        std::string name;
        {
            std::lock_guard lock(snap::x11::ConnectionMutex());
            if (Display* main = snap::x11::Connection())
                name = DisplayString(main);
        }
        Display* d = name.empty() ? nullptr : XOpenDisplay(name.c_str());
        int error = 0, major = 1, minor = 1;
        if (d && XDamageQueryExtension(d, &w->eventBase, &error) && XDamageQueryVersion(d, &major, &minor))
        {
            w->changes = XDamageCreate(d, DefaultRootWindow(d), XDamageReportBoundingBox);
            XSync(d, False);
            w->display = d;
            g_started = true;
        }
        else if (d)
            XCloseDisplay(d);
        return w;
    }();
    return *watch;
}

constexpr auto kSpinTime = std::chrono::milliseconds(2);

bool Inside(const XRectangle& r, const RECT& area)
{
    return r.x < area.right && area.left < r.x + int(r.width) && r.y < area.bottom &&
           area.top < r.y + int(r.height);
}

// Takes in a report: a change is kept for the next mark; true for a drawing reported one by
// one.
bool Note(DamageWatch& w, const XEvent& event)
{
    if (event.type != w.eventBase + XDamageNotify)
        return false;
    const auto& report = reinterpret_cast<const XDamageNotifyEvent&>(event);
    if (report.damage == w.changes)
    {
        const XRectangle& r = report.area;
        const RECT box{r.x, r.y, r.x + int(r.width), r.y + int(r.height)};
        UnionRect(&w.changed, &w.changed, &box);
        return false;
    }
    return report.damage == w.drawing;
}

// What the layer's own connection drew since the last mark counts as changed now.
void TakeOwnDrawing(DamageWatch& w)
{
    std::lock_guard lock(g_ownLock);
    UnionRect(&w.changed, &w.changed, &g_ownDrawing);
    g_ownDrawing = RECT{};
}

RECT OnRoot(const RECT& area)
{
    const POINT origin = snap::x11::ScreenOrigin();
    return RECT{area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y};
}

RECT OnScreen(const RECT& root)
{
    const POINT origin = snap::x11::ScreenOrigin();
    return RECT{root.left - origin.x, root.top - origin.y, root.right - origin.x, root.bottom - origin.y};
}

// The changes inside area: root coordinates in, screen coordinates out.
RECT ChangedInside(const RECT& changes, const RECT& area)
{
    RECT changed{};
    const RECT root = OnRoot(area);
    return IntersectRect(&changed, &changes, &root) ? OnScreen(changed) : RECT{};
}

// A mark begins: what the layer drew counts as changed, the changes are counted anew from
// here, and every drawing is reported until StopScreenDamageReports.
void BeginMark(DamageWatch& w)
{
    TakeOwnDrawing(w);
    XDamageSubtract(w.display, w.changes, 0, 0);
    if (!w.drawing)
        w.drawing = XDamageCreate(w.display, DefaultRootWindow(w.display), XDamageReportRawRectangles);
}
} // namespace

namespace snap::x11
{
bool ScreenDamageWatched()
{
    return Watch().display != nullptr;
}

bool MarkScreenDamage(const RECT& area, RECT& changed)
{
    changed = RECT{};
    DamageWatch& w = Watch();
    Display* d = w.display;
    if (!d)
        return false;
    // Emptied first: what is drawn from then on is reported again, in this call when the
    // server did it before the round trip below, else in the next.
    BeginMark(w);
    XSync(d, False);
    while (XPending(d) > 0)
    {
        XEvent event;
        XNextEvent(d, &event);
        Note(w, event);
    }
    changed = ChangedInside(w.changed, area);
    w.changed = RECT{};
    return true;
}

} // namespace snap::x11

namespace
{
// MarkAndReadScreen with read (Display*, the part in root coordinates, the number of the read's
// request), which reads the part in one request.
template <typename Read> bool MarkAndReadWith(const RECT& area, RECT& changed, const RECT& part, Read read)
{
    changed = RECT{};
    DamageWatch& w = Watch();
    Display* d = w.display;
    const RECT root = OnRoot(part);
    RECT inside{};
    // The server refuses a read of the root that reaches past its edges.
    if (!d || !IntersectRect(&inside, &part, &area) || !EqualRect(&inside, &part) || root.left < 0 ||
        root.top < 0 || root.right > DisplayWidth(d, DefaultScreen(d)) ||
        root.bottom > DisplayHeight(d, DefaultScreen(d)))
        return false;
    // The pointer is asked in the read's round trip (its answer comes before the read's). The
    // flush has Xlib take the connection back from XCB and count the request.
    xcb_connection_t* connection = XGetXCBConnection(d);
    const xcb_query_pointer_cookie_t pointer = xcb_query_pointer(connection, DefaultRootWindow(d));
    XFlush(d);
    g_pointerAt = {};
    // The server stamps each report with the last request of ours that it had done: a report
    // stamped with the read or a later one tells of drawing that the read does not hold.
    const unsigned long subtracted = NextRequest(d);
    BeginMark(w);
    unsigned long readRequest = 0;
    const bool ok = read(d, root, readRequest);
    if (!ok)
        XSync(d, False);
    if (xcb_query_pointer_reply_t* at = xcb_query_pointer_reply(connection, pointer, nullptr))
    {
        if (ok && at->same_screen)
        {
            g_pointer = POINT{at->root_x, at->root_y};
            g_pointerAt = std::chrono::steady_clock::now();
        }
        free(at);
    }
    RECT before{}, since{};
    std::vector<XEvent> later;
    while (XPending(d) > 0)
    {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != w.eventBase + XDamageNotify)
            continue;
        const auto& report = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (report.damage == w.changes)
        {
            // A change after the subtraction may grow inside its box later on without another
            // report: the next mark holds the box.
            const RECT box{report.area.x, report.area.y, report.area.x + int(report.area.width),
                           report.area.y + int(report.area.height)};
            RECT& into = report.serial < subtracted ? before : since;
            UnionRect(&into, &into, &box);
        }
        else if (ok && report.damage == w.drawing && report.serial >= readRequest)
            later.push_back(event);
    }
    UnionRect(&before, &before, &w.changed);
    if (!ok)
    {
        // Nothing is taken as marked: the next mark tells all that changed since the last.
        UnionRect(&w.changed, &before, &since);
        return false;
    }
    for (auto event = later.rbegin(); event != later.rend(); ++event)
        XPutBackEvent(d, &*event);
    changed = ChangedInside(before, area);
    w.changed = since;
    return true;
}
} // namespace

namespace snap::x11
{
bool MarkAndReadScreen(const RECT& area, RECT& changed, const RECT& part, uint32_t* pixels)
{
    return MarkAndReadWith(area, changed, part,
                           [&](Display* d, const RECT& root, unsigned long& request)
                           { return gdi::ReadRootShared(d, root, pixels, request); });
}

bool MarkAndReadScreen(const RECT& area, RECT& changed, WatchPixels& pixels)
{
    pixels.resize(size_t(area.right - area.left) * size_t(area.bottom - area.top));
    return MarkAndReadWith(area, changed, area,
                           [&](Display* d, const RECT& root, unsigned long& request)
                           { return gdi::ReadRootInPlace(d, root, pixels.data(), request); });
}

bool PointerAtLastRead(POINT& at, std::chrono::steady_clock::duration maxAge)
{
    if (g_pointerAt == std::chrono::steady_clock::time_point{} ||
        std::chrono::steady_clock::now() - g_pointerAt > maxAge)
        return false;
    const POINT origin = ScreenOrigin();
    at = POINT{g_pointer.x - origin.x, g_pointer.y - origin.y};
    return true;
}

uint32_t* AllocateWatchPixels(size_t count)
{
    if (Display* d = Watch().display)
        if (uint32_t* shared = gdi::AllocateRootPixels(d, count))
            return shared;
    return new uint32_t[count];
}

void FreeWatchPixels(uint32_t* pixels)
{
    if (pixels && !gdi::FreeRootPixels(Watch().display, pixels))
        delete[] pixels;
}

void NoteOwnScreenDrawing(const RECT& area)
{
    if (!g_started)
        return;
    const RECT root = OnRoot(area);
    std::lock_guard lock(g_ownLock);
    UnionRect(&g_ownDrawing, &g_ownDrawing, &root);
}

RECT OwnScreenDrawing()
{
    std::lock_guard lock(g_ownLock);
    return IsRectEmpty(&g_ownDrawing) ? RECT{} : OnScreen(g_ownDrawing);
}

void StopScreenDamageReports()
{
    DamageWatch& w = Watch();
    if (!w.display || !w.drawing)
        return;
    XDamageDestroy(w.display, w.drawing);
    XFlush(w.display);
    w.drawing = 0;
}

bool WaitForScreenDamage(const RECT& area, std::chrono::steady_clock::time_point until)
{
    DamageWatch& w = Watch();
    Display* d = w.display;
    if (!d || !w.drawing)
        return false;
    const RECT root = OnRoot(area);
    // The reports that a settle waits for come a fraction of a millisecond apart: for the first
    // moments the connection is looked at without sleeping, as a thread put to sleep is woken
    // late (most of all in a virtual machine) and would see each report that much later.
    // Meanwhile the processor is given to any other thread that is ready to run: the window
    // whose drawing is awaited may be waiting for it.
    const auto spinUntil = std::chrono::steady_clock::now() + kSpinTime;
    for (;;)
    {
        while (XPending(d) > 0)
        {
            XEvent event;
            XNextEvent(d, &event);
            if (Note(w, event) && Inside(reinterpret_cast<const XDamageNotifyEvent&>(event).area, root))
                return true;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto left = until - now;
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        if (now < spinUntil)
        {
            sched_yield();
            continue;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{time_t(ns / 1000000000), long(ns % 1000000000)};
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        if (ppoll(&fd, 1, &wait, nullptr) < 0 && errno != EINTR)
            return false;
    }
}
} // namespace snap::x11
