// GetSystemMetrics for the screen: read from the X server of $DISPLAY (the layer's own
// connection) in Windows coordinates, from the monitor layout of Monitor.h. The primary
// monitor is XRandR's primary (else the first one, else the whole root window); the virtual
// screen is the bounding rectangle of all monitors, so SM_XVIRTUALSCREEN is negative when a
// monitor lies left of the primary. The full-screen client area is the window manager's work
// area (_NET_WORKAREA) on the primary monitor, less the caption height for SM_CYFULLSCREEN.
// 0 when there is no X server, as Windows returns 0 for what it cannot tell.
// SM_CXVSCROLL / SM_CYHSCROLL are the space wx's scroll bars take once wx runs (ScrollBar.h);
// the frame and caption sizes, which the window manager decides and wx cannot tell, are
// fixed values.
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
// The check mark of menus, which dialogs also reserve beside a radio button's text: 13, as
// Windows at 96 dpi (the toolkit's radio indicator, 12 pixels and its margin, fits in it).
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;

int GetSystemMetrics(int index);

namespace snap
{
// Bits per pixel of the screen's pixel format (what a screen device context's BITSPIXEL
// says: 32 for the usual depth of 24); 0 without an X server.
int GetScreenBitsPerPixel();
} // namespace snap
