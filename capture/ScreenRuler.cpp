/*
 * Draws two pixel rulers over the desktop and lets the user drag, swap and hide them. CScreenRuler
 * holds the two CRuler windows and a pair of enabled flags; its commands come from the context
 * menu, by way of a hidden window and CommandProc, and from the ruler's buttons, by way of
 * CRuler::OnCommand. A timer in CRuler, not mouse messages, moves the marker and rewrites the
 * position label. The flags have to be set before a ruler is shown or swapped, because SetToggles
 * then copies the horizontal flag to both toggle buttons.
 */
#include "capture/ScreenRuler.h"

#include "capture/NumberText.h"
#include "capture/SnapcrestLocaleManager.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Icon.h"
#include "platform/win32/display/Menu.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/gdi/GdiFont.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace
{
// A COLORREF holds blue, green and red from the high byte down, so this is red 0xF8, green 0xFB,
// blue 0xFF: a very pale blue.
constexpr COLORREF kBackground = 0xFFFBF8;
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMs = 10;
constexpr int kMajorStep = 30;
// Should divide kMajorStep evenly, because the minor ticks start afresh after each major one; 30
// and 2 give 14 minor ticks between two numbers.
constexpr int kMinorStep = 2;
constexpr UINT kToggleIcon = 267;
constexpr UINT kCloseIcon = 271;

// Unpacks the coordinates of a mouse message. The casts to short keep the sign: while the mouse is
// captured the pointer can be left of or above the window, and a word of 0xFFFF then has to read
// as -1, not 65535.
POINT PointOf(LPARAM point)
{
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(point))),
                 static_cast<short>(HIWORD(static_cast<DWORD_PTR>(point)))};
}

LOGFONTW ScaleFont()
{
    // A positive lfHeight asks for the height of the character cell, so a line of this font takes
    // about 12 pixels; the empty face name leaves the choice of typeface to GDI.
    LOGFONTW font{};
    font.lfHeight = 12;
    font.lfCharSet = 204;
    return font;
}

LOGFONTW LabelFont()
{
    LOGFONTW font{};
    font.lfHeight = 14;
    font.lfWeight = 700;
    font.lfCharSet = 204;
    wcscpy(font.lfFaceName, L"Arial");
    return font;
}

LPCWSTR ChildClass()
{
    // No brush is given, so Windows does not erase these windows before painting; their paint
    // handlers therefore have to fill the entire client area themselves.
    return AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW);
}

RECT Rect(int left, int top, int right, int bottom)
{
    return RECT{left, top, right, bottom};
}
} // namespace

