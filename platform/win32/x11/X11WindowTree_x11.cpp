/*
 * Queries the windows of other X clients and asks for their restoring or resizing, over the one
 * connection the layer shares. A call locks that connection, gives up when there is no display,
 * and sets an error trap before its first request, so a window that vanishes midway ends in a
 * failed result. The trap lives inside the lock, because the error state it uses is global to the
 * process. The outer rectangle is built on the client area, and the minimum size and resizing need
 * both: outer size less client size is what the frame adds. Changes to a managed window go as
 * messages to the window manager, which carries them out in its own time.
 */
#include "platform/win32/x11/detail/X11WindowTree.h"

#include "platform/win32/headless/TextConv.h"
#include "platform/win32/x11/detail/X11Display.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>

namespace snap::x11
{
namespace
{
// X coordinates are 16-bit.
constexpr long kMaxFrameExtent = 32767;

// Another client may destroy its windows at any moment, and Xlib's default answer to the
// BadWindow that follows is to end the process. While a trap is set, errors of the layer's
// connection are counted instead; errors of other connections (GTK's) go to their handler.
// The connection's mutex is held throughout, so one trap is set at a time.
Display* g_trapped = nullptr;
// Only ever counts up. Each trap compares it with the value at its own start, so an error inside a
// nested trap counts for the outer one as well.
int g_trappedErrors = 0;
// Only the outermost trap swaps the handler. If a nested one did too, it would save TrapError as
// g_previous, and TrapError would then call itself for another connection's error.
int g_trapDepth = 0;
XErrorHandler g_previous = nullptr;

// Xlib calls this while it reads from the server, so it must not send requests itself. Xlib
// ignores the value returned.
int TrapError(Display* display, XErrorEvent* event)
{
    if (display == g_trapped)
    {
        ++g_trappedErrors;
        return 0;
    }
    return g_previous ? g_previous(display, event) : 0;
}

// Catches the errors of the requests sent during its lifetime. Errors arrive later than the
// requests that cause them, so both ends of the scope, and Failed, first wait for outstanding
// answers. Needs the connection's mutex held from before construction until after destruction.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* d) : m_display(d)
    {
        // Errors of earlier requests must come in before the count is taken and the handler
        // changed; otherwise they would be blamed on this trap.
        snap::x11::SyncPending(d);
        m_errorsBefore = g_trappedErrors;
        if (g_trapDepth++ == 0)
        {
            g_trapped = d;
            g_previous = XSetErrorHandler(TrapError);
        }
    }
    ~ErrorTrap()
    {
        // The last requests may still fail. Their errors have to arrive while TrapError is
        // installed, or the previous handler would get them.
        snap::x11::SyncPending(m_display);
        if (--g_trapDepth == 0)
        {
            XSetErrorHandler(g_previous);
            g_trapped = nullptr;
        }
    }
    // A copy would lower g_trapDepth a second time and take the handler away too early.
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether any request since the trap was set failed.
    bool Failed()
    {
        // Requests such as XMapWindow or XSendEvent have no reply, so their failure is unknown
        // until a later round trip.
        snap::x11::SyncPending(m_display);
        return g_trappedErrors != m_errorsBefore;
    }

private:
    Display* m_display;
    int m_errorsBefore = 0;
};

// Asks for zero bytes of the value: the returned type alone tells, being 0 when the property is
// missing. A property that exists but is empty counts as present. A window that is gone gives
// false.
bool HasProperty(Display* d, Window w, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data);
    if (data)
        XFree(data);
    return status == 0 && type != 0;
}

// Children bottom of the stacking order first, as the server lists them; empty for a
// window that is gone.
std::vector<Window> Children(Display* d, Window w, Window* parent = nullptr)
{
    // When the query fails, *parent keeps the caller's value; callers set it to 0 beforehand and
    // rely on that.
    Window root = 0, up = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(d, w, &root, &up, &list, &count))
    {
        result.assign(list, list + count);
        if (parent)
            *parent = up;
    }
    if (list)
        XFree(list);
    return result;
}

// The client inside a window manager's frame (breadth first, as the frame's own windows
// come between them), or 0.
Window ClientOf(Display* d, Window frame, Atom wmState)
{
    std::vector<Window> level{frame};
    // Looks at the frame itself and three levels below it. As the frame is the first level, a
    // client that sits directly under the root without a frame is found at once. The limit bounds
    // the round trips, which are at least one per window visited.
    for (int depth = 0; depth < 4 && !level.empty(); ++depth)
    {
        std::vector<Window> next;
        for (Window w : level)
        {
            if (HasProperty(d, w, wmState))
                return w;
            for (Window child : Children(d, w))
                next.push_back(child);
        }
        level = std::move(next);
    }
    return 0;
}

