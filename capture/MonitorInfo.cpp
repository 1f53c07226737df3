#include "capture/MonitorInfo.h"

BOOL CollectMonitorInfo(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto* list = reinterpret_cast<std::vector<MonitorRecord>*>(data);
    if (!list)
        return TRUE;
    MonitorRecord record{};
    record.monitor = monitor;
    record.info.cbSize = sizeof(MONITORINFOEXW);
    // Appended also when the information cannot be read (the monitor went away meanwhile):
    // its rectangle stays empty, which the virtual screen's union and the snapshot pass over.
    GetMonitorInfoW(monitor, &record.info);
    list->push_back(record);
    return TRUE;
}
