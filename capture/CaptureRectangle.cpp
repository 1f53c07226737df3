/*
 * Lets the user drag out a rectangle and ends the modal loop with it. The press fixes one corner,
 * each move with the left button down rebuilds the current rectangle from that corner, and the
 * release accepts or cancels it. Drawing goes straight to the window between paints, so the last
 * drawn rectangle and its label sizes are kept as the record of what has to be erased next.
 * Erasing the frame means drawing it a second time at exactly the same place.
 */
#include "capture/CaptureRectangle.h"

#include "capture/DragFrame.h"
#include "capture/OutlineTextPainter.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/Resource.h"

#include <algorithm>
#include <string>

namespace
{
constexpr int kLabelHeight = 16;
// A COLORREF holds blue, green and red from the high byte down, so this is full blue and green
// without red.
constexpr COLORREF kCyan = 0xFFFF00;
// The same thickness serves for drawing and erasing; if the two differed, part of the old frame
// would stay.
constexpr SIZE kFrame{1, 1};

POINT PointOf(LPARAM point)
{
    // The words are read as signed, because a captured mouse can be left of or above the client
    // area: 0xFFFB means -5, not 65531.
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(point))),
                 static_cast<short>(HIWORD(static_cast<DWORD_PTR>(point)))};
}
} // namespace

BEGIN_MESSAGE_MAP(CCaptureRectangle, BKImageCaptureWnd)
ON_MESSAGE(WM_MOUSEMOVE, &CCaptureRectangle::OnMouseMove)
ON_MESSAGE(WM_LBUTTONDOWN, &CCaptureRectangle::OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, &CCaptureRectangle::OnLButtonUp)
ON_MESSAGE(WM_RBUTTONUP, &CCaptureRectangle::OnRButtonUp)
ON_MESSAGE(WM_KEYDOWN, &CCaptureRectangle::OnDefault)
END_MESSAGE_MAP()

CCaptureRectangle::CCaptureRectangle(CProgramOptions* options) : BKImageCaptureWnd(options)
{
    m_savedCursor = GetCursor();
    GetCursorPos(&m_startPosition);
    m_cross = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CAPTURE_CROSS));
    m_grip = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CAPTURE_GRIP));
    m_cyan = CreateSolidBrush(kCyan);
}

CCaptureRectangle::~CCaptureRectangle()
{
    // The earlier cursor goes back first, so that neither of the two destroyed below is still in
    // use.
    SetCursor(m_savedCursor);
    if (m_cross)
        DestroyCursor(m_cross);
    if (m_grip)
        DestroyCursor(m_grip);
    DeleteObject(m_cyan);
}

BOOL CCaptureRectangle::PreCreateWindow(CREATESTRUCTW& create)
{
    SetCursor(m_cross);
    return BKImageCaptureWnd::PreCreateWindow(create);
}

LRESULT CCaptureRectangle::OnDefault(WPARAM, LPARAM)
{
    return Default();
}

void CCaptureRectangle::PlaceLabels(const RECT& rect, SIZE w, SIZE box, RECT& widthAt, RECT& heightAt) const
{
    // Inside the virtual screen, in client coordinates: the client area is the virtual screen.
    const RECT screen{0, 0, m_virtualScreen.right - m_virtualScreen.left,
                      m_virtualScreen.bottom - m_virtualScreen.top};
    auto inside = [&screen](const RECT& r)
    {
        RECT both{};
        // Clipping leaves a rectangle unchanged only when it lies wholly on the screen.
        IntersectRect(&both, &r, &screen);
        return EqualRect(&both, &r) != FALSE;
    };
    const LONG right = rect.right, bottom = rect.bottom;
    // On a 1920 by 1080 screen, a selection ending at 500, 300 with a 30 by 16 label puts it at
    // 460, 310. Ending at 500, 1070 it would reach down to 1096, so with a 16 wide height box it
    // moves to 500 - 16 - 40 = 444, 1070 - 16 - 10 = 1044.
    widthAt = RECT{right - 40, bottom + 10, right - 40 + w.cx, bottom + 10 + w.cy};
    if (!inside(widthAt))
        widthAt = RECT{right - box.cx - 40, bottom - w.cy - 10, right - box.cx - 40 + w.cx, bottom - 10};
    heightAt = RECT{right + 10, bottom - box.cy - 10, right + 10 + box.cx, bottom - 10};
    // Raised by the width label's height, so that this box ends where a flipped width label begins
    // and the two do not overlap.
    if (!inside(heightAt))
        heightAt = RECT{right - box.cx - 10, bottom - w.cy - box.cy - 10, right - 10, bottom - w.cy - 10};
}

