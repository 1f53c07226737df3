/*
 * Builds a property sheet around one page and, when the sheet window comes up, rearranges its
 * standard buttons. The constructor loads the icon and adds the page, and OnInitSheet later works
 * on the finished window before handing over to the base class. The icon and the page stay owned
 * by the object, so it has to outlive the window.
 */
#include "framework/AdministrationTabControl.h"

#include "framework/LWApp.h"
#include "framework/SupportInfoDialog.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/display/Icon.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/headless/Resource.h"

namespace
{
// Converts the two corners separately, since ScreenToClient takes one point at a time;
// SetWindowPos needs a child's place in the parent's coordinates.
RECT ClientRectOf(HWND sheet, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(sheet, &corners[0]);
    ScreenToClient(sheet, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}
} // namespace

CAdministrationTabControl::CAdministrationTabControl(CWnd* parent, CLWApp* app, LPCWSTR caption,
                                                     int startPage)
    : CInternationalPropertySheetEx(caption, parent, static_cast<UINT>(startPage), 1,
                                    app ? app->GetTranslator() : snap::Translator())
{
    m_icon = static_cast<HICON>(
        LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(129), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    m_supportPage = new CSupportInfoDialog(parent, app);
    AddPage(m_supportPage, L"_support", 1);
}

CAdministrationTabControl::~CAdministrationTabControl()
{
    delete m_supportPage;
    // The load may have failed and left the handle null.
    if (m_icon)
        DestroyIcon(m_icon);
}

BOOL CAdministrationTabControl::OnInitSheet(HWND sheet)
{
    const RECT apply = ClientRectOf(sheet, GetDlgItem(sheet, ID_APPLY_NOW));
    for (int id : {IDHELP, ID_APPLY_NOW, IDOK})
        ShowWindow(GetDlgItem(sheet, id), SW_HIDE);
    const HWND close = GetDlgItem(sheet, IDCANCEL);
    SetWindowTextW(close, m_translate(L"Close"));
    const RECT place = ClientRectOf(sheet, close);
    // Right edges are aligned: with Apply ending at 400 and Close 75 wide, Close starts at 325.
    SetWindowPos(close, nullptr, apply.right - (place.right - place.left), place.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(close, nullptr, TRUE);
    SendMessageW(sheet, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageW(sheet, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    SetWindowTextW(sheet, m_translate(L"_tabdialogcaption"));
    return CInternationalPropertySheetEx::OnInitSheet(sheet);
}
