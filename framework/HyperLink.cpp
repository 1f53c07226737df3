/*
 * Turns a static control into a link by handling its mouse, timer, colour and click messages.
 * PreSubclassWindow prepares the link text, both fonts, the cursor and the tool tip, and the later
 * handlers rely on them. The first mouse move sets m_hovering, which selects the colour at the
 * next repaint, and starts a timer whose ticks call EndHover once the pointer has left. A click
 * passes a copy of the link to a detached thread, where OpenLink tries one way of opening after
 * another.
 */
#include "framework/HyperLink.h"

#include "framework/DialogMeasure.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/Shell.h"
#include "platform/win32/headless/WinFormat.h"

#include <thread>

namespace
{
constexpr int kShowNormal = 5; // SW_SHOW

std::wstring Trimmed(std::wstring text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return std::wstring();
    const size_t last = text.find_last_not_of(L' ');
    return text.substr(first, last - first + 1);
}

// ShellExecuteW reports success as a value above 32; smaller values are error codes.
bool Opened(HINSTANCE result)
{
    return reinterpret_cast<uintptr_t>(result) > 32;
}

// The extension as the shell finds it: from the last "." of the last component.
std::wstring ExtensionOf(const std::wstring& text)
{
    const size_t separator = text.find_last_of(L"/\\");
    const size_t dot = text.rfind(L'.');
    // A dot before the last separator belongs to a folder or host: "docs.v2/readme" has no
    // extension, while "docs/readme.txt" gives ".txt".
    if (dot == std::wstring::npos || (separator != std::wstring::npos && dot < separator))
        return std::wstring();
    const std::wstring extension = text.substr(dot);
    // A blank after the dot means ordinary text rather than an extension, so no association is
    // looked up for it.
    return extension.find(L' ') == std::wstring::npos ? extension : std::wstring();
}
} // namespace

CHyperLink::CHyperLink() = default;

// The fonts are deleted here and not when they are swapped, because ApplyFont switches between the
// same two handles for the life of the link.
CHyperLink::~CHyperLink()
{
    if (m_hWnd && IsWindow(m_hWnd))
        KillTimer(kHoverTimer);
    if (m_normalHandle)
        DeleteObject(m_normalHandle);
    if (m_underlinedHandle)
        DeleteObject(m_underlinedHandle);
    if (m_hand)
        DestroyCursor(m_hand);
}

void CHyperLink::PreSubclassWindow()
{
    // Without SS_NOTIFY a static sends no STN_CLICKED, and OnChildNotify would never see a click.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | SS_NOTIFY);
    CString text;
    GetWindowText(text);
    // Link and text fill in for each other: a link set before attaching is kept, otherwise the
    // text becomes the link, and an empty text shows the link.
    if (m_link.empty())
        m_link = text.str();
    if (text.IsEmpty())
        SetWindowText(m_link.c_str());

    LOGFONTW font{};
    // The control's own font comes first, then the default GUI font, then the system font. The two
    // fonts made from it differ only in the underline.
    if (!snap::GetControlFont(m_hWnd, font) &&
        !GetDialogMeasurer().GetStockFont(DialogStockFont::DefaultGui, font))
        GetDialogMeasurer().GetStockFont(DialogStockFont::System, font);
    m_normalFont = font;
    m_normalFont.lfUnderline = 0;
    m_underlinedFont = font;
    m_underlinedFont.lfUnderline = 1;
    m_normalHandle = CreateFontIndirectW(&m_normalFont);
    m_underlinedHandle = CreateFontIndirectW(&m_underlinedFont);
    // Has to follow the font setup, since the text is measured with m_underlinedFont.
    FitToText();

    // The hand of the desktop's cursor theme: the system help program whose cursor Windows
    // programs borrow does not exist here.
    m_hand = LoadCursorW(nullptr, IDC_HAND);
    m_toolTip.Create(this);
    RECT client{};
    GetClientRect(&client);
    // Tool number 1 is the one SetURL later updates.
    m_toolTip.AddTool(this, m_link.c_str(), &client, 1);
    CStatic::PreSubclassWindow();
}

