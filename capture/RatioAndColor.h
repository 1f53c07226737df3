// RatioAndColor: the colour picker's lens, a child of the selection window that follows the
// cursor and shows a magnified view of the pixels around it (zoom area, normally 101 x 101)
// with a small cross on the picked pixel, and below it two text lines: the name of the
// colour format and the colour under the cursor written in it.
//
// Flags (RatioAndColorWnd places by 0x01 to 0x08; 63 at construction):
//   0x10  circular lens (frame picture 183, a blue ring); clear: square (182, a dark blue
//         rounded square)
//   0x20  draw the frame picture (white is transparent)
//   0x40  show the magnified view
//   0x80  show the two text lines
// Setting the flags loads the frame picture of the shape (the previous one is freed).
//
// Zoom levels 1 to 5 magnify 1, 2, 3, 4 and 8 times; any other level magnifies once. The
// wheel (WM_MOUSEWHEEL, also as the selection window hands on "+" and "-") steps the level by
// one, up for a delta of 1 or more, down otherwise, kept within 1 to 5, and repaints at once.
//
// Painting: at level 1 the lens shows the desktop unmagnified; a circular or framed lens
// shows the desktop outside its shape (an ellipse, or a rounded rectangle with 19 x 19
// corners, over (2, 2) to the zoom size, one pixel less right and down for the circle) and
// the view inside the shape inset by 7 (circle) or 6 pixels (an ellipse, or 10 x 10 corners).
// The desktop that the lens shows is its owner's picture, which the lens draws itself: a
// window here does not paint through its children as a Windows parent without
// WS_CLIPCHILDREN does. The cross (black pen, R2_NOTXORPEN: the picked pixel itself is
// inverted twice and shows) is centred at (w / 2 + d, h / 2 + d), d = -1 at levels 3 and 4,
// 4 at level 5, else 0. The text lines lie on the desktop picture in the outline painter's
// font (height 16): name at the top, colour text below it, both starting at the zoom area's
// bottom-left.
//
// Mouse moves, left and right button releases over the lens go to the owner as its own, in
// its client coordinates, so that a click on the lens is a click on the desktop.
// The helper (MagnificatorHelper) owns the lens and outlives its window. GUI thread only.
#pragma once

#include "capture/RatioAndColorWnd.h"

#include "platform/win32/display/Window.h"

class MagnificatorHelper;

class RatioAndColor : public RatioAndColorWnd
{
public:
    explicit RatioAndColor(MagnificatorHelper* helper);
    ~RatioAndColor() override;

    void SetFlags(int flags) override;
    void Paint(HDC dc) override;
    // With 0x80 the two lines are measured again (they follow the colour under the cursor):
    // the wider of them and the zoom width by the zoom height and both lines; without it the
    // zoom size.
    SIZE GetWindowSize() override;
    void SetZoom(int level) override { m_zoomLevel = level; }
    int GetZoom() override { return m_zoomLevel; }

    // The wheel's step: the new level, repainted at once.
    void OnMouseWheel(short delta);
    // The magnification of a zoom level.
    static int ZoomFactor(int level);
    // The resource id of the frame picture that the flags choose.
    static WORD FramePictureId(int flags) { return (flags & 0x10) ? 183 : 182; }
    HBITMAP GetFramePicture() const { return m_framePicture; }

protected:
    LRESULT OnEraseBkgndMessage(WPARAM dc, LPARAM);
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnMouseWheelMessage(WPARAM wParam, LPARAM);
    LRESULT OnMouseMove(WPARAM flags, LPARAM point) { return ToOwner(WM_MOUSEMOVE, flags, point); }
    LRESULT OnLButtonUp(WPARAM flags, LPARAM point) { return ToOwner(WM_LBUTTONUP, flags, point); }
    LRESULT OnRButtonUp(WPARAM flags, LPARAM point) { return ToOwner(WM_RBUTTONUP, flags, point); }

    DECLARE_MESSAGE_MAP()

private:
    // The message sent on to the owner, point in its client coordinates.
    LRESULT ToOwner(UINT message, WPARAM flags, LPARAM point);
    // The owner's picture over the part of the lens's client area that region holds (lens
    // client coordinates); all of it without a region.
    void ShowDesktop(HDC dc, HRGN region);
    void DrawFramePicture(HDC dc) const;
    void DrawText(HDC dc, int width, int height);

    MagnificatorHelper* m_helper;
    HBITMAP m_framePicture = nullptr;
    int m_zoomLevel = 1;
};
