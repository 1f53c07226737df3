// What is known of whether another program's window scrolls its content at a point, for the
// scrolling capture, which scrolls such a window by played input (ForeignScroll.h in detail):
//
// - Scrolls: the window holds a toolkit's scroll bar of its own (xterm's), or the
//   accessibility bus shows a scroll pane or a scroll bar at the point or around it
//   (AccessibleScrolling.h);
// - DoesNotScroll: the bus shows the widget there and nothing that scrolls (a scale, a spin
//   button), or input cannot be played at all (no XTest), or the window is not viewable, not
//   another program's, or one of ours that states its bars itself;
// - Unknown: neither tells (a program that is not on the bus, such as xterm without its bar):
//   only scrolling it shows whether it scrolls.
//
// Windows that scroll or may scroll have WS_VSCROLL in their style (GWL_STYLE, which asks at
// the pointer). One answer is kept for the same window and point for kForeignScrollingKeptMs,
// so that the window picker's many questions about one place ask the bus once. The point is
// in Windows coordinates (Monitor.h). GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

namespace snap
{
enum class ForeignScrolling
{
    DoesNotScroll,
    Scrolls,
    Unknown,
};

constexpr DWORD kForeignScrollingKeptMs = 1000;

ForeignScrolling GetForeignScrolling(HWND window, POINT point);
} // namespace snap