void CHyperLink::FitToText()
{
    if (!m_hWnd || !m_adjustToFit)
        return;
    CString text;
    GetWindowText(text);
    SIZE extent = GetDialogMeasurer().MeasureText(m_underlinedFont, text.str(), kMeasureSingleLine, 0x7FFF);
    // Slanted letters lean past their measured width, so a little room is added to keep the last
    // one from being cut off.
    if (m_underlinedFont.lfItalic)
        extent.cx += 3;
    RECT window{}, client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    // SetWindowPos takes the outer size, so the borders are added to the text size: a window 104
    // wide with a client area 100 wide adds 4, making a text of 60 into 64.
    extent.cx += (window.right - window.left) - (client.right - client.left);
    extent.cy += (window.bottom - window.top) - (client.bottom - client.top);
    // The window rectangle in the parent's client coordinates.
    POINT topLeft{window.left, window.top};
    POINT bottomRight{window.right, window.bottom};
    // A child window is positioned in its parent's client coordinates, while GetWindowRect gives
    // screen coordinates.
    if (const HWND parent = ::GetParent(m_hWnd))
    {
        ::ScreenToClient(parent, &topLeft);
        ::ScreenToClient(parent, &bottomRight);
    }
    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    int top = topLeft.y;
    // Half the spare height goes above: a window 20 high and a text 14 high move the top down by
    // 3.
    if (style & SS_CENTERIMAGE)
        top = topLeft.y + ((bottomRight.y - topLeft.y) - extent.cy) / 2;
    int left = topLeft.x;
    if ((style & SS_TYPEMASK) == SS_CENTER)
        left = topLeft.x + ((bottomRight.x - topLeft.x) - extent.cx) / 2;
    else if ((style & SS_TYPEMASK) == SS_RIGHT)
        left = bottomRight.x - extent.cx;
    SetWindowPos(nullptr, left, top, extent.cx, extent.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Changes the target and the tool tip but not the visible text. Before the window exists the link
// is just stored, and PreSubclassWindow picks it up.
void CHyperLink::SetURL(LPCWSTR link)
{
    m_link = link ? link : L"";
    if (m_hWnd)
    {
        FitToText();
        m_toolTip.UpdateTipText(m_link.c_str(), this, 1);
    }
}

void CHyperLink::ApplyFont(bool underlined)
{
    if (!m_hWnd)
        return;
    snap::SetControlFont(m_hWnd, underlined ? m_underlinedHandle : m_normalHandle,
                         underlined ? m_underlinedFont : m_normalFont);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Modes -1 and 0 both show the plain font right away; they differ at the next start of a hover,
// when -1 underlines.
void CHyperLink::SetUnderline(int mode)
{
    if (mode != m_underline && m_hWnd)
        ApplyFont(mode == 1);
    m_underline = mode;
}

void CHyperLink::EndHover()
{
    // Cleared before the repaint is requested, so that GetCurrentColor answers with the link
    // colour again.
    m_hovering = false;
    KillTimer(kHoverTimer);
    if (m_underline != 1)
        ApplyFont(false);
    RECT client{};
    GetClientRect(&client);
    client.bottom += 10;
    InvalidateRect(m_hWnd, &client, TRUE);
}

BOOL CHyperLink::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_SETCURSOR:
        if (!m_hand)
            break;
        ::SetCursor(m_hand);
        *result = TRUE;
        return TRUE;
    case WM_MOUSEMOVE:
        // Only the move that starts a hover changes the font and sets the timer; further moves
        // while hovering would just cause flicker.
        if (!m_hovering)
        {
            m_hovering = true;
            if (m_underline == -1)
                ApplyFont(true);
            InvalidateRect(m_hWnd, nullptr, TRUE);
            SetTimer(kHoverTimer, 100, nullptr);
        }
        *result = Default();
        return TRUE;
    case WM_TIMER:
        if (wParam == kHoverTimer)
        {
            // Once the pointer has left, no mouse move arrives here, so the timer checks the
            // position. The halves are read as signed because monitors left of or above the
            // primary one have negative coordinates.
            const DWORD at = GetMessagePos();
            POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
            ::ScreenToClient(m_hWnd, &point);
            RECT client{};
            GetClientRect(&client);
            if (!PtInRect(&client, point))
                EndHover();
        }
        *result = Default();
        return TRUE;
    case WM_SETTEXT:
        // A new text gets the window fitted to it, so a right-aligned link keeps its edge.
        *result = Default();
        // Comes after Default, which stores the new text that FitToText then reads back.
        FitToText();
        return TRUE;
    case WM_ERASEBKGND:
        if (wParam)
        {
            RECT client{};
            GetClientRect(&client);
            const HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(reinterpret_cast<HDC>(wParam), &client, face);
            DeleteObject(face);
        }
        *result = TRUE;
        return TRUE;
    default:
        break;
    }
    return CStatic::OnWndMsg(message, wParam, lParam, result);
}

BOOL CHyperLink::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_CTLCOLORSTATIC)
    {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        // The parent asks for the colour at each repaint, so changing m_hovering and invalidating
        // is enough to recolour the text.
        snap::SetControlColorText(dc, GetCurrentColor());
        snap::SetControlColorTransparent(dc);
        // The hollow brush: the parent's background shows.
        *result = 0;
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == STN_CLICKED)
    {
        // The next mouse move then starts a new hover with its font and colour.
        m_hovering = false;
        StartUrlThread(m_link.c_str());
        *result = 0;
        return TRUE;
    }
    return CStatic::OnChildNotify(message, wParam, lParam, result);
}

