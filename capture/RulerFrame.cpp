/*
 * Shows a movable frame whose tinted border carries pixel rulers, and keeps its width and height
 * fields in step with its size. The first show creates the children; after that a position change
 * runs Layout at once and posts WM_RULERFRAME_SYNC, whose handler SyncSizeFields chooses by width
 * between the frame's own fields and those in the toolbar. m_fieldsInToolbar carries that choice
 * to PaintFrame and FocusField. Painting happens in the erase step and takes the desktop from the
 * capture window's snapshot, not from the live screen.
 */
#include "capture/RulerFrame.h"

#include "capture/CaptureFrameWnd.h"
#include "capture/SButton.h"
#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/headless/WinFormat.h"

#include <algorithm>
#include <cwchar>

namespace
{
constexpr int kCloseIcon = 271;
constexpr DWORD kFieldStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_NUMBER;

// The sign matters while dragging: with the mouse captured, points left of or above the client
// area arrive as negative numbers.
POINT PointOf(LPARAM point)
{
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(point))),
                 static_cast<short>(HIWORD(static_cast<DWORD_PTR>(point)))};
}

// FillRect leaves out the right and bottom edges, so x to x + 1 is a line one pixel wide. The
// stock brush needs no deleting.
void Tick(HDC dc, int left, int top, int right, int bottom)
{
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

SIZE Extent(HDC dc, const CString& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
    return size;
}

void DrawText(HDC dc, int x, int y, const CString& text)
{
    TextOutW(dc, x, y, text.GetString(), text.GetLength());
}

// Whether the field's text is already text.
bool Shows(CWnd& field, const CString& text)
{
    CString now;
    field.GetWindowText(now);
    return now == text;
}
} // namespace

namespace snap
{
CString RulerFrameNumber(int value)
{
    return snap::FormatWin(L"%d", value).c_str();
}

// Measures the label in the window's DC; the width found here decides where both fields go.
// Without a DC the size is 0 x 0 and the fields simply move left.
SIZE RulerFrameLabelSize(HWND window)
{
    SIZE size{};
    HDC dc = GetDC(window);
    if (!dc)
        return size;
    const wchar_t* label = VarnelGetTranslation(L"W=");
    GetTextExtentPoint32W(dc, label, static_cast<int>(std::wcslen(label)), &size);
    ReleaseDC(window, dc);
    return size;
}

HFONT CreateRulerFrameFieldFont()
{
    LOGFONTW font{};
    // The structure starts zeroed, so copying one character less than the array holds leaves a
    // terminator. A positive lfHeight asks for the cell height, not the character height.
    std::wcsncpy(font.lfFaceName, L"Arial", LF_FACESIZE - 1);
    font.lfHeight = 14;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = ANSI_CHARSET;
    return CreateFontIndirectW(&font);
}

// The height field stands after two labels, hence twice the label width: with a label of 20 the
// width field spans 51 to 81 and the height field 105 to 135. The font is only lent to the fields,
// so the caller must keep it until they are destroyed.
void CreateRulerFrameFields(CWnd* parent, CRulerFrameEditCtrl& width, CRulerFrameEditCtrl& height, SIZE label,
                            int bottom, DWORD style, HFONT font)
{
    const int lw = label.cx;
    width.Create(style, RECT{lw + 31, bottom - 30, lw + 61, bottom - 15}, parent, CRulerFrame::kWidthFieldId);
    height.Create(style, RECT{2 * lw + 65, bottom - 30, 2 * lw + 95, bottom - 15}, parent,
                  CRulerFrame::kHeightFieldId);
    for (CRulerFrameEditCtrl* field : {&width, &height})
    {
        field->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        // Limits what the user can type; texts set by the program are not cut.
        field->SetLimitText(4);
    }
}

void MoveRulerFrameFields(CRulerFrameEditCtrl& width, CRulerFrameEditCtrl& height, SIZE label,
                          int clientHeight)
{
    // With SWP_NOSIZE the two zeros passed as width and height are ignored.
    constexpr UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    width.SetWindowPos(nullptr, label.cx + 31, clientHeight - 25, 0, 0, flags);
    height.SetWindowPos(nullptr, 2 * label.cx + 65, clientHeight - 25, 0, 0, flags);
}

void PaintSnapshotBeneath(HDC dc, const CCaptureFrameWnd* captureWindow, int x0, int y0, int w, int h)
{
    if (!captureWindow)
        return;
    const CxImage& snapshot = captureWindow->GetBackground();
    if (!snapshot.IsValid())
        return;
    // The snapshot's (0, 0) is the virtual screen's top-left corner; only the part beneath
    // the client area is drawn.
    const RECT& screen = captureWindow->GetVirtualScreen();
    const int sw = static_cast<int>(snapshot.GetWidth()), sh = static_cast<int>(snapshot.GetHeight());
    // Position of the client area within the snapshot. With screen.left 0, x0 -40 and w 200, sx is
    // -40: drawing starts at 40 in the client area and reads the snapshot from column 0.
    const int sx = x0 - screen.left, sy = y0 - screen.top;
    const int left = std::max<int>(0, -sx), top = std::max<int>(0, -sy);
    const int right = std::min<int>(w, sw - sx), bottom = std::min<int>(h, sh - sy);
    if (right <= left || bottom <= top)
        return;
    // Source and target sizes are equal, so the desktop appears unscaled and lines up with what
    // lies around the frame.
    StretchImagePart(dc, left, top, right - left, bottom - top, snapshot, sx + left, sy + top, right - left,
                     bottom - top);
}

void DrawRulerFrameLabels(HDC dc, int h)
{
    const CString width = VarnelGetTranslation(L"W = ");
    const CString height = VarnelGetTranslation(L"H = ");
    DrawText(dc, 30, h - 22, width);
    // Placed after the measured first label, so a longer translation pushes the second one right
    // instead of running into it.
    DrawText(dc, Extent(dc, width).cx + 71, h - 22, height);
}
} // namespace snap

