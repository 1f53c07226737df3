/*
 * Handles WM_PAINT itself when the colour differs from the button face and hands other messages to
 * CButton. The face colour is read again at each WM_PAINT, so a changed system colour counts from
 * the next paint.
 */
#include "framework/ColorDivider.h"

#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/gdi/Gdi.h"

bool CColorDivider::PaintsItsColor() const
{
    return m_color != GetSysColor(COLOR_BTNFACE);
}

BOOL CColorDivider::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_PAINT || !PaintsItsColor())
        return CButton::OnWndMsg(message, wParam, lParam, result);
    PAINTSTRUCT paint{};
    // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
    if (const HDC dc = BeginPaint(m_hWnd, &paint))
    {
        RECT client{};
        GetClientRect(&client);
        const HBRUSH brush = CreateSolidBrush(m_color);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(m_hWnd, &paint);
    }
    *result = 0;
    return TRUE;
}