SIZE GetScreenDpi()
{
    HDC screen = GetDC(nullptr);
    // Without a screen DC the usual 96 dpi is reported, so callers get no zero to divide by.
    if (!screen)
        return SIZE{96, 96};
    const SIZE dpi{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return dpi;
}

// ---- CRulerStaticText

BEGIN_MESSAGE_MAP(CRulerStaticText, CWnd)
ON_MESSAGE(WM_PAINT, &CRulerStaticText::OnPaint)
ON_MESSAGE(WM_SETTEXT, &CRulerStaticText::OnSetText)
END_MESSAGE_MAP()

BOOL CRulerStaticText::Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(ChildClass(), text, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// Default() runs first, so that the new text is stored before the repaint is requested; storing it
// does not redraw the client area by itself. The parameters are unnamed because Default() works on
// the message being handled.
LRESULT CRulerStaticText::OnSetText(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return result;
}

LRESULT CRulerStaticText::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    HBRUSH background = CreateSolidBrush(kBackground);
    FillRect(dc, &client, background);
    DeleteObject(background);
    const LOGFONTW description = LabelFont();
    HFONT font = CreateFontIndirectW(&description);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkColor(dc, kBackground);
    SetTextColor(dc, 0);
    CString text;
    GetWindowText(text);
    // Without DT_SINGLELINE a line break in the text starts a new line, which the "%d\n px" text
    // of the vertical ruler relies on.
    DrawTextW(dc, text, text.GetLength(), &client, DT_LEFT | DT_TOP);
    // A font cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(font);
    EndPaint(m_hWnd, &paint);
    return 0;
}

// ---- CRulerButton

BEGIN_MESSAGE_MAP(CRulerButton, CWnd)
ON_MESSAGE(WM_PAINT, &CRulerButton::OnPaint)
ON_MESSAGE(WM_LBUTTONUP, &CRulerButton::OnLButtonUp)
END_MESSAGE_MAP()

BOOL CRulerButton::Create(UINT iconId, bool toggle, const RECT& rect, CWnd* parent, UINT id)
{
    m_toggle = toggle;
    m_id = id;
    m_icon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(iconId)), IMAGE_ICON,
                                           16, 16, LR_DEFAULTCOLOR));
    return CWnd::Create(ChildClass(), L"", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

CRulerButton::~CRulerButton()
{
    // The icon was loaded without LR_SHARED, so it belongs to this button and is freed with it. It
    // is null when loading failed, and OnPaint then draws a bare button.
    if (m_icon)
        DestroyIcon(m_icon);
}

// Changes the look only and sends no command, so CScreenRuler::SetToggles can call it without
// setting off another switch of rulers. An unchanged state returns early and saves a repaint.
void CRulerButton::SetPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    // The state may be set before the window exists; the first paint then picks it up.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CRulerButton::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    HBRUSH background = CreateSolidBrush(m_pressed ? RGB(200, 200, 200) : kBackground);
    FillRect(dc, &client, background);
    DeleteObject(background);
    if (m_pressed)
    {
        // Sunken: dark upper and left edges.
        HBRUSH edge = CreateSolidBrush(RGB(110, 110, 110));
        RECT top{client.left, client.top, client.right, client.top + 1};
        RECT left{client.left, client.top, client.left + 1, client.bottom};
        FillRect(dc, &top, edge);
        FillRect(dc, &left, edge);
        DeleteObject(edge);
    }
    if (m_icon)
    {
        // Centres the 16-pixel icon and moves it one pixel down and right when pressed. In a
        // button 20 pixels wide it starts at (20 - 16) / 2 = 2, or at 3 when pressed.
        const int offset = m_pressed ? 1 : 0;
        DrawIconEx(dc, (client.right - 16) / 2 + offset, (client.bottom - 16) / 2 + offset, m_icon, 16, 16, 0,
                   nullptr, DI_NORMAL);
    }
    EndPaint(m_hWnd, &paint);
    return 0;
}

// A release inside the button is the click; one that ends outside it changes nothing and sends
// nothing.
LRESULT CRulerButton::OnLButtonUp(WPARAM, LPARAM point)
{
    RECT client{};
    GetClientRect(&client);
    if (!PtInRect(&client, PointOf(point)))
        return 0;
    // The state has to flip before the command goes out, because CRuler::OnCommand reads
    // IsPressed() to learn which ruler is wanted.
    if (m_toggle)
        SetPressed(!m_pressed);
    // SendMessage returns after the parent has handled the command, so the rulers may already be
    // swapped or hidden by then.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_id), BN_CLICKED),
                            reinterpret_cast<LPARAM>(m_hWnd));
    return 0;
}

// ---- CRuler

BEGIN_MESSAGE_MAP(CRuler, CWnd)
ON_MESSAGE(WM_PAINT, &CRuler::OnPaint)
ON_MESSAGE(WM_LBUTTONDOWN, &CRuler::OnLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, &CRuler::OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, &CRuler::OnLButtonUp)
ON_MESSAGE(WM_RBUTTONDOWN, &CRuler::OnRButtonDown)
ON_MESSAGE(WM_SIZE, &CRuler::OnSize)
ON_MESSAGE(WM_GETMINMAXINFO, &CRuler::OnGetMinMaxInfo)
ON_WM_TIMER()
END_MESSAGE_MAP()

CRuler::CRuler(CScreenRuler* owner, bool horizontal) : m_owner(owner), m_horizontal(horizontal) {}

// The window goes first and takes its child windows and its timer with it. Release then frees the
// C++ objects, the font and the brush, which no paint can need any more.
CRuler::~CRuler()
{
    if (m_hWnd)
        DestroyWindow();
    Release();
}