BEGIN_MESSAGE_MAP(CRulerFrame, CWnd)
ON_MESSAGE(WM_SHOWWINDOW, &CRulerFrame::OnShowWindow)
ON_MESSAGE(WM_ERASEBKGND, &CRulerFrame::OnEraseBkgnd)
ON_MESSAGE(WM_PAINT, &CRulerFrame::OnPaint)
ON_MESSAGE(WM_GETMINMAXINFO, &CRulerFrame::OnGetMinMaxInfo)
ON_MESSAGE(WM_WINDOWPOSCHANGED, &CRulerFrame::OnWindowPosChanged)
ON_MESSAGE(WM_RULERFRAME_SYNC, &CRulerFrame::OnSyncSizeFields)
ON_COMMAND(IDOK, &CRulerFrame::OnOk)
ON_COMMAND(IDCANCEL, &CRulerFrame::OnCancel)
ON_MESSAGE(WM_KEYUP, &CRulerFrame::OnKeyUp)
ON_MESSAGE(WM_LBUTTONDOWN, &CRulerFrame::OnLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, &CRulerFrame::OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, &CRulerFrame::OnLButtonUp)
END_MESSAGE_MAP()

CRulerFrame::CRulerFrame(CCaptureFrameWnd* captureWindow)
    : m_widthField(this, this, TRUE), m_heightField(this, this, FALSE), m_captureWindow(captureWindow)
{
    m_virtualScreen = BKImageCaptureWnd::GetVirtualScreenRect();
}

CRulerFrame::~CRulerFrame()
{
    // The children go with the window; the objects after it.
    DestroyWindow();
    // The toolbar is a popup created with the capture window as its parent, not a child of this
    // frame, so DestroyWindow above does not take it along.
    m_toolbar.reset();
    m_ok.reset();
    m_close.reset();
    // Freed only after the window, because the frame's fields use this font until they are
    // destroyed.
    if (m_fieldFont)
        DeleteObject(m_fieldFont);
}

