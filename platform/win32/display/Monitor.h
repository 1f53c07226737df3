// Monitors in Windows coordinates: the primary monitor's top-left is 0,0, a monitor left of
// it has negative x. Read from the X server of $DISPLAY (the layer's own connection): its
// XRandR monitors in the server's order (the primary is XRandR's primary, else the first),
// or one monitor covering the root window where the server lists none. Each call reads the
// current layout, so a change made with xrandr is seen at once.
// HMONITOR values stay valid while their monitor exists; a handle of a monitor that went
// away fails with ERROR_INVALID_MONITOR_HANDLE. Without an X server every call fails
// (ERROR_NOT_READY, or nullptr for the MonitorFrom* calls). Any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"
#include "platform/win32/headless/detail/MonitorLayout.h"

constexpr DWORD MONITORINFOF_PRIMARY = 0x00000001;
constexpr int CCHDEVICENAME = 32;
constexpr DWORD ERROR_INVALID_MONITOR_HANDLE = 1461;

struct MONITORINFO
{
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
using LPMONITORINFO = MONITORINFO*;

struct MONITORINFOEXW : MONITORINFO
{
    WCHAR szDevice[CCHDEVICENAME];
};

using MONITORENUMPROC = BOOL (*)(HMONITOR monitor, HDC hdc, LPRECT monitorRect, LPARAM data);

// hdc must be NULL (a device context fails with ERROR_NOT_SUPPORTED); with clip, only the
// monitors that meet it are enumerated, each with its part inside clip. FALSE when the
// callback stops the enumeration by returning FALSE.
BOOL EnumDisplayMonitors(HDC hdc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data);
// cbSize selects MONITORINFO or MONITORINFOEXW (any other size: ERROR_INVALID_PARAMETER);
// szDevice is "\\.\DISPLAY<n>", n counting from 1 in enumeration order. rcWork is the
// monitor's part of the window manager's work area.
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
// The monitor holding the point (right and bottom edges excluded), or for a rectangle the one
// sharing the largest area with it (an empty rectangle: its top-left point); where none
// does, flags choose nullptr, the primary or the nearest monitor.
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
// From the window's rectangle (GetWindowRect); an invalid window gives nullptr, or the
// primary monitor unless flags is MONITOR_DEFAULTTONULL.
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
