/*
 * Makes a button control and lets derived classes step in at two points: PreCreateWindow may
 * change or refuse the creation values, and DrawItem paints an owner-drawn button when
 * OnChildNotify receives its WM_DRAWITEM.
 */
#include "platform/mfc/Button.h"

BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    CREATESTRUCTW create{nullptr,
                         nullptr,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                         SafeHwnd(parent),
                         rect.bottom - rect.top,
                         rect.right - rect.left,
                         rect.top,
                         rect.left,
                         static_cast<LONG>(style),
                         caption,
                         L"Button",
                         0};
    if (!PreCreateWindow(create))
        return FALSE;
    // Position, size, caption and style are read back from create, so changes made by
    // PreCreateWindow take effect. The class, parent and id come from the arguments and stay as
    // they were.
    const RECT placed{create.x, create.y, create.x + create.cx, create.y + create.cy};
    return CreateControlWindow(L"Button", create.lpszName, static_cast<DWORD>(create.style), placed, parent,
                               id);
}

BOOL CButton::PreCreateWindow(CREATESTRUCTW&)
{
    return TRUE;
}

void CButton::DrawItem(DRAWITEMSTRUCT*) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message != WM_DRAWITEM || !lParam)
        return CWnd::OnChildNotify(message, wParam, lParam, result);
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (result)
        *result = TRUE;
    return TRUE;
}
