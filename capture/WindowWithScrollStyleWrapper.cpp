/*
 * Scrolls and measures a window through its own vertical scroll bar. The step count, the document
 * rectangle and both strips come from Figures, which takes the view rectangle, probes the bar with
 * Scroll as the callback and passes the readings to CScrollFigures. All of this works on m_target;
 * once that is null, scrolling returns 0 and measurements come back zero or empty.
 */
#include "capture/WindowWithScrollStyleWrapper.h"

#include "capture/ScrollFigures.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/Window.h"

namespace
{
constexpr UINT EM_GETRECT = 0x00B2;

bool IsEditClass(const std::wstring& name)
{
    // The second test matches a prefix, so L"RichEdit20W" passes.
    return name == L"Edit" || name.rfind(L"RichEdit", 0) == 0;
}
} // namespace

int CWindowWithScrollStyleWrapper::Accepts(HWND window)
{
    WINDOWINFO info{};
    // GetWindowInfo needs cbSize set before the call.
    info.cbSize = sizeof info;
    return window && GetWindowInfo(window, &info) && (info.dwStyle & WS_VSCROLL) ? 1 : 0;
}

void CWindowWithScrollStyleWrapper::Scroll(WORD code, int position)
{
    SendMessageW(m_target, WM_VSCROLL, MAKEWPARAM(code, WORD(position)), 0);
}

// Callers check m_target first. The view is filled before the probe, so it is usable even when
// nullopt is returned; first and pos1 are written only on success.
std::optional<CScrollFigures> CWindowWithScrollStyleWrapper::Figures(RECT& view, SCROLLINFO* first, int* pos1)
{
    GetViewRect(view);
    SCROLLINFO info{};
    int moved = 0;
    if (!ProbeScrollBar(
            m_target, SB_VERT, [this](WORD code) { Scroll(code); }, info, moved))
        return std::nullopt;
    if (first)
        *first = info;
    if (pos1)
        *pos1 = moved;
    return CScrollFigures(info.nMax, info.nPage, info.nPos, moved, view);
}

int CWindowWithScrollStyleWrapper::ScrollToTop()
{
    if (!m_target)
        return 0;
    Scroll(SB_THUMBPOSITION, 0);
    // SB_TOP carries no position, so the top is requested in both forms.
    Scroll(SB_TOP);
    return 1;
}

int CWindowWithScrollStyleWrapper::ScrollDown()
{
    if (!m_target)
        return 0;
    Scroll(SB_LINEDOWN);
    Settle();
    return 1;
}

int CWindowWithScrollStyleWrapper::ScrollUp()
{
    if (!m_target)
        return 0;
    Scroll(SB_LINEUP);
    Settle();
    return 1;
}

int CWindowWithScrollStyleWrapper::GetStepCount()
{
    RECT view{};
    const auto figures = m_target ? Figures(view) : std::nullopt;
    return figures ? figures->StyleStepCount() : 0;
}

RECT CWindowWithScrollStyleWrapper::GetViewRect(RECT& out)
{
    out = RECT{};
    if (!m_target)
        return out;
    if (IsEditClass(WindowClassName(m_target)))
        SendMessageW(m_target, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&out));
    // Still empty for other classes, or when the edit control gave no rectangle.
    if (IsRectEmpty(&out) && !GetClientRect(m_target, &out))
        return out = RECT{};
    return out = ExcludeChildScrollBars(m_target, out);
}

RECT CWindowWithScrollStyleWrapper::GetDocumentRect(RECT& out)
{
    if (!m_target)
        return out = RECT{};
    RECT view{};
    const auto figures = Figures(view);
    // If the probe fails, the document is taken to be just the view.
    return out = figures ? figures->StyleDocumentRect() : view;
}

RECT CWindowWithScrollStyleWrapper::GetStepStrip(RECT& out)
{
    RECT view{};
    const auto figures = m_target ? Figures(view) : std::nullopt;
    return out = figures ? figures->StyleStepStrip() : RECT{};
}

RECT CWindowWithScrollStyleWrapper::GetLastStrip(RECT& out)
{
    RECT view{};
    SCROLLINFO first{};
    int pos1 = 0;
    const auto figures = m_target ? Figures(view, &first, &pos1) : std::nullopt;
    // An unchanged position means the probe uncovered nothing new, so there is no strip.
    if (!figures || pos1 == first.nPos)
        return out = RECT{};
    return out = CScrollFigures::LastStrip(view, first.nPage, first.nPos, pos1);
}

int CWindowWithScrollStyleWrapper::Detach()
{
    m_target = nullptr;
    return 1;
}
