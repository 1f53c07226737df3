// The monitor layout of the X server of $DISPLAY: XRandR 1.5 monitors, the whole root window
// where the server has none, and the window manager's _NET_WORKAREA. Read once and kept, on a
// connection of its own that selects XRandR's change events and the root window's property
// changes; the first call after such an event (xrandr, a panel changing the work area) reads
// the layout again. A kept layout costs no round trip to the server. Any thread.
#pragma once

#include "platform/win32/headless/detail/MonitorLayout.h"

namespace snap::x11
{
// False (layout untouched) when no X server can be reached.
bool ReadMonitorLayout(snap::detail::MonitorLayout* layout);
// Root-window coordinates of Windows' 0,0; 0,0 without an X server.
POINT ScreenOrigin();
} // namespace snap::x11
