// The mouse cursor's shape and the mouse capture of the program's windows, in their Win32
// shape, over wxWidgets on X11.
//
// Cursors: LoadCursorW reads a cursor resource of the program (Resource.h, RT_GROUP_CURSOR)
// into a cursor handle, which is an icon of Gdi.h with the hot spot (GetIconInfo and DrawIcon
// take it); DestroyCursor frees it. SetCursor makes the cursor the one shown over every
// window of the layer's table made here, also over those made later, as an ARGB Xcursor
// image (straight alpha; X cursors cannot invert the screen as Windows' monochrome ones
// do); null shows the default arrow. The handle must stay alive while it is the current
// cursor. GetCursor gives the current one (null at first). The cursor over other
// programs' windows is theirs: Cursor.h reads whatever is shown.
//
// Capture: SetCapture grabs the pointer for the window (an X pointer grab through GTK), so
// that every mouse message goes to it, also outside it, until ReleaseCapture or until the
// grab is taken away (another client grabs, the window is hidden or destroyed); then the
// window gets WM_CAPTURECHANGED. Only windows of the table made here can capture (others:
// null, ERROR_INVALID_WINDOW_HANDLE).
//
// TrackMouseEvent with TME_LEAVE asks for one WM_MOUSELEAVE when the pointer next leaves the
// window (with TME_CANCEL: no longer); windows of the table made here only. GUI thread only.
#pragma once

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/WinTypes.h"

constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;

struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};

// From the program's resources (instance null or the program's module); nullptr with
// Resource.h's last errors, ERROR_INVALID_DATA for a damaged picture. With instance null,
// the system cursors IDC_ARROW and IDC_HAND are the desktop cursor theme's "default" and
// "pointer" pictures (ERROR_RESOURCE_NAME_NOT_FOUND without a theme that has them, or
// without a display); each call makes a new handle for DestroyCursor.
#define IDC_ARROW (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32512)))
#define IDC_HAND (reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(32649)))
// The system's busy cursor, for LoadCursorW with a null instance: the desktop's own busy
// shape, a shared handle that DestroyCursor leaves alone.
#define IDC_WAIT MAKEINTRESOURCEW(32514)
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyCursor(HCURSOR cursor);
// The previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// The window that held the capture before, or null.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
