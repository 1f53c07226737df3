// The monitor collector of the selection windows: an EnumDisplayMonitors callback that keeps
// every monitor with its information, in the system's enumeration order.
//   std::vector<MonitorRecord> monitors;
//   EnumDisplayMonitors(nullptr, nullptr, CollectMonitorInfo, reinterpret_cast<LPARAM>(&monitors));
// Rectangles are Windows coordinates (platform/win32/display/Monitor.h). GUI thread.
#pragma once

#include "platform/win32/display/Monitor.h"

#include <vector>

struct MonitorRecord
{
    HMONITOR monitor;
    MONITORINFOEXW info; // cbSize is sizeof(MONITORINFOEXW)
};

// data: a std::vector<MonitorRecord>*, appended to; a null data changes nothing. A monitor
// whose information cannot be read (it went away meanwhile) is kept with empty information
// but for cbSize. Always TRUE, so the enumeration goes on.
BOOL CollectMonitorInfo(HMONITOR monitor, HDC hdc, LPRECT monitorRect, LPARAM data);
