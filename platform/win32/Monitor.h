// Monitors in Windows coordinates: the primary monitor's top-left is 0,0, a monitor left of
// it has negative x. Read from the X server of $DISPLAY (the layer's own connection).
// HMONITOR values stay valid until the monitor layout changes.
#pragma once

#include "platform/win32/WinTypes.h"

constexpr DWORD MONITORINFOF_PRIMARY = 0x00000001;
constexpr DWORD MONITOR_DEFAULTTONULL = 0x00000000;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 0x00000001;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 0x00000002;
constexpr int CCHDEVICENAME = 32;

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

// hdc and clip may be NULL (every monitor, virtual-screen coordinates).
BOOL EnumDisplayMonitors(HDC hdc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data);
// cbSize selects MONITORINFO or MONITORINFOEXW; szDevice is "\\.\DISPLAY<n>".
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
HMONITOR MonitorFromPoint(POINT pt, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