// The area inside the four strips, in screen coordinates. Its size is the one the width and height
// fields show, since SyncSizeFields takes off the same two strips.
RECT CRulerFrame::GetInnerScreenRect() const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    return RECT{origin.x + kStrip, origin.y + kStrip, origin.x + client.right - kStrip,
                origin.y + client.bottom - kStrip};
}

LRESULT CRulerFrame::OnShowWindow(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    if (!m_childrenCreated)
    {
        // Set before the children exist because the SetWindowPos that ends CreateChildren can lead
        // back into Layout, which does nothing while this is FALSE. It also keeps a second show
        // from creating them again.
        m_childrenCreated = TRUE;
        CreateChildren();
    }
    return result;
}

void CRulerFrame::CreateChildren()
{
    // Must come before the fields are created, as their positions are computed from it; Layout
    // reuses the stored size.
    m_labelSize = snap::RulerFrameLabelSize(m_hWnd);
    RECT client{};
    GetClientRect(&client);
    m_fieldFont = snap::CreateRulerFrameFieldFont();
    snap::CreateRulerFrameFields(this, m_widthField, m_heightField, m_labelSize, client.bottom, kFieldStyle,
                                 m_fieldFont);

    // Created without WS_VISIBLE, so it stays hidden until SyncSizeFields finds the frame too
    // narrow for its own fields.
    m_toolbar = std::make_unique<CRulerFrameToolbar>(this, m_captureWindow);
    m_toolbar->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
                        AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW, nullptr,
                                            static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))),
                        L"", WS_POPUP, RECT{0, 0, CRulerFrameToolbar::kWidth, CRulerFrameToolbar::kHeight},
                        m_captureWindow, 0);

    m_ok = std::make_unique<CButton>();
    m_ok->Create(VarnelGetTranslation(L"OK"), WS_CHILD | WS_VISIBLE,
                 RECT{client.right - 60, client.bottom - 30, client.right - 10, client.bottom - 10}, this,
                 IDOK);

    m_close = std::make_unique<SButton>();
    if (m_close->Create(L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                        RECT{client.right - 25, client.top, client.right - 5, client.top + 20}, this,
                        IDCANCEL))
    {
        m_close->SetImage(kCloseIcon, 0, true, 1);
        m_close->SetDrawOptions(true, 18);
    }

    RECT window{};
    GetWindowRect(&window);
    SetWindowPos(nullptr, window.left, window.top, window.right - window.left, window.bottom - window.top,
                 SWP_NOZORDER);
}

LRESULT CRulerFrame::OnEraseBkgnd(WPARAM dc, LPARAM)
{
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    // The client area's screen position tells PaintFrame which part of the snapshot lies beneath.
    // The TRUE returned afterwards reports the background as done.
    PaintFrame(reinterpret_cast<HDC>(dc), origin.x, origin.y);
    return TRUE;
}

LRESULT CRulerFrame::OnPaint(WPARAM, LPARAM)
{
    // Windows' default painting: BeginPaint erases, which draws the frame.
    PAINTSTRUCT paint{};
    if (BeginPaint(m_hWnd, &paint))
        EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CRulerFrame::OnGetMinMaxInfo(WPARAM, LPARAM lParam)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!info)
        return 0;
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // Border thickness plus both strips plus 1, so the inner area never gets smaller than one
    // pixel. A window 416 wide with a client width of 400 contributes 16 as its border.
    info->ptMinTrackSize.x = (window.right - window.left - client.right) + 2 * kStrip + 1;
    info->ptMinTrackSize.y = (window.bottom - window.top - client.bottom) + 2 * kStrip + 1;
    return 0;
}