// A managed client counts although its X parent is the frame. For a window that is gone, parent
// stays 0 and the property is not found, so the answer is false.
bool IsTopLevel(Display* d, Window w, Atom wmState)
{
    Window parent = 0;
    Children(d, w, &parent);
    return parent == DefaultRootWindow(d) || HasProperty(d, w, wmState);
}

std::wstring TextProperty(Display* d, Window w, Atom property)
{
    XTextProperty text{};
    if (!XGetTextProperty(d, w, &text, property) || !text.value)
        return L"";
    std::wstring result;
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    // With format 8, nitems is a length in bytes. Text in other encodings goes through Xlib's
    // conversion below.
    if (text.encoding == utf8 && text.format == 8)
        result = WideFromUtf8(std::string(reinterpret_cast<const char*>(text.value), text.nitems));
    else
    {
        char** list = nullptr;
        int count = 0;
        // A positive result only counts characters that could not be converted, and the list is
        // still usable; negative values are failures. Of several strings the first is taken.
        if (Xutf8TextPropertyToTextList(d, &text, &list, &count) >= 0 && list)
        {
            if (count > 0 && list[0])
                result = WideFromUtf8(list[0]);
            XFreeStringList(list);
        }
    }
    XFree(text.value);
    return result;
}

// Members are initialised in this order, so Connection() runs with the mutex held. Declare it
// before the ErrorTrap: it is then destroyed after it, and the trap's last sync and handler change
// still happen under the lock.
struct Locked
{
    std::lock_guard<std::recursive_mutex> lock{ConnectionMutex()};
    Display* d = Connection();
};
} // namespace

std::vector<unsigned long> TopLevelWindows()
{
    Locked x;
    std::vector<unsigned long> result;
    if (!x.d)
        return result;
    ErrorTrap trap(x.d);
    const Atom wmState = XInternAtom(x.d, "WM_STATE", False);
    std::vector<Window> children = Children(x.d, DefaultRootWindow(x.d));
    // The server lists the lowest window first, so walking backwards gives the topmost first.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        const Window client = ClientOf(x.d, *it, wmState);
        const unsigned long w = client ? client : *it;
        // The tree can change between queries: a client moved into a frame during the walk may
        // turn up under two children of the root. The higher place is kept.
        if (std::find(result.begin(), result.end(), w) == result.end())
            result.push_back(w);
    }
    return result;
}

// Direct children as X has them; a frame is not replaced by its client here.
std::vector<unsigned long> ChildWindows(unsigned long window)
{
    Locked x;
    std::vector<unsigned long> result;
    if (!x.d || !window)
        return result;
    ErrorTrap trap(x.d);
    std::vector<Window> children = Children(x.d, window);
    result.assign(children.rbegin(), children.rend());
    return result;
}

unsigned long ParentWindow(unsigned long window)
{
    Locked x;
    if (!x.d || !window)
        return 0;
    ErrorTrap trap(x.d);
    // Tested first, since a managed client's X parent is its frame, which callers should not see
    // as a parent.
    if (IsTopLevel(x.d, window, XInternAtom(x.d, "WM_STATE", False)))
        return 0;
    Window parent = 0;
    Children(x.d, window, &parent);
    return trap.Failed() ? 0 : parent;
}

bool WindowExists(unsigned long window)
{
    Locked x;
    if (!x.d || !window)
        return false;
    ErrorTrap trap(x.d);
    // Every window has attributes, mapped or not, while any property may be missing, so fetching
    // them is the test.
    XWindowAttributes attributes{};
    return XGetWindowAttributes(x.d, window, &attributes) && !trap.Failed();
}

bool IsWindowViewable(unsigned long window)
{
    Locked x;
    if (!x.d || !window)
        return false;
    ErrorTrap trap(x.d);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(x.d, window, &attributes) && !trap.Failed() &&
           attributes.map_state == IsViewable;
}

bool GetForeignClientArea(unsigned long window, POINT* origin, SIZE* size)
{
    // Read before the connection is locked: the monitor cache has a mutex of its own and may have
    // to read the layout again, and other threads need not wait for that.
    const POINT screen = ScreenOrigin();
    Locked x;
    if (!x.d || !window)
        return false;
    ErrorTrap trap(x.d);
    XWindowAttributes attributes{};
    int rootX = 0, rootY = 0;
    Window child = 0;
    // Translating the window's own 0,0 gives its place on the root window. The x and y in the
    // attributes are relative to the parent, which for a managed client is the frame.
    if (!XGetWindowAttributes(x.d, window, &attributes) ||
        !XTranslateCoordinates(x.d, window, DefaultRootWindow(x.d), 0, 0, &rootX, &rootY, &child) ||
        trap.Failed())
        return false;
    // With Windows' 0,0 at root position 1920,0, a window at root 100,50 is reported at -1820,50.
    if (origin)
        *origin = POINT{rootX - screen.x, rootY - screen.y};
    if (size)
        *size = SIZE{attributes.width, attributes.height};
    return true;
}

