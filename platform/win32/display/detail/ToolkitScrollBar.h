// Whether another program's window holds an X window of its own that is a toolkit's scroll
// bar, as xterm's and other X toolkit programs' bars are: a viewable child (or a child's
// child) at most kMaxToolkitBarWidth wide, at least four times as high as wide and at least
// three quarters as high as the window it lies in, along that window's left or right edge.
// GTK and Qt draw their bars inside one window and have none. Any thread; false without an X
// server.
#pragma once

namespace snap::x11
{
constexpr int kMaxToolkitBarWidth = 32;

bool HasToolkitScrollBar(unsigned long window);
} // namespace snap::x11