void CCaptureRectangle::DragFrame(HDC dc, const RECT* rect, const RECT* last) const
{
    snap::DrawBrushDragRect(dc, rect, kFrame, last, kFrame, m_cyan);
}

LRESULT CCaptureRectangle::OnMouseMove(WPARAM flags, LPARAM lParam)
{
    SetCursor(m_grip);
    if (!(flags & MK_LBUTTON))
        return 0;
    const POINT point = PointOf(lParam);
    HDC dc = GetDC(m_hWnd);
    if (!dc)
        return 0;
    SetROP2(dc, R2_NOTXORPEN);
    // Sorting the corners allows a drag in any direction: a press at 300, 200 and the mouse at
    // 100, 250 give 100, 200, 300, 250, labelled 200 and 50.
    m_current = RECT{std::min(m_dragStart.x, point.x), std::min(m_dragStart.y, point.y),
                     std::max(m_dragStart.x, point.x), std::max(m_dragStart.y, point.y)};
    const std::wstring widthText = std::to_wstring(m_current.right - m_current.left);
    const std::wstring heightText = std::to_wstring(m_current.bottom - m_current.top);
    const SIZE widthLabel = g_OutlineTextPainter.MeasureText(dc, widthText, kLabelHeight, 0);
    const SIZE measured = g_OutlineTextPainter.MeasureText(dc, heightText, kLabelHeight, 900);
    // Rotated, the text's height is the box's width and its length the box's height.
    const SIZE heightBox{measured.cy, measured.cx};

    RECT oldWidth{}, oldHeight{};
    // The old label places are not stored but worked out again from the values of the previous
    // move, so those three members must change together.
    PlaceLabels(m_lastDrawn, m_widthLabel, m_heightBox, oldWidth, oldHeight);
    InflateRect(&oldWidth, 4, 4);
    InflateRect(&oldHeight, 4, 4);
    // The frame is outside the label boxes' repaint only where they meet it; it is taken out
    // first and put back, so that the repaint cannot leave half a frame behind.
    DragFrame(dc, nullptr, &m_lastDrawn);
    InvalidateRect(m_hWnd, &oldWidth, TRUE);
    InvalidateRect(m_hWnd, &oldHeight, TRUE);
    // Paints at once: a repaint left for later would wipe out the new labels drawn below.
    UpdateWindow(m_hWnd);

    RECT widthAt{}, heightAt{};
    PlaceLabels(m_current, widthLabel, heightBox, widthAt, heightAt);
    const int mode = SetBkMode(dc, TRANSPARENT);
    g_OutlineTextPainter.DrawText(dc, widthAt.left, widthAt.top, widthText, 0, kLabelHeight);
    // The text runs upwards, so it starts from the bottom of its box.
    g_OutlineTextPainter.DrawText(dc, heightAt.left, heightAt.top + heightBox.cy, heightText, 900,
                                  kLabelHeight);
    SetBkMode(dc, mode);

    DragFrame(dc, &m_current, nullptr);
    m_lastDrawn = m_current;
    m_widthLabel = widthLabel;
    m_heightBox = heightBox;
    ReleaseDC(m_hWnd, dc);
    return 0;
}

LRESULT CCaptureRectangle::OnLButtonDown(WPARAM, LPARAM lParam)
{
    m_dragStart = PointOf(lParam);
    // A new selection: a release without a move selects nothing, not an earlier drag.
    m_current = RECT{};
    SetCursor(m_grip);
    SetCapture(m_hWnd);
    return Default();
}

LRESULT CCaptureRectangle::OnLButtonUp(WPARAM, LPARAM)
{
    HDC dc = GetDC(m_hWnd);
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    m_dragStart = POINT{};
    Default();
    if (dc)
    {
        // Drawing the last frame once more removes it; the record is then cleared, so the next
        // drag finds nothing to erase.
        DragFrame(dc, nullptr, &m_lastDrawn);
        ReleaseDC(m_hWnd, dc);
    }
    m_lastDrawn = RECT{};
    // A click without a drag selects nothing: no capture of an empty (or one-line) rectangle.
    if (IsRectEmpty(&m_current))
    {
        Cancel();
        return 0;
    }
    // Set before the loop ends, so that GetResult already tells of the acceptance when the caller
    // goes on.
    m_rectResult = 1;
    EndModalLoop(1);
    return 0;
}

LRESULT CCaptureRectangle::OnRButtonUp(WPARAM, LPARAM)
{
    Default();
    Cancel();
    return 0;
}
