/*
 * Hosts a second pair of size fields in a popup that paints itself as a tinted piece of the
 * desktop. The first WM_SHOWWINDOW creates the fields and measures the label once; later size or
 * position changes reuse that measure to place them. All drawing happens in the erase step through
 * Paint, and WM_PAINT merely triggers and validates it.
 */
#include "capture/RulerFrameToolbar.h"

#include "capture/CaptureFrameWnd.h"
#include "capture/RulerFrame.h"

#include "platform/win32/display/Paint.h"

namespace
{
constexpr DWORD kFieldStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | ES_NUMBER;
} // namespace

BEGIN_MESSAGE_MAP(CRulerFrameToolbar, CWnd)
ON_MESSAGE(WM_SHOWWINDOW, &CRulerFrameToolbar::OnShowWindow)
ON_MESSAGE(WM_ERASEBKGND, &CRulerFrameToolbar::OnEraseBkgnd)
ON_MESSAGE(WM_PAINT, &CRulerFrameToolbar::OnPaint)
ON_MESSAGE(WM_WINDOWPOSCHANGED, &CRulerFrameToolbar::OnWindowPosChanged)
END_MESSAGE_MAP()

CRulerFrameToolbar::CRulerFrameToolbar(CRulerFrame* frame, CCaptureFrameWnd* captureWindow)
    : m_widthField(this, frame, TRUE), m_heightField(this, frame, FALSE), m_captureWindow(captureWindow)
{
}

CRulerFrameToolbar::~CRulerFrameToolbar()
{
    // The window and its child fields go first, because the fields still use the font deleted
    // below.
    DestroyWindow();
    if (m_fieldFont)
        DeleteObject(m_fieldFont);
}

LRESULT CRulerFrameToolbar::OnShowWindow(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    if (!m_childrenCreated)
    {
        // Set before the creation, so that a show message arriving meanwhile cannot create the
        // fields twice.
        m_childrenCreated = TRUE;
        CreateChildren();
    }
    return result;
}

void CRulerFrameToolbar::CreateChildren()
{
    m_labelSize = snap::RulerFrameLabelSize(m_hWnd);
    RECT client{};
    GetClientRect(&client);
    m_fieldFont = snap::CreateRulerFrameFieldFont();
    snap::CreateRulerFrameFields(this, m_widthField, m_heightField, m_labelSize, client.bottom, kFieldStyle,
                                 m_fieldFont);
}

LRESULT CRulerFrameToolbar::OnWindowPosChanged(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    // Position messages can arrive before the first show, when there are no fields to move and no
    // label size.
    if (m_childrenCreated)
    {
        RECT client{};
        GetClientRect(&client);
        snap::MoveRulerFrameFields(m_widthField, m_heightField, m_labelSize, client.bottom);
    }
    return result;
}

LRESULT CRulerFrameToolbar::OnEraseBkgnd(WPARAM dc, LPARAM)
{
    Paint(reinterpret_cast<HDC>(dc));
    return TRUE;
}

LRESULT CRulerFrameToolbar::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint{};
    // BeginPaint sends the pending WM_ERASEBKGND, which draws everything; the pair also validates
    // the area, without which WM_PAINT would keep coming.
    if (BeginPaint(m_hWnd, &paint))
        EndPaint(m_hWnd, &paint);
    return 0;
}

void CRulerFrameToolbar::Paint(HDC dc)
{
    RECT client{};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    HDC memory = CreateCompatibleDC(dc);
    // Made compatible with dc, not memory: a new memory DC holds a monochrome bitmap, and the
    // picture would be monochrome too.
    HBITMAP picture = memory && w > 0 && h > 0 ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (!picture)
    {
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, picture);
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    snap::PaintSnapshotBeneath(memory, m_captureWindow, origin.x, origin.y, w, h);
    HBRUSH tint = CreateSolidBrush(CRulerFrame::kTint);
    HGDIOBJ oldBrush = SelectObject(memory, tint);
    // XOR with the tint turns a white pixel 0xFFFFFF into 0xFFFD1D. The labels are drawn
    // afterwards and so keep their own colour.
    PatBlt(memory, 0, 0, w, h, PATINVERT);
    SelectObject(memory, oldBrush);
    DeleteObject(tint);
    HGDIOBJ oldFont = m_fieldFont ? SelectObject(memory, m_fieldFont) : nullptr;
    const int mode = SetBkMode(memory, TRANSPARENT);
    snap::DrawRulerFrameLabels(memory, h);
    SetBkMode(memory, mode);
    if (oldFont)
        SelectObject(memory, oldFont);
    BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(memory, oldBitmap);
    DeleteObject(picture);
    DeleteDC(memory);
}
