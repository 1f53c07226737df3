// Property sheets in their Win32 shape: PropertySheetW runs a modal sheet whose pages are
// dialog templates in memory (PSP_DLGINDIRECT), over the dialog stand-in (Dialog.h).
//
// The sheet is a dialog of the layer with a notebook (one tab per page, titled with the
// page's pszTitle under PSP_USETITLE, else its template's caption) above a row of real push
// buttons: OK (IDOK, the default), Cancel (IDCANCEL), Apply (ID_APPLY_NOW, disabled until a
// page asks for it) and Help (IDHELP), placed by hand where Windows places them: the shown
// ones side by side, right-aligned under the notebook; Help is shown only with PSH_HASHELP
// and Apply not with PSH_NOAPPLYNOW (hidden buttons are still there, by their ids). Each
// page is its template made as a child dialog inside its tab, with the page's dialog
// procedure; it gets WM_INITDIALOG with its PROPSHEETPAGEW (the sheet's copy) as lParam.
// Every page is made when the sheet opens, and the notebook is sized to the largest one.
// The caption is pszCaption, with PSH_PROPTITLE followed by " Properties"; PSH_USEHICON
// gives the sheet hIcon (WM_SETICON). nStartPage picks the page shown first.
//
// Callbacks: a page with PSP_USECALLBACK gets PSPCB_CREATE before it is made (0 leaves the
// page out); with PSH_USECALLBACK the sheet's callback gets PSCB_INITIALIZED once the sheet
// and its pages are made, before it shows, and PSCB_BUTTONPRESSED with the PSBTN_ of a
// button whose press took effect.
//
// Buttons, as WM_NOTIFY (a PSHNOTIFY from the sheet) to the pages, each answered through the
// page's DWLP_MSGRESULT: OK sends PSN_KILLACTIVE to the shown page and PSN_APPLY to every
// page (any non-zero answer keeps the sheet open), then closes it with 1; Apply does the
// same without closing; Help sends PSN_HELP to the shown page. Cancel, Esc and the close box
// send PSN_QUERYCANCEL to the shown page (non-zero keeps the sheet open), then PSN_RESET to
// every page, and close it with 0. A WM_COMMAND IDOK while the OK button is hidden (Return
// in a sheet whose OK a caller hid) is ignored. The pages' windows are destroyed before the
// sheet's, however it ends.
//
// PropertySheetW returns 1 (closed with OK), 0 (cancelled) or -1 with the last error:
// ERROR_NOT_SUPPORTED for modeless sheets, page handles instead of PSH_PROPSHEETPAGE records
// or pages from resources, ERROR_INVALID_PARAMETER for a header that is missing or too
// small, ERROR_NOT_READY without a wx application. dwSize is the size of these structures
// here (at least that is required). GUI thread only.
#pragma once

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/NotifyHeader.h"

constexpr int IDHELP = 9;
constexpr int ID_APPLY_NOW = 0x3021;

struct PSHNOTIFY
{
    NMHDR hdr;
    LPARAM lParam;
};

constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_HELP = PSN_FIRST - 5;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_USEHICON = 0x00000002;
constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_USECALLBACK = 0x00000100;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_MODELESS = 0x00000400;

constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_USECALLBACK = 0x00000080;

constexpr UINT PSCB_INITIALIZED = 1;
constexpr UINT PSCB_BUTTONPRESSED = 3;
constexpr UINT PSPCB_CREATE = 2;

constexpr LPARAM PSBTN_OK = 3;
constexpr LPARAM PSBTN_APPLYNOW = 4;
constexpr LPARAM PSBTN_CANCEL = 5;
constexpr LPARAM PSBTN_HELP = 6;

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);
using PFNPROPSHEETCALLBACK = int (*)(HWND sheet, UINT message, LPARAM lParam);

struct PROPSHEETPAGEW
{
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    // PSP_DLGINDIRECT: the template in memory (the caller keeps it while the sheet runs).
    const void* pResource;
    HICON hIcon;
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent; // not used
};

struct PROPSHEETHEADERW
{
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon;
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    // PSH_PROPSHEETPAGE: nPages records, copied when the sheet opens.
    const PROPSHEETPAGEW* ppsp;
    PFNPROPSHEETCALLBACK pfnCallback;
};

INT_PTR PropertySheetW(const PROPSHEETHEADERW* header);
