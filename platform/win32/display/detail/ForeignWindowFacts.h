// What scrolling another program's window by input needs to know of it: whether it is
// viewable, its client area on the screen, and whether one of our programs published its
// scroll bar or style on it (ScrollBar.h). Asked of the server when first wanted, then kept
// until the server reports a change to the window or to one of its ancestors (moved, resized,
// mapped, unmapped, reparented, destroyed, a property of the window changed), on a connection
// of the layer's own: the notches of a scrolling capture ask the server once, and a change
// while it runs is seen at the next notch after its report, as a question to the server would
// see it at the next question. One window is kept at a time. Without that connection every
// call asks the server on the layer's own. Windows coordinates; any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

namespace snap::x11
{
struct ForeignWindowFacts
{
    bool viewable = false;           // mapped with all its ancestors
    bool publishesScrollBar = false; // "_SNAP_SCROLL_INFO_VERT" or "_SNAP_WINDOW_STYLE"
    POINT origin{};                  // the client area's top-left
    SIZE size{};
};

// False when the window is gone or there is no X server (facts then as default).
bool GetForeignWindowFacts(unsigned long window, ForeignWindowFacts& facts);
} // namespace snap::x11