void CRuler::Release()
{
    // After DestroyWindow the handle is null and the timer is already gone, so there is nothing to
    // kill.
    if (m_timer && m_hWnd)
        KillTimer(m_timer);
    m_timer = 0;
    // On the horizontal ruler m_unit is null, as are all four when CreateRuler failed; deleting
    // null does nothing. The members are cleared afterwards, so a second call would do no harm.
    for (CWnd* child : {static_cast<CWnd*>(m_position), static_cast<CWnd*>(m_unit),
                        static_cast<CWnd*>(m_toggle), static_cast<CWnd*>(m_close)})
        delete child;
    m_position = m_unit = nullptr;
    m_toggle = m_close = nullptr;
    if (m_scaleFont)
        DeleteObject(m_scaleFont);
    if (m_background)
        DeleteObject(m_background);
    m_scaleFont = nullptr;
    m_background = nullptr;
}

BOOL CRuler::CreateRuler()
{
    const RECT rect = m_horizontal ? Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), kThickness)
                                   : Rect(0, 0, kThickness, GetSystemMetrics(SM_CYSCREEN));
    // Set before the window is created, so that OnSize has a length to compare the first WM_SIZE
    // with. The font and brush are likewise made ahead of the first paint.
    m_length = std::max(rect.right - rect.left, rect.bottom - rect.top);
    const LOGFONTW scale = ScaleFont();
    m_scaleFont = CreateFontIndirectW(&scale);
    m_background = CreateSolidBrush(kBackground);
    LPCWSTR cls = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW, LoadCursorW(nullptr, IDC_ARROW),
                                      static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Without WS_VISIBLE the popup starts hidden; CScreenRuler shows it later.
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls, L"", WS_POPUP | WS_THICKFRAME, rect, nullptr, 0))
        return FALSE;
    CreateChildren();
    return TRUE;
}

void CRuler::CreateChildren()
{
    // A tick that came before the label exists would be ignored, because OnTimer checks
    // m_position.
    m_timer = SetTimer(kTimerId, kTimerMs, nullptr);
    RECT client{};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    // One pixel wide, so the black frame of the static control shows as a solid line. With a
    // client height of 50 it starts at 25 and is 25 long; OnTimer later moves it to 40, where the
    // window's edge cuts it to 10 visible pixels. It stays hidden until that first move.
    const RECT marker = m_horizontal ? Rect(0, h / 2, 1, h) : Rect(w / 2, 0, w, 1);
    m_marker = CreateWindowExW(0, L"Static", L"", WS_CHILD | SS_BLACKFRAME, marker.left, marker.top,
                               marker.right - marker.left, marker.bottom - marker.top, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kMarkerId)), nullptr, nullptr);
    m_position = new CRulerStaticText;
    m_toggle = new CRulerButton;
    m_close = new CRulerButton;
    if (m_horizontal)
    {
        m_position->Create(VarnelGetTranslation(L"0 px"), Rect(53, 5, 110, 19), this, 0xFFFF);
        RECT label{};
        m_position->GetClientRect(&label);
        // The buttons are placed from the label's width. The label runs from 53 to 110, so lw is
        // 57, the toggle starts at 117 and the close button at 159.
        const int lw = label.right;
        m_toggle->Create(kToggleIcon, true, Rect(lw + 60, 1, lw + 80, 21), this, kToggleId);
        m_close->Create(kCloseIcon, false, Rect(lw + 102, 1, lw + 122, 21), this, kCloseId);
    }
    else
    {
        // This label is 15 pixels high and holds one line of the 14-pixel font, so the unit gets a
        // label of its own beneath it.
        m_position->Create(L"0", Rect(3, 63, 30, 78), this, 0xFFFF);
        m_unit = new CRulerStaticText;
        m_unit->Create(VarnelGetTranslation(L"px"), Rect(3, 80, 20, 98), this, 0xFFFF);
        m_toggle->Create(kToggleIcon, true, Rect(1, 95, 20, 115), this, kToggleId);
        m_close->Create(kCloseIcon, false, Rect(1, 155, 20, 175), this, kCloseId);
    }
}

