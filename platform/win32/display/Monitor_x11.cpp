/*
 * Answers the Win32 monitor queries from a layout read anew in each call, so nothing is cached
 * between calls. Handles are monitor ids in pointer form: they are made from a layout entry on the
 * way out and looked up by id in a later layout on the way in. A window query goes through the
 * window's rectangle to the rectangle query.
 */
#include "platform/win32/display/Monitor.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>

namespace
{
// Carries the id, not the entry's address, so the handle outlives the caller's local layout.
HMONITOR ToHandle(const snap::detail::ScreenMonitor* monitor)
{
    return monitor ? reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(monitor->id)) : nullptr;
}

unsigned long ToId(HMONITOR monitor)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(monitor));
}

bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Rectangles that don't meet give an inverted result, which IsEmpty catches: spans 0 to 1920 and
// 2000 to 2500 give left 2000, right 1920.
RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}
} // namespace

BOOL EnumDisplayMonitors(HDC hdc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data)
{
    if (!callback)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Device contexts other than the screen's are not looked at: every caller passes none.
    if (hdc)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    snap::detail::MonitorLayout layout;
    if (!snap::x11::ReadMonitorLayout(&layout))
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    for (const snap::detail::ScreenMonitor& m : layout.monitors)
    {
        // A copy, so clipping and a callback that writes to its rectangle leave the layout as
        // read.
        RECT r = m.rect;
        if (clip)
        {
            r = Intersect(r, *clip);
            if (IsEmpty(r))
                continue;
        }
        if (!callback(ToHandle(&m), nullptr, &r, data))
            return FALSE;
    }
    return TRUE;
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info)
{
    if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    snap::detail::MonitorLayout layout;
    if (!snap::x11::ReadMonitorLayout(&layout))
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    // A null handle would become id 0, so it is refused separately from an id that the layout
    // doesn't hold.
    const int index = layout.IndexOf(ToId(monitor));
    if (!monitor || index < 0)
    {
        SetLastError(ERROR_INVALID_MONITOR_HANDLE);
        return FALSE;
    }
    const snap::detail::ScreenMonitor& m = layout.monitors[static_cast<size_t>(index)];
    info->rcMonitor = m.rect;
    info->rcWork = m.work;
    info->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEXW))
    {
        // The index counts from 0 and the name from 1: the first monitor is DISPLAY1.
        const std::wstring device = L"\\\\.\\DISPLAY" + std::to_wstring(index + 1);
        // Valid only because cbSize has said that the caller's structure is the larger one.
        auto* ex = static_cast<MONITORINFOEXW*>(info);
        // Zero-filling first and copying at most 31 characters keeps the name terminated.
        std::wmemset(ex->szDevice, L'\0', CCHDEVICENAME);
        device.copy(ex->szDevice, CCHDEVICENAME - 1);
    }
    return TRUE;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    snap::detail::MonitorLayout layout;
    return snap::x11::ReadMonitorLayout(&layout) ? ToHandle(layout.FromPoint(pt, flags)) : nullptr;
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags)
{
    snap::detail::MonitorLayout layout;
    if (!rect || !snap::x11::ReadMonitorLayout(&layout))
        return nullptr;
    return ToHandle(layout.FromRect(*rect, flags));
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r{};
    if (!GetWindowRect(hwnd, &r))
    {
        snap::detail::MonitorLayout layout;
        if (flags == MONITOR_DEFAULTTONULL || !snap::x11::ReadMonitorLayout(&layout))
            return nullptr;
        return ToHandle(&layout.Primary());
    }
    return MonitorFromRect(&r, flags);
}
