// Whether another program's widget at a point scrolls, as the session's accessibility bus
// (AT-SPI) shows it: the program's window and the way down to the innermost object at the
// point are found as GetAccessibleText finds them (AccessibleText.h), and the widget scrolls
// when that object or one around it inside the window is a scroll pane or a scroll bar, or
// holds a scroll bar among its children or theirs (GTK 3 and 4 put their bars in a scroll
// pane, Qt its text edit's one level further down).
//
// Unknown where the bus cannot tell: no window, no stated process, no bus, the program is not
// on it (xterm, X toolkit programs), or it did not answer (the same time-outs as the text's).
// The point is in Windows coordinates (Monitor.h). GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

namespace snap
{
enum class AccessibleScrolling
{
    Unknown,
    DoesNotScroll,
    Scrolls,
};

AccessibleScrolling GetAccessibleScrolling(HWND window, POINT point);
} // namespace snap
