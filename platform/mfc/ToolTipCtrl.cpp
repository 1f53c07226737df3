/*
 * Forwards tool texts to the desktop toolkit's window tips and keeps a list of them so they can be
 * changed or switched off later. Adding, updating and activating all end in Show, which works out
 * the text for one tool and passes it on. Create must come before AddTool, which otherwise returns
 * FALSE.
 */
#include "platform/mfc/ToolTipCtrl.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/gdi/Gdi.h"

CToolTipCtrl::~CToolTipCtrl()
{
    // Windows may have been destroyed before this object, so each handle is tested before its tip
    // is cleared.
    for (const Tool& tool : m_tools)
        if (IsWindow(tool.window))
        {
            if (!IsStripTool(tool) || !snap::SetFrameToolTip(tool.window, nullptr))
                snap::SetWindowToolTip(tool.window, nullptr);
        }
}

bool CToolTipCtrl::IsStripTool(const Tool& tool)
{
    // With a client area of 100 by 20, a rectangle from x 100 to 116 only touches the edge, so it
    // counts as the strip.
    RECT client{}, overlap{};
    return !IsRectEmpty(&tool.rect) && GetClientRect(tool.window, &client) &&
           !IntersectRect(&overlap, &tool.rect, &client);
}

BOOL CToolTipCtrl::Create(CWnd*, DWORD)
{
    m_created = true;
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCWSTR text, const RECT* rect, UINT_PTR id)
{
    if (!m_created || !window || !IsWindow(window->m_hWnd))
        return FALSE;
    Tool tool{window->m_hWnd, id, rect ? *rect : RECT{}, text ? text : L""};
    m_tools.push_back(tool);
    Show(m_tools.back());
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* window, UINT_PTR id)
{
    for (Tool& tool : m_tools)
        if (window && tool.window == window->m_hWnd && tool.id == id)
        {
            tool.text = text ? text : L"";
            Show(tool);
        }
}

void CToolTipCtrl::Activate(BOOL active)
{
    m_active = active != FALSE;
    for (const Tool& tool : m_tools)
        Show(tool);
}

std::wstring CToolTipCtrl::GetToolText(CWnd* window, UINT_PTR id) const
{
    for (const Tool& tool : m_tools)
        if (window && tool.window == window->m_hWnd && tool.id == id)
            return tool.text;
    return std::wstring();
}

void CToolTipCtrl::Show(const Tool& tool) const
{
    if (!IsWindow(tool.window))
        return;
    // A null text removes the tip, while the stored text stays for the next Activate.
    const LPCWSTR text = m_active && !tool.text.empty() ? tool.text.c_str() : nullptr;
    if (!IsStripTool(tool) || !snap::SetFrameToolTip(tool.window, text))
        snap::SetWindowToolTip(tool.window, text);
}