// Grows the client area by the X border, then by the frame. A client area at 100,100 of 800 by 600
// without border, with extents 4, 4, 24, 4, gives left 96, top 76, right 904, bottom 704. *rect is
// written only on success.
bool GetForeignWindowRect(unsigned long window, RECT* rect)
{
    POINT origin{};
    SIZE size{};
    if (!rect || !GetForeignClientArea(window, &origin, &size))
        return false;
    // The client area was read under a lock already released, so the window may have vanished
    // since; the attributes are checked again.
    Locked x;
    if (!x.d)
        return false;
    ErrorTrap trap(x.d);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x.d, window, &attributes) || trap.Failed())
        return false;
    const int border = attributes.border_width;
    RECT r{origin.x - border, origin.y - border, origin.x + size.cx + border, origin.y + size.cy + border};
    // True means the atom is not created: if nobody has interned the name, no window can carry the
    // property.
    const Atom extentsAtom = XInternAtom(x.d, "_NET_FRAME_EXTENTS", True);
    if (extentsAtom != 0 && HasProperty(x.d, window, XInternAtom(x.d, "WM_STATE", False)))
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x.d, window, extentsAtom, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == 0 &&
            data && format == 32 && count == 4)
        {
            // left, right, top, bottom: any client may set them, and no frame is wider than
            // an X screen can be; other values leave the window without a frame.
            const long* e = reinterpret_cast<const long*>(data);
            if (std::all_of(e, e + 4, [](long v) { return v >= 0 && v <= kMaxFrameExtent; }))
                r = RECT{r.left - static_cast<LONG>(e[0]), r.top - static_cast<LONG>(e[2]),
                         r.right + static_cast<LONG>(e[1]), r.bottom + static_cast<LONG>(e[3])};
        }
        if (data)
            XFree(data);
    }
    *rect = r;
    return true;
}

std::wstring GetForeignWindowTitle(unsigned long window)
{
    Locked x;
    if (!x.d || !window)
        return L"";
    ErrorTrap trap(x.d);
    std::wstring title = TextProperty(x.d, window, XInternAtom(x.d, "_NET_WM_NAME", False));
    // Also taken when _NET_WM_NAME exists but is empty or yields no text.
    if (title.empty())
        title = TextProperty(x.d, window, XA_WM_NAME);
    return title;
}

