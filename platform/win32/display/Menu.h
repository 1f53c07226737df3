// Popup menus in their Win32 shape. An HMENU is a key into the layer's table of menus (keys
// are never reused); a menu is a list of items, each a command (id and text), a separator or
// a popup holding a submenu. TrackPopupMenu shows a menu as a wxMenu at a point of the screen.
//
// - LoadMenuW: the program's menu resource (Resource.h); nullptr with its last error.
// - DestroyMenu destroys the menu and its submenus; RemoveMenu takes an item out, and a
//   popup's submenu stays alive (the caller owns it then).
// - Items are named by command id (MF_BYCOMMAND, searched through the submenus too) or by
//   position (MF_BYPOSITION).
// - CheckMenuRadioItem: finds the menu that holds an item of the range first..last, checks
//   the item check with a radio mark and unchecks the other items of the range there; FALSE
//   when no item of the range is there or check is not in it.
// - TrackPopupMenu: shows the menu at (x, y) on the screen and returns when it is closed.
//   With TPM_RETURNCMD the result is the command chosen (0 for none); without, TRUE, and the
//   command chosen is posted to owner as WM_COMMAND (id in the low word).
// Failures: FALSE (0, -1 or nullptr as the function's type says) with ERROR_INVALID_MENU_HANDLE
// for a handle that is not a live menu, ERROR_INVALID_PARAMETER for an item that is not there,
// ERROR_INVALID_WINDOW_HANDLE for an owner that is not a window, ERROR_NOT_READY without a wx
// application. GUI thread only.
#pragma once

#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/WinTypes.h"

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);
// The command id at position; -1 (as UINT) for a popup or a position that is not there.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The item's MF_ flags (MF_SEPARATOR, MF_POPUP, MF_CHECKED, MFT_RADIOCHECK ...); -1 (as UINT)
// when it is not there.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies at most size - 1 characters and a terminator; the length copied. With a null
// buffer, the text's length.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
// Replaces the item with a command (id newId) or, with MF_POPUP, a popup of menu newId;
// MF_SEPARATOR makes it a separator.
BOOL ModifyMenuW(HMENU menu, UINT item, UINT flags, UINT_PTR newId, LPCWSTR text);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR newId, LPCWSTR text);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
