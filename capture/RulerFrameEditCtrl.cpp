/*
 * Turns key releases in a size field into changes of the capture frame: OnKeyUp ends the frame's
 * loop on Esc or Enter, switches field on Tab, and otherwise has ApplyValue work back from the
 * wanted inner size to a window size.
 */
#include "capture/RulerFrameEditCtrl.h"

#include "capture/RulerFrame.h"

#include "platform/win32/headless/Keyboard.h"

#include <cwchar>

BEGIN_MESSAGE_MAP(CRulerFrameEditCtrl, CEdit)
ON_MESSAGE(WM_KEYUP, &CRulerFrameEditCtrl::OnKeyUp)
END_MESSAGE_MAP()

void CRulerFrameEditCtrl::ApplyValue()
{
    if (!m_frame || !m_frame->m_hWnd)
        return;
    CString text;
    GetWindowText(text);
    const long n = std::wcstol(text.GetString(), nullptr, 10);
    RECT window{}, client{};
    m_frame->GetWindowRect(&window);
    m_frame->GetClientRect(&client);
    int width = window.right - window.left, height = window.bottom - window.top;
    // Window less client is the border, which is kept: a 276 wide window with a 260 wide client
    // and n = 300 becomes 16 + 300 + 60 = 376 wide.
    if (m_isWidth)
        width = (width - client.right) + static_cast<int>(n) + 2 * CRulerFrame::kStrip;
    else
        height = (height - client.bottom) + static_cast<int>(n) + 2 * CRulerFrame::kStrip;
    m_frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE);
}

LRESULT CRulerFrameEditCtrl::OnKeyUp(WPARAM key, LPARAM)
{
    // The frame may end (and go) below: the default handling comes first.
    const LRESULT result = Default();
    switch (key)
    {
    case VK_ESCAPE:
        if (m_frame)
            m_frame->OnEscape();
        break;
    case VK_TAB:
        if (m_frame)
            m_frame->FocusField(GetDlgCtrlID(m_hWnd) == CRulerFrame::kWidthFieldId ? FALSE : TRUE);
        break;
    case VK_RETURN:
        // Applied before OnEnter, so that the loop ends with the typed size in place.
        ApplyValue();
        if (m_frame)
            m_frame->OnEnter();
        break;
    default:
        ApplyValue();
    }
    return result;
}