unsigned long GetForeignWindowProcessId(unsigned long window)
{
    Locked x;
    if (!x.d || !window)
        return 0;
    ErrorTrap trap(x.d);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    // Any client can write this property, so type, format and count must all match before the
    // value is read.
    if (XGetWindowProperty(x.d, window, XInternAtom(x.d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data)
        pid = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return pid;
}

bool GetForeignLongs(unsigned long window, const char* property, std::vector<long>& values, size_t max)
{
    // Emptied before any check, so an early failure leaves no old values behind. A property of the
    // right type without items gives true and an empty list.
    values.clear();
    Locked x;
    if (!x.d || !window || !property)
        return false;
    ErrorTrap trap(x.d);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom atom = XInternAtom(x.d, property, True);
    bool found = false;
    if (atom != 0 &&
        XGetWindowProperty(x.d, window, atom, 0, long(max), False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        (type == XA_CARDINAL || type == XA_INTEGER) && format == 32 && data)
    {
        // Xlib hands 32-bit items out as longs.
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
        found = true;
    }
    if (data)
        XFree(data);
    return found && !trap.Failed();
}

std::wstring GetForeignWindowClass(unsigned long window)
{
    Locked x;
    if (!x.d || !window)
        return L"";
    ErrorTrap trap(x.d);
    XClassHint hint{};
    std::wstring result;
    if (XGetClassHint(x.d, window, &hint))
    {
        if (hint.res_class)
            result = WideFromUtf8(hint.res_class);
        // Xlib allocated both strings for the caller, so the unread name is freed as well.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return result;
}
} // namespace snap::x11

namespace snap::x11
{
namespace
{
// The size hints' minimum and maximum (0 where there is none).
void SizeLimits(Display* d, Window window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)
{
    // Zeroed first, so callers may pass uninitialised variables even when the call fails. Zeros
    // alone do not tell a window without hints from one that is gone; callers ask the trap.
    minWidth = minHeight = maxWidth = maxHeight = 0;
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(d, window, &hints, &supplied))
        return;
    if (hints.flags & PMinSize)
    {
        minWidth = hints.min_width;
        minHeight = hints.min_height;
    }
    if (hints.flags & PMaxSize)
    {
        maxWidth = hints.max_width;
        maxHeight = hints.max_height;
    }
}
} // namespace

bool IsForeignWindowResizable(unsigned long window)
{
    Locked x;
    if (!x.d)
        return false;
    ErrorTrap trap(x.d);
    int minWidth, minHeight, maxWidth, maxHeight;
    SizeLimits(x.d, window, minWidth, minHeight, maxWidth, maxHeight);
    if (trap.Failed())
        return false;
    // Both dimensions must be fixed: 400 by 300 as minimum and maximum gives false, a maximum of
    // 400 by 500 gives true. Without the tests above 0, a window with no hints would look fixed,
    // as 0 equals 0.
    return !(maxWidth > 0 && maxHeight > 0 && minWidth == maxWidth && minHeight == maxHeight);
}

bool GetForeignMinimumSize(unsigned long window, SIZE* minimum)
{
    RECT outer{};
    POINT origin{};
    SIZE client{};
    if (!minimum || !GetForeignWindowRect(window, &outer) || !GetForeignClientArea(window, &origin, &client))
        return false;
    Locked x;
    if (!x.d)
        return false;
    ErrorTrap trap(x.d);
    int minWidth, minHeight, maxWidth, maxHeight;
    SizeLimits(x.d, window, minWidth, minHeight, maxWidth, maxHeight);
    if (trap.Failed())
        return false;
    // The hint limits the client area, so the frame is added: a minimum of 300 with an outer width
    // of 808 and a client width of 800 gives 308.
    minimum->cx = minWidth > 0 ? minWidth + (outer.right - outer.left) - client.cx : 0;
    minimum->cy = minHeight > 0 ? minHeight + (outer.bottom - outer.top) - client.cy : 0;
    return true;
}

bool RestoreForeignWindow(unsigned long window)
{
    Locked x;
    if (!x.d)
        return false;
    ErrorTrap trap(x.d);
    if (HasProperty(x.d, window, XInternAtom(x.d, "WM_STATE", False)))
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x.d, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        // Remove both maximized states, from a pager.
        event.xclient.data.l[0] = 0;
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(x.d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        event.xclient.data.l[2] = static_cast<long>(XInternAtom(x.d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        event.xclient.data.l[3] = 2;
        // Sent to the root window with these masks because the window manager listens there; sent
        // to the window itself it would reach the wrong client.
        XSendEvent(x.d, DefaultRootWindow(x.d), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    // Mapping also brings back a minimised window, which the message above does not do.
    XMapWindow(x.d, window);
    XSync(x.d, False);
    return !trap.Failed();
}

bool ResizeForeignWindow(unsigned long window, int width, int height)
{
    RECT outer{};
    POINT origin{};
    SIZE client{};
    if (!GetForeignWindowRect(window, &outer) || !GetForeignClientArea(window, &origin, &client))
        return false;
    Locked x;
    if (!x.d)
        return false;
    ErrorTrap trap(x.d);
    // Takes the frame off the outer size asked for: 1008 with an outer width of 808 and a client
    // width of 800 leaves 1000.
    int w = width - ((outer.right - outer.left) - client.cx);
    int h = height - ((outer.bottom - outer.top) - client.cy);
    int minWidth, minHeight, maxWidth, maxHeight;
    SizeLimits(x.d, window, minWidth, minHeight, maxWidth, maxHeight);
    // The 1 is there because X refuses a window of zero size. The maximum is applied afterwards,
    // so it wins when the hints contradict each other: minimum 500 and maximum 400 give 400.
    w = std::max({w, minWidth, 1});
    h = std::max({h, minHeight, 1});
    if (maxWidth > 0)
        w = std::min(w, maxWidth);
    if (maxHeight > 0)
        h = std::min(h, maxHeight);
    if (HasProperty(x.d, window, XInternAtom(x.d, "WM_STATE", False)))
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x.d, "_NET_MOVERESIZE_WINDOW", False);
        event.xclient.format = 32;
        // Gravity of the window's own, width and height given, from a pager.
        event.xclient.data.l[0] = (1L << 10) | (1L << 11) | (2L << 12);
        // Items 1 and 2, the position, stay 0 and are not flagged as given in item 0, so the
        // window keeps its place.
        event.xclient.data.l[3] = w;
        event.xclient.data.l[4] = h;
        XSendEvent(x.d, DefaultRootWindow(x.d), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    else
        XResizeWindow(x.d, window, unsigned(w), unsigned(h));
    // True means the server accepted the request; the window manager may still be acting on it or
    // choose another size.
    return !trap.Failed();
}
} // namespace snap::x11
