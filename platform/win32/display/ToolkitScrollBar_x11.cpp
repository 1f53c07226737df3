/*
 * Recognises a scroll bar inside an X window by shape, position and visibility alone, searching
 * its children and grandchildren.
 */
#include "platform/win32/display/detail/ToolkitScrollBar.h"

#include "platform/win32/x11/detail/X11WindowTree.h"

namespace
{
constexpr int kDepth = 2;
// A bar's border may reach past the edge of the window it lies in.
constexpr int kEdgeSlack = 2;

bool IsBarIn(unsigned long bar, const POINT& parentOrigin, const SIZE& parentSize)
{
    POINT at{};
    SIZE size{};
    if (!snap::x11::GetForeignClientArea(bar, &at, &size) || !snap::x11::IsWindowViewable(bar))
        return false;
    // In a parent 400 high, a bar 15 wide must be at least 300 high, three quarters of the parent,
    // which also exceeds four times its width.
    if (size.cx <= 0 || size.cx > snap::x11::kMaxToolkitBarWidth || size.cy < 4 * size.cx ||
        4 * size.cy < 3 * parentSize.cy)
        return false;
    const int left = at.x - parentOrigin.x, right = left + size.cx;
    return left <= kEdgeSlack || right >= parentSize.cx - kEdgeSlack;
}

bool HoldsBar(unsigned long window, int depth)
{
    POINT origin{};
    SIZE size{};
    // A parent height of 0 would let the three-quarters test pass for any bar.
    if (!snap::x11::GetForeignClientArea(window, &origin, &size) || size.cy <= 0)
        return false;
    // Each child is measured against its direct parent, so a bar in a nested pane need only span
    // that pane.
    for (unsigned long child : snap::x11::ChildWindows(window))
        if (IsBarIn(child, origin, size) || (depth > 1 && HoldsBar(child, depth - 1)))
            return true;
    return false;
}
} // namespace

namespace snap::x11
{
bool HasToolkitScrollBar(unsigned long window)
{
    return HoldsBar(window, kDepth);
}
} // namespace snap::x11
