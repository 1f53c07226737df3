/*
 * Opens one shared X connection on first use, with Xlib threading set up first, and keeps null if
 * none can be opened.
 */
#include "platform/win32/detail/X11Display.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace snap::x11
{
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
} // namespace snap::x11