// Default is not called, so Windows does not derive WM_SIZE and WM_MOVE from this message;
// reactions to a new size or place belong in Layout or SyncSizeFields.
LRESULT CRulerFrame::OnWindowPosChanged(WPARAM, LPARAM)
{
    Layout();
    // Posted, not called, so that texts, visibility and focus change only after this position
    // change has been handled.
    PostMessage(WM_RULERFRAME_SYNC);
    return 0;
}

LRESULT CRulerFrame::OnSyncSizeFields(WPARAM, LPARAM)
{
    SyncSizeFields();
    return 0;
}

void CRulerFrame::Layout()
{
    if (!m_childrenCreated)
        return;
    RECT client{};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    // Each child is tested because m_childrenCreated is already TRUE while CreateChildren is still
    // making them.
    if (m_ok && m_ok->m_hWnd)
        m_ok->SetWindowPos(nullptr, w - 60, h - 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    if (m_close && m_close->m_hWnd)
        m_close->SetWindowPos(nullptr, w - 20, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    snap::MoveRulerFrameFields(m_widthField, m_heightField, m_labelSize, h);

    if (m_toolbar && m_toolbar->m_hWnd)
    {
        RECT window{};
        GetWindowRect(&window);
        POINT bottom{0, h};
        ::ClientToScreen(m_hWnd, &bottom);
        // The toolbar goes 10 pixels right of the frame, or 10 pixels left of it when it would
        // pass the virtual screen's edge: a frame ending at 1915 on a screen ending at 1920 puts x
        // at 1925, so it changes sides.
        int x = window.right + 10;
        const int y = bottom.y - 30;
        if (x + CRulerFrameToolbar::kWidth > m_virtualScreen.right)
            x = window.left - CRulerFrameToolbar::kWidth - 10;
        m_toolbar->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (m_toolbar->IsWindowVisible())
        {
            InvalidateRect(m_toolbar->m_hWnd, nullptr, TRUE);
            UpdateWindow(m_toolbar->m_hWnd);
        }
    }
    // The desktop beneath is the capture window's own picture, which moving the frame leaves
    // in place: it is repainted without being drawn again.
    if (m_captureWindow && m_captureWindow->m_hWnd)
    {
        InvalidateRect(m_captureWindow->m_hWnd, nullptr, FALSE);
        UpdateWindow(m_captureWindow->m_hWnd);
    }
    // Erasing must be requested, because the frame is drawn in OnEraseBkgnd; without TRUE,
    // BeginPaint would leave the old picture.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
}

void CRulerFrame::SyncSizeFields()
{
    if (!m_childrenCreated || !m_toolbar || !m_toolbar->m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    // Read before anything is hidden: hiding a focused field can move the focus, and the code
    // below needs to know which field had it.
    const HWND focus = ::GetFocus();
    int selStart = 0, selEnd = 0;
    if (w > kNarrow)
    {
        m_fieldsInToolbar = FALSE;
        if (m_toolbar->IsWindowVisible())
        {
            // The width field's selection is taken from the set being left and put back after its
            // text is rewritten below. Without a switch both values stay 0.
            m_toolbar->m_widthField.GetSel(selStart, selEnd);
            m_widthField.ShowWindow(SW_SHOW);
            m_heightField.ShowWindow(SW_SHOW);
            m_toolbar->ShowWindow(SW_HIDE);
            if (focus == m_toolbar->m_widthField.m_hWnd)
                m_widthField.SetFocus();
            else if (focus == m_toolbar->m_heightField.m_hWnd)
                m_heightField.SetFocus();
        }
    }
    else
    {
        // Must be set before the repaint below, since PaintFrame leaves out the "W" and "H" labels
        // when the fields are in the toolbar.
        m_fieldsInToolbar = TRUE;
        if (!m_toolbar->IsWindowVisible())
        {
            m_widthField.GetSel(selStart, selEnd);
            // SW_SHOWNA shows the toolbar without activating it. The focus then moves to the
            // matching field before the frame's own fields are hidden.
            m_toolbar->ShowWindow(SW_SHOWNA);
            if (focus == m_widthField.m_hWnd)
                m_toolbar->m_widthField.SetFocus();
            else if (focus == m_heightField.m_hWnd)
                m_toolbar->m_heightField.SetFocus();
            m_widthField.ShowWindow(SW_HIDE);
            m_heightField.ShowWindow(SW_HIDE);
            InvalidateRect(m_hWnd, nullptr, TRUE);
            UpdateWindow(m_hWnd);
        }
    }
    const CString width = snap::RulerFrameNumber(w - 2 * kStrip);
    // An equal text is not set again, because that would reset the caret and selection, even in a
    // field the user is typing in.
    if (!Shows(m_widthField, width))
    {
        m_widthField.SetWindowText(width);
        m_widthField.SetSel(selStart, selEnd);
    }
    if (m_toolbar->m_widthField.m_hWnd)
    {
        if (!Shows(m_toolbar->m_widthField, width))
        {
            m_toolbar->m_widthField.SetWindowText(width);
            m_toolbar->m_widthField.SetSel(selStart, selEnd);
        }
        else
            UpdateWindow(m_toolbar->m_widthField.m_hWnd);
    }
    const CString height = snap::RulerFrameNumber(h - 2 * kStrip);
    if (!Shows(m_heightField, height))
        m_heightField.SetWindowText(height);
    if (m_toolbar->m_heightField.m_hWnd)
    {
        if (!Shows(m_toolbar->m_heightField, height))
            m_toolbar->m_heightField.SetWindowText(height);
        else
            UpdateWindow(m_toolbar->m_heightField.m_hWnd);
    }
}

void CRulerFrame::FocusField(BOOL width)
{
    // Only the set chosen by SyncSizeFields is visible, so the focus has to follow the same flag.
    if (m_fieldsInToolbar && m_toolbar)
        (width ? m_toolbar->m_widthField : m_toolbar->m_heightField).SetFocus();
    else
        (width ? m_widthField : m_heightField).SetFocus();
}

// Builds the picture off screen in layers (desktop, tint, rulers, labels) and copies it in one
// step, so the frame does not flicker while it moves. x0 and y0 are the client area's screen
// position.
void CRulerFrame::PaintFrame(HDC dc, int x0, int y0)
{
    RECT client{};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return;
    HDC memory = CreateCompatibleDC(dc);
    // Made compatible with dc, not memory: a new memory DC holds a monochrome bitmap, and the
    // picture would become monochrome too.
    HBITMAP picture = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (!picture)
    {
        if (memory)
            DeleteDC(memory);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, picture);
    snap::PaintSnapshotBeneath(memory, m_captureWindow, x0, y0, w, h);

    HBRUSH tint = CreateSolidBrush(kTint);
    HGDIOBJ oldBrush = SelectObject(memory, tint);
    // PATINVERT XORs the tint into the desktop, so a pixel covered twice would lose it again. The
    // side strips therefore start below the top strip and end above the bottom one, leaving the
    // corners to those two.
    PatBlt(memory, 0, 0, w, kStrip, PATINVERT);
    PatBlt(memory, 0, kStrip, kStrip, h - 2 * kStrip, PATINVERT);
    PatBlt(memory, w - kStrip, kStrip, kStrip, h - 2 * kStrip, PATINVERT);
    PatBlt(memory, 0, h - kStrip, w, kStrip, PATINVERT);
    SelectObject(memory, oldBrush);
    DeleteObject(tint);

    LOGFONTW rulerFont{};
    rulerFont.lfHeight = 12;
    rulerFont.lfCharSet = ANSI_CHARSET;
    HFONT font = CreateFontIndirectW(&rulerFont);
    HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
    const int mode = SetBkMode(memory, TRANSPARENT);
    if (w - kStrip >= kStrip)
        for (int x = kStrip; x <= w - kStrip; x += kStrip)
        {
            Tick(memory, x, 20, x + 1, 30);
            const CString label = snap::RulerFrameNumber(x - kStrip);
            const SIZE extent = Extent(memory, label);
            const int left = x - extent.cx / 2;
            // A number that would start within the last strip's width is left out; its tick stays.
            if (left + kStrip < w)
                DrawText(memory, left, 10 - extent.cy / 2, label);
            for (int minor = x + 2; minor < x + kStrip && minor <= w - kStrip; minor += 2)
                Tick(memory, minor, 26, minor + 1, 30);
        }
    if (h - kStrip >= kStrip)
        for (int y = kStrip; y <= h - kStrip; y += kStrip)
        {
            Tick(memory, 20, y, 30, y + 1);
            const CString label = snap::RulerFrameNumber(y - kStrip);
            const SIZE extent = Extent(memory, label);
            // Right-aligned: every number ends at 18, two pixels before its tick, however many
            // digits it has.
            DrawText(memory, 18 - extent.cx, y - extent.cy / 2, label);
            for (int minor = y + 2; minor < y + kStrip && minor <= h - kStrip; minor += 2)
                Tick(memory, 26, minor, 30, minor + 1);
        }
    if (!m_fieldsInToolbar)
    {
        // Before the children exist there is no field font, and the labels keep the ruler font.
        if (m_fieldFont)
            SelectObject(memory, m_fieldFont);
        snap::DrawRulerFrameLabels(memory, h);
    }
    SetBkMode(memory, mode);
    if (oldFont)
        SelectObject(memory, oldFont);
    if (font)
        DeleteObject(font);

    BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(memory, oldBitmap);
    DeleteObject(picture);
    DeleteDC(memory);
}

LRESULT CRulerFrame::OnKeyUp(WPARAM key, LPARAM)
{
    // Keys reach this handler when the frame itself has the focus, not one of its fields. Tab
    // enters the width field; Enter ends the modal loop with 1 and Escape with 2.
    switch (key)
    {
    case VK_TAB:
        FocusField(TRUE);
        return 0;
    case VK_RETURN:
        EndModalLoop(1);
        return Default();
    case VK_ESCAPE:
        EndModalLoop(2);
        return 0;
    default:
        return Default();
    }
}

LRESULT CRulerFrame::OnLButtonDown(WPARAM, LPARAM point)
{
    // Capture keeps the moves coming when the mouse outruns the frame. m_dragPoint remembers the
    // grabbed spot in client coordinates.
    SetCapture(m_hWnd);
    m_dragPoint = PointOf(point);
    return 0;
}

LRESULT CRulerFrame::OnMouseMove(WPARAM flags, LPARAM lParam)
{
    const POINT point = PointOf(lParam);
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT window{};
    GetWindowRect(&window);
    // Once the frame has followed the mouse, the grabbed spot is under it again and the points are
    // equal, so the moves caused by the frame's own motion stop here.
    if ((flags & MK_LBUTTON) && GetCapture() == m_hWnd &&
        (point.x != m_dragPoint.x || point.y != m_dragPoint.y))
    {
        // Keeps the grabbed spot under the mouse: grabbed at (12, 8) with the cursor at (512,
        // 308), the frame goes to (500, 300).
        const int x = cursor.x - m_dragPoint.x, y = cursor.y - m_dragPoint.y;
        if (x != window.left || y != window.top)
        {
            // Holds back drawing in the frame during the move, including the repaint in Layout; it
            // must be unlocked before the full repaint below, which then shows the desktop at the
            // new place.
            LockWindowUpdate(m_hWnd);
            SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
            LockWindowUpdate(nullptr);
            InvalidateRect(m_hWnd, nullptr, TRUE);
            UpdateWindow(m_hWnd);
        }
    }
    return Default();
}

LRESULT CRulerFrame::OnLButtonUp(WPARAM, LPARAM)
{
    m_dragPoint = POINT{};
    // Releases the capture only if this frame holds it, so that another window's capture is left
    // alone.
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    return 0;
}
