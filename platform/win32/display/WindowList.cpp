/*
 * Lists the windows on the screen and finds the one at a point, joining what the X window tree
 * reports with this process's own window table. TopLevels and ChildrenOf build a whole vector of
 * handles before a caller looks at the first one, so the lists are snapshots that a callback
 * cannot disturb while they are walked. The hit tests depend on the top-first order of those
 * lists, because they take the first window that fits.
 */
#include "platform/win32/display/WindowList.h"

#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <algorithm>

namespace
{
bool Contains(const RECT& r, POINT p)
{
    // Right and bottom are exclusive: a rectangle 0,0,100,50 holds 99,49 but not 100,50, so two
    // windows side by side never both claim the shared edge.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Children top first: another program's from the X tree; ours from the table.
std::vector<HWND> ChildrenOf(HWND parent)
{
    if (snap::detail::IsForeignWindow(parent))
    {
        std::vector<HWND> result;
        for (unsigned long xid : snap::x11::ChildWindows(snap::detail::XWindowOf(parent)))
            result.push_back(snap::detail::HandleOfXWindow(xid));
        return result;
    }
    return snap::detail::OwnChildWindows(parent);
}

std::vector<HWND> TopLevels()
{
    std::vector<HWND> result;
    for (unsigned long xid : snap::x11::TopLevelWindows())
        result.push_back(snap::detail::HandleOfXWindow(xid));
    // Our windows that the X tree already gave are skipped by handle; the others go to the end,
    // which leaves the stacking order before them intact.
    for (HWND own : snap::detail::OwnChildWindows(nullptr))
        if (std::find(result.begin(), result.end(), own) == result.end())
            result.push_back(own);
    return result;
}

// False when the callback asked to stop.
bool EnumDescendants(HWND parent, WNDENUMPROC callback, LPARAM data)
{
    for (HWND child : ChildrenOf(parent))
    {
        if (!callback(child, data))
            return false;
        // Depth first: a stop deep in the tree comes back as false through each level, so no
        // sibling further up is visited.
        if (!EnumDescendants(child, callback, data))
            return false;
    }
    return true;
}

// Screen point; the topmost child of parent that holds it, else nullptr.
HWND ChildAt(HWND parent, POINT screen, UINT flags)
{
    for (HWND child : ChildrenOf(parent))
    {
        if ((flags & CWP_SKIPINVISIBLE) && !IsWindowVisible(child))
            continue;
        if ((flags & CWP_SKIPDISABLED) && !snap::detail::IsWindowEnabledHere(child))
            continue;
        RECT r{};
        if (GetWindowRect(child, &r) && Contains(r, screen))
            return child;
    }
    return nullptr;
}
} // namespace

BOOL EnumWindows(WNDENUMPROC callback, LPARAM data)
{
    if (!callback)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (HWND window : TopLevels())
        if (!callback(window, data))
            return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM data)
{
    if (!callback)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!parent || parent == GetDesktopWindow())
    {
        for (HWND window : TopLevels())
            if (!callback(window, data) || !EnumDescendants(window, callback, data))
                return FALSE;
        return TRUE;
    }
    if (!IsWindow(parent))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return EnumDescendants(parent, callback, data) ? TRUE : FALSE;
}

HWND WindowFromPoint(POINT point)
{
    for (HWND window : TopLevels())
    {
        RECT r{};
        if (!IsWindowVisible(window) || !GetWindowRect(window, &r) || !Contains(r, point))
            continue;
        HWND found = window;
        // Goes one level down per turn, into the topmost visible child, and never back up to try a
        // sibling below it.
        while (HWND child = ChildAt(found, point, CWP_SKIPINVISIBLE))
            found = child;
        return found;
    }
    return nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    POINT origin{};
    RECT outer{};
    if (!IsWindow(parent) || !snap::detail::GetClientOrigin(parent, &origin) ||
        !GetWindowRect(parent, &outer))
        return nullptr;
    const POINT screen{point.x + origin.x, point.y + origin.y};
    // Tested against the whole window, not its client area, so a point on the frame (negative
    // client coordinates) still yields parent.
    if (!Contains(outer, screen))
        return nullptr;
    if (HWND child = ChildAt(parent, screen, flags))
        return child;
    return parent;
}

int GetClassNameW(HWND window, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!IsWindow(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::wstring name = snap::detail::ClassNameOf(window);
    // One place is kept for the terminator, which copy does not write: size 8 and an 11-character
    // name give n = 7 and the terminator in buffer[7].
    const size_t n = std::min(name.size(), static_cast<size_t>(size) - 1);
    name.copy(buffer, n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}