BOOL CHyperLink::PreTranslateMessage(MSG* msg)
{
    m_toolTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

BOOL CHyperLink::DestroyWindow()
{
    if (m_hWnd)
        KillTimer(kHoverTimer);
    return CStatic::DestroyWindow();
}

int CHyperLink::StartUrlThread(LPCWSTR link)
{
    m_link = link ? link : L"";
    // The thread works on its own copy of the link and uses no member, so the control may be
    // destroyed while the link is still opening.
    std::thread([copy = m_link] { OpenLink(copy); }).detach();
    return 0;
}

// Each further try runs only if those before it failed, so a link is not opened twice.
BOOL CHyperLink::OpenLink(const std::wstring& given)
{
    const std::wstring link = Trimmed(given);
    bool opened = false;
    if (link.rfind(L"mailto:", 0) == 0)
        opened = Opened(ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, kShowNormal));
    else
    {
        wchar_t program[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        const std::wstring extension = ExtensionOf(link);
        const bool associated =
            !extension.empty() &&
            AssocQueryStringW(0, ASSOCSTR_EXECUTABLE, extension.c_str(), nullptr, program, &length) == S_OK &&
            program[0];
        // The quotes keep a path with blanks together as one parameter of the program.
        const std::wstring quoted = L"\"" + link + L"\"";
        if (associated)
            opened = Opened(ShellExecuteW(nullptr, L"open", program, quoted.c_str(), nullptr, kShowNormal));
        if (!opened)
            opened = Opened(ShellExecuteW(nullptr, L"open", quoted.c_str(), nullptr, nullptr, kShowNormal));
        if (!opened)
            opened = Opened(ShellExecuteW(nullptr, L"open", link.c_str(), nullptr, nullptr, kShowNormal));
    }
    if (!opened)
    {
        // No desktop here reports a link it cannot open, so the program says it once.
        const std::wstring text = snap::FormatWin(L"The link \"%s\" could not be opened.", link.c_str());
        // No owner window is given, since this normally runs on the opener's thread and the link's
        // window may be gone by then.
        MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
    }
    return opened ? TRUE : FALSE;
}
