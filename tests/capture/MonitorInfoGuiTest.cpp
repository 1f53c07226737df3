/*
 * Checks the callback that gathers monitors into a vector passed through the LPARAM, on a desktop
 * of two: a primary at the origin and a second one to its left, with negative x. It is run through
 * EnumDisplayMonitors and also called directly.
 */
#include "capture/MonitorInfo.h"
#include "tests/support/RectPrint.h"

#include <gtest/gtest.h>
#include <string>

TEST(CollectMonitorInfo, KeepsEveryMonitorWithItsInformation)
{
    std::vector<MonitorRecord> monitors;
    ASSERT_TRUE(
        EnumDisplayMonitors(nullptr, nullptr, CollectMonitorInfo, reinterpret_cast<LPARAM>(&monitors)));
    ASSERT_EQ(monitors.size(), 2u);
    int primaries = 0;
    for (size_t i = 0; i < monitors.size(); ++i)
    {
        const MonitorRecord& m = monitors[i];
        EXPECT_EQ(m.info.cbSize, sizeof(MONITORINFOEXW));
        EXPECT_EQ(std::wstring(m.info.szDevice), L"\\\\.\\DISPLAY" + std::to_wstring(i + 1));
        if (m.info.dwFlags & MONITORINFOF_PRIMARY)
        {
            ++primaries;
            EXPECT_EQ(m.info.rcMonitor, (RECT{0, 0, 1280, 1024}));
        }
        else
            EXPECT_EQ(m.info.rcMonitor, (RECT{-1024, 0, 0, 768}));
        // The top left corner lies inside a monitor's rectangle, so looking up that point has to
        // lead back to the recorded handle.
        EXPECT_EQ(MonitorFromPoint(POINT{m.info.rcMonitor.left, m.info.rcMonitor.top}, MONITOR_DEFAULTTONULL),
                  m.monitor);
    }
    EXPECT_EQ(primaries, 1);
}

TEST(CollectMonitorInfo, NullDataChangesNothingAndAGoneMonitorIsKeptEmpty)
{
    // With no vector to fill, the callback still returns TRUE, as FALSE would stop the
    // enumeration.
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, CollectMonitorInfo, 0));
    std::vector<MonitorRecord> monitors;
    // The handle names no monitor, so its information can't be read; the record is still added,
    // with the size set and the rest zero.
    const HMONITOR gone = reinterpret_cast<HMONITOR>(0x7ffffff0);
    EXPECT_TRUE(CollectMonitorInfo(gone, nullptr, nullptr, reinterpret_cast<LPARAM>(&monitors)));
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].monitor, gone);
    EXPECT_EQ(monitors[0].info.cbSize, sizeof(MONITORINFOEXW));
    EXPECT_EQ(monitors[0].info.rcMonitor, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(monitors[0].info.szDevice[0], L'\0');
}
