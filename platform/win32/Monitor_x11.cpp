/*
 * Every lookup and the enumeration give out one fixed handle, and GetMonitorInfoW accepts just
 * that one. The rectangle is computed anew from the system metrics at each call, so nothing is
 * kept between calls.
 */
#include "platform/win32/Monitor.h"

#include "platform/win32/SystemMetrics.h"

#include <cwchar>

// One monitor covering the primary screen until the monitor list is read from XRandR.
namespace
{
// A tag that is compared and never dereferenced; nonzero, so that it differs from a null HMONITOR.
HMONITOR const kPrimary = reinterpret_cast<HMONITOR>(1);

RECT PrimaryRect()
{
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
} // namespace

BOOL EnumDisplayMonitors(HDC, LPCRECT, MONITORENUMPROC callback, LPARAM data)
{
    if (!callback)
        return FALSE;
    RECT r = PrimaryRect();
    callback(kPrimary, nullptr, &r, data);
    return TRUE;
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    if (monitor != kPrimary || !info ||
        (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW)))
        return FALSE;
    info->rcMonitor = PrimaryRect();
    info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    // The downcast rests on cbSize: szDevice is written only when the caller declared the larger
    // struct.
    if (info->cbSize == sizeof(MONITORINFOEXW))
        std::wcsncpy(static_cast<MONITORINFOEXW*>(info)->szDevice, L"\\\\.\\DISPLAY1", CCHDEVICENAME);
    return TRUE;
}

HMONITOR MonitorFromPoint(POINT, DWORD)
{
    return kPrimary;
}

HMONITOR MonitorFromRect(LPCRECT, DWORD)
{
    return kPrimary;
}

HMONITOR MonitorFromWindow(HWND, DWORD)
{
    return kPrimary;
}
