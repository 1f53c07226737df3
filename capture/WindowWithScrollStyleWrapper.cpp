#include "capture/WindowWithScrollStyleWrapper.h"

#include "capture/ScrollFigures.h"
#include "platform/win32/ScrollBar.h"
#include "platform/win32/Window.h"

namespace
{
constexpr UINT EM_GETRECT = 0x00B2;

bool IsEditClass(const std::wstring& name)
{
    return name == L"Edit" || name.rfind(L"RichEdit", 0) == 0;
}
} // namespace

int CWindowWithScrollStyleWrapper::Accepts(HWND window)
{
    WINDOWINFO info{};
    info.cbSize = sizeof info;
    return window && GetWindowInfo(window, &info) && (info.dwStyle & WS_VSCROLL) ? 1 : 0;
}

void CWindowWithScrollStyleWrapper::Scroll(WORD code, int position)
{
    SendMessageW(m_target, WM_VSCROLL, MAKEWPARAM(code, WORD(position)), 0);
}

bool CWindowWithScrollStyleWrapper::Probe(SCROLLINFO& first, int& pos1)
{
    first = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(m_target, SB_VERT, &first))
        return false;
    Scroll(SB_LINEDOWN);
    SCROLLINFO second{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    const bool read = GetScrollInfo(m_target, SB_VERT, &second);
    Scroll(SB_LINEUP);
    pos1 = read ? second.nPos : first.nPos;
    return read;
}

int CWindowWithScrollStyleWrapper::ScrollToTop()
{
    if (!m_target)
        return 0;
    Scroll(SB_THUMBPOSITION, 0);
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
    if (!m_target)
        return 0;
    RECT view{};
    GetViewRect(view);
    SCROLLINFO first{};
    int pos1 = 0;
    if (!Probe(first, pos1))
        return 0;
    return CScrollFigures(first.nMax, first.nPage, first.nPos, pos1, view).StyleStepCount();
}

RECT CWindowWithScrollStyleWrapper::GetViewRect(RECT& out)
{
    out = RECT{};
    if (!m_target)
        return out;
    if (IsEditClass(WindowClassName(m_target)))
        SendMessageW(m_target, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&out));
    if (IsRectEmpty(&out) && !GetClientRect(m_target, &out))
        return out = RECT{};
    return out = ExcludeChildScrollBars(m_target, out);
}

RECT CWindowWithScrollStyleWrapper::GetDocumentRect(RECT& out)
{
    out = RECT{};
    if (!m_target)
        return out;
    RECT view{};
    GetViewRect(view);
    SCROLLINFO first{};
    int pos1 = 0;
    if (!Probe(first, pos1))
        return out = view;
    return out = CScrollFigures(first.nMax, first.nPage, first.nPos, pos1, view).StyleDocumentRect();
}

RECT CWindowWithScrollStyleWrapper::GetStepStrip(RECT& out)
{
    out = RECT{};
    if (!m_target)
        return out;
    RECT view{};
    GetViewRect(view);
    SCROLLINFO first{};
    int pos1 = 0;
    if (!Probe(first, pos1))
        return out;
    return out = CScrollFigures(first.nMax, first.nPage, first.nPos, pos1, view).StyleStepStrip();
}

RECT CWindowWithScrollStyleWrapper::GetLastStrip(RECT& out)
{
    out = RECT{};
    if (!m_target)
        return out;
    RECT view{};
    GetViewRect(view);
    SCROLLINFO first{};
    int pos1 = 0;
    if (!Probe(first, pos1) || pos1 == first.nPos)
        return out;
    return out = CScrollFigures::LastStrip(view, first.nPage, first.nPos, pos1);
}

int CWindowWithScrollStyleWrapper::Detach()
{
    m_target = nullptr;
    return 1;
}
