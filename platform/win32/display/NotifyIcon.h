// Shell_NotifyIconW over the XEmbed system-tray protocol (freedesktop.org System Tray 0.3),
// with an icon window of our own on the layer's X connection.
//
// NIM_ADD makes a window for the icon (window, id), asks the owner of the selection
// "_NET_SYSTEM_TRAY_S<screen>" to dock it (SYSTEM_TRAY_REQUEST_DOCK) and paints the icon
// there, at the size the tray gives it (from the icon resource's nearest size, Icon.h). The
// window asks for the tray's "_NET_SYSTEM_TRAY_ICON_SIZE", else 24 x 24, in its
// WM_NORMAL_HINTS (GtkSocket trays size a plug from them), and is made with the tray's
// "_NET_SYSTEM_TRAY_VISUAL" when that is an ARGB one. A square icon is the same in either
// tray orientation, so "_NET_SYSTEM_TRAY_ORIENTATION" is not read. FALSE when the icon exists already, when
// NIF_ICON or a live icon handle is missing (ERROR_INVALID_PARAMETER), or when no tray
// manager runs (ERROR_NOT_READY): the program runs on without an icon.
// NIM_MODIFY changes what the flags name (NIF_MESSAGE, NIF_ICON, NIF_TIP); FALSE for an icon
// that does not exist or whose tray has gone (a new tray manager, or none), as Windows
// answers after Explorer restarted. NIM_DELETE removes the icon; FALSE when it did not exist.
// The tip (at most 127 characters) is the icon window's title.
//
// Mouse input on the icon is posted to the window as its callback message, with the id as
// wParam and the mouse message as lParam: WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
// WM_RBUTTONUP, and WM_LBUTTONDBLCLK instead of WM_LBUTTONDOWN for a second press within the
// double-click time (Input.h) of the first.
// When a tray manager appears (its MANAGER message on the root window), every window that
// has asked for NIM_ADD since the start gets the registered message "TaskbarCreated",
// posted, as Windows sends it when Explorer starts.
// cbSize is not read: the structure holds the fields below only. GUI thread only; needs a wx
// application (its loop reads the events).
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;
// The size that callers of the version-3 structure give as cbSize.
constexpr DWORD NOTIFYICONDATAW_V3_SIZE = 936;

struct NOTIFYICONDATAW
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
