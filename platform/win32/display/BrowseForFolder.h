// The shell's folder browser in its Win32 shape, over the folder dialog of CommonDialog.h
// (its test seam answers here too).
//
// SHBrowseForFolderW runs the callback with BFFM_INITIALIZED before the dialog shows; the
// window it gets answers BFFM_SETSELECTIONW (wParam TRUE, lParam the path), whose folder is
// then the one the dialog starts in (a path of no folder is ignored). pidlRoot is not used.
// The answer is an item list that stands for the chosen folder (nullptr when cancelled):
// SHGetPathFromIDListW gives its path and ILFree frees it. pszDisplayName, when set, gets the
// folder's own name (at most MAX_PATH characters with the terminator). ulFlags: the dialog
// always returns file-system folders and lets the user type a name; BIF_ flags are kept for
// the callers that set them. GUI thread only.
#pragma once

#include "platform/win32/display/Window.h"

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;

struct BROWSEINFOW
{
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info);
// path holds MAX_PATH characters; FALSE (path empty) for a null list or a longer path.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);
void ILFree(LPITEMIDLIST list);
