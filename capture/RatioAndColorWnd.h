// RatioAndColorWnd: a child window of a selection window that keeps itself at a fixed place
// relative to the cursor; the base of the colour picker's lens (RatioAndColor).
//
// Placement: the window's top-left is the cursor plus the placement offset plus the extra
// offset, in the owner's client coordinates. The flags choose the placement offset from the
// zoom size when they are set (SetFlags): horizontally 0x02 alone puts the cursor at the
// right edge of the zoom area (offset -(zoom width - 1)), 0x01 with 0x02 in its middle
// (-(zoom width / 2)), anything else at its left edge (0); 0x04 and 0x08 do the same
// vertically with the zoom height. The flags start at 15 (centred), the zoom size at
// 101 x 101; set the zoom size before the flags that place by it.
//
// Create makes the window (no class style, cursor or brush; WS_CHILD | WS_VISIBLE and the
// style bits of the object) at the cursor's place, zoom-sized, then gives it its window size
// (GetWindowSize); MoveToCursor follows the cursor, and does nothing while the window is
// where it belongs. Derived classes paint (Paint) and say their size. Owner and window live
// on the GUI thread; the owner outlives the window.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/Gdi.h"

class RatioAndColorWnd : public CWnd
{
public:
    RatioAndColorWnd();
    ~RatioAndColorWnd() override;

    // Keeps the flags and places by them (see above).
    virtual void SetFlags(int flags);
    // Draws the whole window into dc (its client DC).
    virtual void Paint(HDC dc) = 0;
    // (0, 0) here.
    virtual SIZE GetWindowSize();
    // Nothing here.
    virtual void SetZoom(int level);
    virtual int GetZoom();

    using CWnd::Create;
    // x, y: the cursor in the owner's client coordinates. FALSE when the window could not be
    // made.
    BOOL Create(int x, int y, CWnd* owner);
    void MoveToCursor(int x, int y);

    int GetFlags() const { return m_flags; }
    POINT GetPlacementOffset() const { return m_placementOffset; }
    SIZE GetZoomSize() const { return SIZE{m_zoomWidth, m_zoomHeight}; }
    void SetZoomSize(int width, int height);
    CWnd* GetOwnerWindow() const { return m_owner; }
    // Where the window's top-left goes for a cursor at x, y (owner's client coordinates).
    POINT PlaceFor(int x, int y) const;

protected:
    SIZE m_textSize{};
    SIZE m_nameSize{};
    CWnd* m_owner = nullptr;
    int m_flags = 15;
    int m_zoomWidth = 101;
    int m_zoomHeight = 101;
    POINT m_placementOffset{};
    POINT m_extraOffset{};
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
};