// Fills the background, then draws one major tick with its number per 30 pixels and the minor
// ticks that follow it. Positions are client pixels, so number 0 belongs to the window's left or
// top edge.
LRESULT CRuler::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    FillRect(dc, &client, m_background);
    HGDIOBJ oldFont = SelectObject(dc, m_scaleFont);
    SetBkColor(dc, kBackground);
    SetTextColor(dc, 0);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const int length = m_horizontal ? w : h;
    for (int p = 0; p < length; p += kMajorStep)
    {
        const std::wstring number = std::to_wstring(p);
        SIZE extent{};
        GetTextExtentPoint32W(dc, number.c_str(), static_cast<int>(number.size()), &extent);
        if (m_horizontal)
        {
            const RECT major{p, h - 10, p + 1, h};
            FillRect(dc, &major, black);
            // Centres the number on its tick: one that is 12 pixels wide at 60 starts at 54. Half
            // of the 0 falls outside the window and is clipped.
            TextOutW(dc, p - extent.cx / 2, h - 20, number.c_str(), static_cast<int>(number.size()));
            // Starts one step after the major tick and stops short of the next, which the outer
            // loop draws: for p = 0 these are 2 to 28. Ticks past the end of the window are
            // clipped.
            for (int m = p + kMinorStep; m < p + kMajorStep; m += kMinorStep)
            {
                const RECT minor{m, h - 4, m + 1, h};
                FillRect(dc, &minor, black);
            }
        }
        else
        {
            const RECT major{w - 10, p, w, p + 1};
            FillRect(dc, &major, black);
            // Right-aligns the number two pixels left of the tick. With w = 50 and a text 12 wide
            // it starts at 50 - 10 - 12 - 2 = 26 and ends at 38, and the tick starts at 40.
            TextOutW(dc, w - 10 - extent.cx - 2, p - extent.cy / 2, number.c_str(),
                     static_cast<int>(number.size()));
            for (int m = p + kMinorStep; m < p + kMajorStep; m += kMinorStep)
            {
                const RECT minor{w - 4, m, w, m + 1};
                FillRect(dc, &minor, black);
            }
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &paint);
    return 0;
}

