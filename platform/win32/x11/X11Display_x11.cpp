/*
 * Holds one connection to the X server, opened on first use, hands its events to the registered
 * handlers and catches the protocol errors of chosen calls. Events are read and errors trapped
 * under ConnectionMutex, while the handlers run after DispatchEvents has let go of it.
 */
#include "platform/win32/x11/detail/X11Display.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <map>
#include <vector>

namespace snap::x11
{
namespace
{
std::map<int, EventHandler>& Handlers()
{
    static std::map<int, EventHandler> handlers;
    return handlers;
}
int g_nextHandler = 0;

// The error handler is the process's one for every connection (GDK's too): while a trap
// runs, errors of the layer's connection are taken here and everything else goes on to the
// handler that was there before.
Display* g_trapDisplay = nullptr;
int g_trappedCode = 0;
XErrorHandler g_previousHandler = nullptr;

int TrapHandler(Display* display, XErrorEvent* error)
{
    if (display == g_trapDisplay)
    {
        if (!g_trappedCode)
            g_trappedCode = error->error_code;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, error) : 0;
}
} // namespace

// Recursive, as a trapped call may start a trap of its own on the same thread.
std::recursive_mutex& ConnectionMutex()
{
    static std::recursive_mutex m;
    return m;
}

_XDisplay* Connection()
{
    static Display* display = []
    {
        XInitThreads();
        const char* name = std::getenv("DISPLAY");
        return name && *name ? XOpenDisplay(name) : nullptr;
    }();
    return display;
}

int AddEventHandler(EventHandler handler)
{
    const int id = ++g_nextHandler;
    Handlers()[id] = std::move(handler);
    return id;
}

void RemoveEventHandler(int id)
{
    Handlers().erase(id);
}

int ConnectionFd()
{
    Display* display = Connection();
    return display ? ConnectionNumber(display) : -1;
}

bool EventsQueued()
{
    Display* display = Connection();
    if (!display)
        return false;
    std::lock_guard lock(ConnectionMutex());
    // Counts only events Xlib has already read, for which the socket no longer turns readable.
    return XEventsQueued(display, QueuedAlready) > 0;
}

void DispatchEvents()
{
    Display* display = Connection();
    if (!display)
        return;
    for (;;)
    {
        XEvent event;
        {
            std::lock_guard lock(ConnectionMutex());
            if (XPending(display) <= 0)
                return;
            XNextEvent(display, &event);
        }
        // A copy: handlers may come and go while the event is handed round.
        std::vector<std::pair<int, EventHandler>> handlers(Handlers().begin(), Handlers().end());
        // A handler removed during the round is skipped; one added waits for the next event.
        for (const auto& [id, handler] : handlers)
            if (Handlers().count(id))
                handler(event);
    }
}

void SyncPending(_XDisplay* display)
{
    // With 58 as the next request and 57 processed, nothing is outstanding and the round trip is
    // saved.
    if (LastKnownRequestProcessed(display) != NextRequest(display) - 1)
        XSync(display, False);
}

int TrapErrors(const std::function<void(_XDisplay* display)>& call)
{
    Display* display = Connection();
    if (!display)
        return -1;
    std::lock_guard lock(ConnectionMutex());
    // Errors of earlier requests arrive here, before the trap is set, and are not taken for the
    // call's.
    SyncPending(display);
    Display* const outerDisplay = g_trapDisplay;
    const int outerCode = g_trappedCode;
    g_trapDisplay = display;
    g_trappedCode = 0;
    XErrorHandler previous = XSetErrorHandler(TrapHandler);
    // In a nested trap the previous handler is TrapHandler; storing it would make it forward to
    // itself.
    if (previous != TrapHandler)
        g_previousHandler = previous;
    call(display);
    // Errors come back asynchronously; this brings in the call's while the trap still stands.
    SyncPending(display);
    const int code = g_trappedCode;
    g_trapDisplay = outerDisplay;
    g_trappedCode = outerCode;
    if (!outerDisplay)
        XSetErrorHandler(g_previousHandler);
    return code;
}
} // namespace snap::x11
