/*
 * Lets the user pick a window by framing the one under the mouse. Each move only records the
 * window's rectangle in m_current and asks for a repaint, and the frame is drawn from WM_PAINT.
 * Releasing the left button stores the window and result, then removes the frame last drawn.
 */
#include "capture/ResizeWindow.h"

#include "capture/DragFrame.h"

#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/headless/Resource.h"

namespace
{
// A COLORREF holds blue, green and red from the high byte down, so this is full green plus full
// red.
constexpr COLORREF kYellow = 0x00FFFF;

POINT PointOf(LPARAM point)
{
    // The casts to short keep the sign: the word 0xFFF6 becomes -10, not 65526, as happens on a
    // monitor left of the primary one.
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(point))),
                 static_cast<short>(HIWORD(static_cast<DWORD_PTR>(point)))};
}
} // namespace

BEGIN_MESSAGE_MAP(CResizeWindow, CCaptureWindow)
ON_MESSAGE(WM_MOUSEMOVE, &CResizeWindow::OnResizeMouseMove)
ON_MESSAGE(WM_LBUTTONUP, &CResizeWindow::OnResizeLButtonUp)
ON_MESSAGE(WM_PAINT, &CResizeWindow::OnResizePaint)
END_MESSAGE_MAP()

CResizeWindow::CResizeWindow(CProgramOptions* options) : CCaptureWindow(options)
{
    m_resizeCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_CAPTURE_RESIZE));
    m_savedCursor = SetCursor(m_resizeCursor);
    // The inherited brush is freed before its handle is overwritten, or it would leak.
    DeleteObject(m_frameBrush);
    m_frameBrush = CreateSolidBrush(kYellow);
    m_frameSize = SIZE{5, 5};
}

CResizeWindow::~CResizeWindow()
{
    // The base puts the saved cursor back; this one must not be current when it is freed.
    SetCursor(m_savedCursor);
    if (m_resizeCursor)
        DestroyCursor(m_resizeCursor);
}

BOOL CResizeWindow::PreCreateWindow(CREATESTRUCTW& create)
{
    SetCursor(m_resizeCursor);
    return BKImageCaptureWnd::PreCreateWindow(create);
}

LRESULT CResizeWindow::OnResizeMouseMove(WPARAM, LPARAM lParam)
{
    const POINT point = PointOf(lParam);
    m_current = GetWindowRectAtPoint(point.x, point.y);
    m_lastMouse = point;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return 0;
}

LRESULT CResizeWindow::OnResizeLButtonUp(WPARAM flags, LPARAM lParam)
{
    const POINT point = PointOf(lParam);
    m_windowResult = 1;
    m_chosen = GetWindowAtPoint(point.x, point.y);
    AcceptOnRelease(flags);
    if (HDC dc = GetWindowDC(m_hWnd))
    {
        // An XOR frame disappears when it is drawn a second time in the same place, so m_lastDrawn
        // must still hold the frame on screen here. Clearing it afterwards marks that none is
        // left.
        if (!IsRectEmpty(&m_lastDrawn))
            snap::DrawBrushDragRect(dc, nullptr, m_frameSize, &m_lastDrawn, m_frameSize, m_frameBrush);
        m_lastDrawn = RECT{};
        ReleaseDC(m_hWnd, dc);
    }
    return 0;
}

LRESULT CResizeWindow::OnResizePaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint{};
    if (HDC dc = BeginPaint(m_hWnd, &paint))
        PaintFrame(dc);
    EndPaint(m_hWnd, &paint);
    return 0;
}
