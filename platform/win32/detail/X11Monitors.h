// The monitor layout of the X server of $DISPLAY, read on the layer's own connection each
// time it is asked for (so a layout changed by xrandr is seen at once): XRandR 1.5 monitors,
// the whole root window where the server has none, and the window manager's _NET_WORKAREA.
// Any thread.
#pragma once

#include "platform/win32/detail/MonitorLayout.h"

namespace snap::x11
{
// False (layout untouched) when no X server can be reached.
bool ReadMonitorLayout(snap::detail::MonitorLayout* layout);
// Root-window coordinates of Windows' 0,0; 0,0 without an X server.
POINT ScreenOrigin();
} // namespace snap::x11
