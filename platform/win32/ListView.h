// The report list view of the common controls ("SysListView32"), in its Win32 shape, over a
// wx list control made by the dialog stand-in (Dialog.h).
//
// Messages: LVM_INSERTCOLUMNW (format, width and heading), LVM_INSERTITEMW (text, item
// data and state of the first column; the index answered, -1 on failure),
// LVM_GETITEMCOUNT, LVM_GETITEMW / LVM_GETITEMTEXTW (text, item data, state),
// LVM_SETITEMSTATE (wParam the item, -1 for all), LVM_GETNEXTITEM (wParam the item after
// which to search, -1 from the start; LVNI_SELECTED), LVM_DELETEALLITEMS.
// The list tells its parent of every change of an item's selection, by the user or by a
// message, with WM_NOTIFY (wParam the id, lParam an NMLISTVIEW, code LVN_ITEMCHANGED,
// uChanged LVIF_STATE, the old and new LVIS_SELECTED bit). GUI thread only.
#pragma once

#include "platform/win32/Window.h"

constexpr wchar_t WC_LISTVIEWW[] = L"SysListView32";

struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

constexpr UINT LVS_REPORT = 0x0001;
constexpr UINT LVS_SINGLESEL = 0x0004;
constexpr UINT LVS_SHOWSELALWAYS = 0x0008;

constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr int LVCFMT_LEFT = 0;
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;

struct LVCOLUMNW
{
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
};

struct LVITEMW
{
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};

struct NMLISTVIEW
{
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
