/*
 * Turns pointer positions over a static control into a cursor, a tool tip and a command for the
 * parent. Mouse moves look up the region and store the cursor in m_cursor; WM_SETCURSOR then only
 * shows what is stored. The timer runs from a move over a region until the pointer is found
 * outside the client area. Clicks arrive as notifications reflected from the parent and are
 * matched against the same regions.
 */
#include "framework/MouseTracer.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/gdi/Gdi.h"

namespace
{
HoverRegion Region(int left, int top, int width, int height, int command, const CString& text)
{
    // Size becomes edges: 140, 118, 185 x 125 gives right 325 and bottom 243. PtInRect leaves the
    // right and bottom edges out.
    return HoverRegion{RECT{left, top, left + width, top + height}, command, 0, text.str()};
}
} // namespace

CMouseTracer::CMouseTracer(const snap::Translator& translate)
{
    // The order decides the overlap: point (200, 130) lies in both rectangles and gets command 1.
    m_regions.push_back(Region(140, 118, 185, 125, 1, translate(L"PreviewTarget")));
    m_regions.push_back(Region(41, 23, 185, 125, 0, translate(L"PreviewSource")));
}

CMouseTracer::~CMouseTracer()
{
    if (m_hWnd && IsWindow(m_hWnd))
        KillTimer(kHoverTimer);
    if (m_arrow)
        DestroyCursor(m_arrow);
    if (m_hand)
        DestroyCursor(m_hand);
}

const HoverRegion* CMouseTracer::FindRegion(POINT point) const
{
    for (const HoverRegion& region : m_regions)
        if (PtInRect(&region.rect, point))
            return &region;
    return nullptr;
}

void CMouseTracer::SetCursor(HCURSOR cursor)
{
    // The cursor set here lasts until the next mouse move, which chooses again by region.
    m_cursor = cursor;
    if (!m_cursor)
    {
        // The desktop theme's hand: the system help program whose cursor Windows programs
        // borrow does not exist here.
        if (!m_hand)
            m_hand = LoadCursorW(nullptr, IDC_HAND);
        m_cursor = m_hand;
    }
}

void CMouseTracer::PreSubclassWindow()
{
    // Without SS_NOTIFY a static control sends no STN_CLICKED and lets the mouse through to the
    // window beneath.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | SS_NOTIFY);
    m_toolTip.Create(this);
    // The tool is registered with an empty text; OnMouseMove later replaces that text by region.
    m_toolTip.AddTool(this, L"", nullptr, 0);
    CStatic::PreSubclassWindow();
}

BOOL CMouseTracer::PreTranslateMessage(MSG* msg)
{
    m_toolTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

BOOL CMouseTracer::DestroyWindow()
{
    if (m_hWnd)
        KillTimer(kHoverTimer);
    return CStatic::DestroyWindow();
}

POINT CMouseTracer::CursorInClient() const
{
    POINT point{};
    GetCursorPos(&point);
    ::ScreenToClient(m_hWnd, &point);
    return point;
}

void CMouseTracer::OnMouseMove(POINT point)
{
    const HoverRegion* region = FindRegion(point);
    if (!region)
    {
        if (!m_arrow)
            m_arrow = LoadCursorW(nullptr, IDC_ARROW);
        m_cursor = m_arrow;
        m_toolTip.UpdateTipText(L"", this, 0);
        return;
    }
    // Setting the timer again under the same identifier restarts it, so repeated moves do not pile
    // up timers.
    SetTimer(kHoverTimer, 100, nullptr);
    if (!m_hand)
        m_hand = LoadCursorW(nullptr, IDC_HAND);
    m_cursor = m_hand;
    m_toolTip.UpdateTipText(region->toolTip.c_str(), this, 0);
}

BOOL CMouseTracer::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_MOUSEMOVE:
        // The casts to short keep negative coordinates negative.
        OnMouseMove(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        *result = Default();
        return TRUE;
    case WM_TIMER:
        if (wParam == kHoverTimer)
        {
            // The message position is in screen coordinates, hence the conversion before the
            // client test.
            const DWORD at = GetMessagePos();
            POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
            ::ScreenToClient(m_hWnd, &point);
            RECT client{};
            GetClientRect(&client);
            if (!PtInRect(&client, point))
            {
                if (!m_arrow)
                    m_arrow = LoadCursorW(nullptr, IDC_ARROW);
                m_cursor = m_arrow;
                KillTimer(kHoverTimer);
            }
        }
        *result = Default();
        return TRUE;
    case WM_SETCURSOR:
        // Before the first mouse move no cursor is chosen, and FALSE leaves the message to the
        // default handling.
        if (!m_cursor)
            return FALSE;
        ::SetCursor(m_cursor);
        *result = TRUE;
        return TRUE;
    default:
        return CStatic::OnWndMsg(message, wParam, lParam, result);
    }
}

BOOL CMouseTracer::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_COMMAND || HIWORD(wParam) != STN_CLICKED)
        return CStatic::OnChildNotify(message, wParam, lParam, result);
    // STN_CLICKED carries no position, so the cursor is asked for it.
    const POINT point = CursorInClient();
    if (const HoverRegion* region = FindRegion(point))
    {
        ::SendMessageW(::GetParent(m_hWnd), kMouseTracerNotify, static_cast<WPARAM>(region->command),
                       reinterpret_cast<LPARAM>(m_hWnd));
        // The position is read anew, as the pointer may have moved while the parent handled the
        // command.
        OnMouseMove(CursorInClient());
    }
    *result = 0;
    return TRUE;
}