void CRuler::OnTimer(UINT_PTR)
{
    // The timer keeps running while the ruler is hidden, so a hidden ruler leaves here without
    // doing any work.
    if (!IsWindowVisible() || !m_position)
        return;
    // The popup has no frame of its own: its window rectangle is its client area.
    RECT window{};
    GetWindowRect(&window);
    RECT client{};
    GetClientRect(&client);
    POINT cursor{};
    GetCursorPos(&cursor);
    std::wstring text;
    if (m_horizontal)
    {
        // Distance from the ruler's own left edge, not the screen's: with the ruler at 100, a
        // pointer at 340 gives 240 and one at 40 gives -60. A marker placed outside the window is
        // clipped.
        const int x = cursor.x - window.left;
        ::SetWindowPos(m_marker, nullptr, x, client.bottom - 10, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        text = snap::FormatNumbers(VarnelGetTranslation(L"%d px"), {x});
    }
    else
    {
        const int y = cursor.y - window.top;
        ::SetWindowPos(m_marker, nullptr, client.right - 10, y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
        text = snap::FormatNumbers(VarnelGetTranslation(L"%d\n px"), {y});
    }
    CString shown;
    m_position->GetWindowText(shown);
    // Setting the text repaints the label, so it is done on a change only; otherwise a resting
    // pointer would cause a repaint at every tick.
    if (shown.str() != text)
        m_position->SetWindowText(text.c_str());
}

LRESULT CRuler::OnLButtonDown(WPARAM, LPARAM point)
{
    // The grabbed point in client coordinates; it stays fixed for the whole drag.
    m_dragPoint = PointOf(point);
    m_dragging = TRUE;
    // Capture keeps the mouse messages coming when the pointer runs ahead of the window.
    SetCapture(m_hWnd);
    return 0;
}

LRESULT CRuler::OnMouseMove(WPARAM keys, LPARAM point)
{
    const POINT at = PointOf(point);
    // Moving the window puts the pointer back over the grabbed point, so m_dragPoint needs no
    // update and a mouse message caused by the move itself is ignored. Grabbed at (10, 20) and now
    // at (13, 20), the window moves 3 to the right and the pointer is at (10, 20) again.
    if ((keys & MK_LBUTTON) && m_dragging && (at.x != m_dragPoint.x || at.y != m_dragPoint.y))
    {
        RECT window{};
        GetWindowRect(&window);
        SetWindowPos(nullptr, window.left + at.x - m_dragPoint.x, window.top + at.y - m_dragPoint.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    // Windows sends no WM_SETCURSOR while the mouse is captured, so the arrow is set here.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return 0;
}

LRESULT CRuler::OnLButtonUp(WPARAM, LPARAM)
{
    m_dragPoint = POINT{0, 0};
    ReleaseCapture();
    m_dragging = FALSE;
    return 0;
}

LRESULT CRuler::OnRButtonDown(WPARAM, LPARAM)
{
    if (m_owner)
        m_owner->ShowContextMenu();
    return 0;
}

LRESULT CRuler::OnSize(WPARAM, LPARAM size)
{
    const int width = LOWORD(static_cast<DWORD_PTR>(size));
    const int height = HIWORD(static_cast<DWORD_PTR>(size));
    // Growth along the ruler's axis uncovers a stretch without ticks, so the entire scale is drawn
    // again.
    if ((m_horizontal ? width : height) > m_length)
        InvalidateRect(m_hWnd, nullptr, TRUE);
    // The larger side is the ruler's length, since kMinimumLength is well above kThickness.
    m_length = std::max(width, height);
    return 0;
}

// Equal minimum and maximum thickness means the sizing border can change the length only. The
// other coordinate of the maximum sizes is left as the system filled it in, so the length has no
// limit of its own here.
LRESULT CRuler::OnGetMinMaxInfo(WPARAM, LPARAM lParam)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (!info)
        return 0;
    if (m_horizontal)
    {
        info->ptMaxSize.y = kThickness;
        info->ptMinTrackSize = POINT{kMinimumLength, kThickness};
        info->ptMaxTrackSize.y = kThickness;
    }
    else
    {
        info->ptMaxSize.x = kThickness;
        info->ptMinTrackSize = POINT{kThickness, kMinimumLength};
        info->ptMaxTrackSize.x = kThickness;
    }
    return 0;
}

// Receives the WM_COMMAND that CRulerButton sends. FALSE tells the caller that the command was not
// handled here.
BOOL CRuler::OnCommand(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    if (!m_owner)
        return FALSE;
    if (id == kToggleId && m_toggle)
    {
        // The button has already flipped, so this is the wanted state: a click on the pressed
        // toggle of the horizontal ruler reads false here, which enables and shows the vertical
        // one.
        const bool pressed = m_toggle->IsPressed();
        // The flags come first, because SwitchOrientation ends in SetToggles, which would
        // otherwise put the old state back on the buttons.
        m_owner->SetEnabled(pressed, !pressed);
        m_owner->SwitchOrientation(pressed);
        return TRUE;
    }
    if (id == kCloseId)
    {
        m_owner->Show(false);
        return TRUE;
    }
    return FALSE;
}

// ---- CScreenRuler

CScreenRuler::CScreenRuler()
{
    // The window class is registered once per process. A failed attempt leaves the flag false, so
    // the next object tries again.
    static bool registered = false;
    if (!registered)
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_VREDRAW | CS_HREDRAW;
        wc.lpfnWndProc = &CScreenRuler::CommandProc;
        wc.lpszClassName = L"CScreenRuler";
        registered = RegisterClassExW(&wc) != 0;
        if (!registered)
            return;
    }
    m_hidden = CreateWindowExW(0, L"CScreenRuler", L"Invisible window", WS_OVERLAPPEDWINDOW,
                               static_cast<int>(0x80000000), static_cast<int>(0x80000000),
                               static_cast<int>(0x80000000), static_cast<int>(0x80000000), nullptr, nullptr,
                               nullptr, nullptr);
    if (!m_hidden)
        return;
    ::ShowWindow(m_hidden, SW_HIDE);
    // CommandProc finds its object through this pointer. Messages sent while the window was being
    // created came before it was set, hence the null check there.
    SetWindowLongPtrW(m_hidden, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_horizontal = new CRuler(this, true);
    m_vertical = new CRuler(this, false);
    m_horizontal->CreateRuler();
    m_vertical->CreateRuler();
    SetToggles();
}

CScreenRuler::~CScreenRuler()
{
    // The rulers hold a pointer to this object and open menus on the hidden window, so they go
    // before it.
    delete m_horizontal;
    delete m_vertical;
    if (m_hidden)
        ::DestroyWindow(m_hidden);
}

LRESULT CScreenRuler::CommandProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND)
        return DefWindowProcW(window, message, wParam, lParam);
    // The low word of wParam is the menu item's id, one of the k constants of this class.
    if (auto* ruler = reinterpret_cast<CScreenRuler*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        ruler->OnMenuCommand(LOWORD(wParam));
    return 0;
}

void CScreenRuler::OnMenuCommand(UINT id)
{
    if (id == kShowHorizontal)
    {
        // The flag flips before the call, because ShowHorizontal passes it on to the toggle
        // buttons. The two flags are independent here, so the menu can leave both rulers showing,
        // or neither.
        m_horizontalEnabled = !m_horizontalEnabled;
        ShowHorizontal(m_horizontalEnabled);
    }
    else if (id == kShowVertical)
    {
        m_verticalEnabled = !m_verticalEnabled;
        ShowVertical(m_verticalEnabled);
    }
    else if (id == kHide)
        Show(false);
}

bool CScreenRuler::IsVisible() const
{
    return (m_horizontal && m_horizontal->IsWindowVisible()) || (m_vertical && m_vertical->IsWindowVisible());
}

// Only records the choice; the windows and the buttons follow with the next call that shows or
// switches rulers.
void CScreenRuler::SetEnabled(bool horizontal, bool vertical)
{
    m_horizontalEnabled = horizontal;
    m_verticalEnabled = vertical;
}

void CScreenRuler::Show(bool show)
{
    if (!m_horizontal || !m_vertical)
        return;
    if (!m_horizontalEnabled && !m_verticalEnabled)
        m_horizontalEnabled = true;
    // A ruler that is not enabled is left untouched, whichever way show goes.
    if (m_horizontalEnabled)
        m_horizontal->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (m_verticalEnabled)
        m_vertical->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CScreenRuler::ShowHorizontal(bool show)
{
    if (!m_horizontal)
        return;
    m_horizontal->ShowWindow(show ? SW_SHOW : SW_HIDE);
    SetToggles();
}

void CScreenRuler::ShowVertical(bool show)
{
    if (!m_vertical)
        return;
    m_vertical->ShowWindow(show ? SW_SHOW : SW_HIDE);
    SetToggles();
}

// Puts one ruler at the top-left corner of the other, which is then hidden. The enabled flags are
// not changed here, so the caller sets them first, as CRuler::OnCommand does.
void CScreenRuler::SwitchOrientation(bool toHorizontal)
{
    if (!m_horizontal || !m_vertical)
        return;
    CRuler* shown = toHorizontal ? m_horizontal : m_vertical;
    CRuler* hidden = toHorizontal ? m_vertical : m_horizontal;
    RECT from{};
    hidden->GetWindowRect(&from);
    shown->SetWindowPos(nullptr, from.left, from.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    hidden->ShowWindow(SW_HIDE);
    SetToggles();
}

// Both rulers carry a toggle, and both must show the same state, including the one on the hidden
// ruler, which may be the next to appear. A ruler whose window could not be made has no toggle and
// is skipped.
void CScreenRuler::SetToggles()
{
    for (CRuler* ruler : {m_horizontal, m_vertical})
        if (ruler && ruler->GetToggle())
            ruler->GetToggle()->SetPressed(m_horizontalEnabled);
}

void CScreenRuler::ShowContextMenu()
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    // The check marks follow the enabled flags, not what is on the screen.
    AppendMenuW(menu, MF_STRING | (m_horizontalEnabled ? MF_CHECKED : 0), kShowHorizontal,
                VarnelGetTranslation(L"Show horizontal ruler"));
    AppendMenuW(menu, MF_STRING | (m_verticalEnabled ? MF_CHECKED : 0), kShowVertical,
                VarnelGetTranslation(L"Show vertical ruler"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kHide, VarnelGetTranslation(L"Hide ruler"));
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without TPM_RETURNCMD the choice arrives as a WM_COMMAND at m_hidden, which is why an item
    // can have the id 0; as a return value, 0 would mean that nothing was chosen.
    TrackPopupMenu(menu, 0, cursor.x, cursor.y, 0, m_hidden, nullptr);
    DestroyMenu(menu);
}
