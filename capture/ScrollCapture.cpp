#include "capture/ScrollCapture.h"

#include "platform/win32/Dialog.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

int ScrollCapture::SetWindow(HWND window)
{
    m_window = window;
    return 0;
}

int ScrollCapture::ChooseWrapper()
{
    m_chosen = m_window && IsWindow(m_window) && (GetWindowLongPtrW(m_window, GWL_STYLE) & WS_VSCROLL);
    return m_chosen ? 1 : 0;
}

RECT ScrollCapture::GetScrollAreaRect() const
{
    RECT area{};
    POINT origin{};
    if (!m_chosen || !GetClientRect(m_window, &area) || !ClientToScreen(m_window, &origin))
        return RECT{};
    OffsetRect(&area, origin.x, origin.y);
    return area;
}

int ScrollCapture::Run(CxImage&)
{
    return 0;
}
