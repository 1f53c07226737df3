/*
 * Keeps a child window at a fixed offset from the cursor. SetFlags turns the flag bits and the
 * zoom size into that offset, PlaceFor adds it to the cursor position, and Create and MoveToCursor
 * put the window there. A new zoom size alone leaves the offset as it was until SetFlags runs
 * again.
 */
#include "capture/RatioAndColorWnd.h"

#include "platform/win32/display/Paint.h"
#include "platform/win32/display/Window.h"

namespace
{
// One axis of the placement: low and high are the flag bits of the axis.
LONG AxisOffset(int flags, int low, int high, int size)
{
    const bool hasLow = (flags & low) != 0, hasHigh = (flags & high) != 0;
    // For a size of 101 both bits give -50 and the high bit alone -100.
    if (hasHigh && hasLow)
        return -(size / 2);
    if (hasHigh)
        return -(size - 1);
    return 0;
}
} // namespace

RatioAndColorWnd::RatioAndColorWnd()
{
    RatioAndColorWnd::SetFlags(m_flags);
}

RatioAndColorWnd::~RatioAndColorWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

void RatioAndColorWnd::SetFlags(int flags)
{
    m_flags = flags;
    m_placementOffset =
        POINT{AxisOffset(flags, 0x01, 0x02, m_zoomWidth), AxisOffset(flags, 0x04, 0x08, m_zoomHeight)};
}

SIZE RatioAndColorWnd::GetWindowSize()
{
    return SIZE{0, 0};
}

void RatioAndColorWnd::SetZoom(int) {}

int RatioAndColorWnd::GetZoom()
{
    return 0;
}

void RatioAndColorWnd::SetZoomSize(int width, int height)
{
    m_zoomWidth = width;
    m_zoomHeight = height;
}

POINT RatioAndColorWnd::PlaceFor(int x, int y) const
{
    return POINT{x + m_placementOffset.x + m_extraOffset.x, y + m_placementOffset.y + m_extraOffset.y};
}

BOOL RatioAndColorWnd::Create(int x, int y, CWnd* owner)
{
    m_owner = owner;
    if (!owner || !owner->m_hWnd)
        return FALSE;
    LPCWSTR windowClass = AfxRegisterWndClass(0);
    const POINT at = PlaceFor(x, y);
    if (!CreateEx(m_exStyle, windowClass, L"", m_style | WS_CHILD | WS_VISIBLE, at.x, at.y, m_zoomWidth,
                  m_zoomHeight, owner->m_hWnd, nullptr))
        return FALSE;
    // A virtual call: a derived class can measure its content here, and the window then grows or
    // shrinks from the zoom size.
    const SIZE size = GetWindowSize();
    SetWindowPos(nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOCOPYBITS);
    return TRUE;
}

void RatioAndColorWnd::MoveToCursor(int x, int y)
{
    if (!m_hWnd || !m_owner || !m_owner->m_hWnd)
        return;
    const POINT at = PlaceFor(x, y);
    // The owner's client area starts at its window's top-left: selection windows have no
    // frame.
    RECT now{}, owner{};
    ::GetWindowRect(m_hWnd, &now);
    ::GetWindowRect(m_owner->m_hWnd, &owner);
    if (now.left - owner.left == at.x && now.top - owner.top == at.y)
        return;
    const SIZE size = GetWindowSize();
    // Holds back drawing in the owner during the move, until the call with nullptr releases it.
    LockWindowUpdate(m_owner->m_hWnd);
    SetWindowPos(nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOCOPYBITS);
    LockWindowUpdate(nullptr);
    // TRUE asks for erasing too, which is when the lens paints; UpdateWindow makes that happen at
    // once.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
}
