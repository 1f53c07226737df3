/*
 * Checks how monitor rectangles in X root coordinates become a layout in Win32 screen coordinates,
 * and how points and rectangles are then looked up in it. The inputs are literal rectangles, so
 * each expected value can be worked out by hand. LeftOfPrimary builds the two-monitor layout that
 * most tests share, and IdOf turns a lookup result into a number to compare. The lookup cases rely
 * on the origin shift that the first test establishes.
 */
#include "platform/win32/headless/detail/MonitorLayout.h"

#include "platform/win32/display/Monitor.h"

#include "tests/support/RectPrint.h"

#include <gtest/gtest.h>

using snap::detail::MakeMonitorLayout;
using snap::detail::MonitorLayout;
using snap::detail::XMonitor;

namespace
{
// Differs from the monitor ids used below, so finding it in a result shows that the fallback
// monitor was made.
constexpr unsigned long kRoot = 0x2a;

// X root coordinates: a 1024x768 monitor at the left edge, the 1280x1024 primary right of it.
MonitorLayout LeftOfPrimary(const RECT* work = nullptr)
{
    // The primary is second in the list, so a layout that simply took the first monitor as primary
    // would fail.
    return MakeMonitorLayout({{11, RECT{0, 0, 1024, 768}, false}, {12, RECT{1024, 0, 2304, 1024}, true}},
                             RECT{0, 0, 2304, 1024}, kRoot, work);
}

unsigned long IdOf(const snap::detail::ScreenMonitor* m)
{
    return m ? m->id : 0;
}
} // namespace

TEST(MonitorLayout, PrimaryTopLeftIsTheOriginAndMonitorsLeftOfItAreNegative)
{
    const MonitorLayout layout = LeftOfPrimary();
    ASSERT_EQ(layout.monitors.size(), 2u);
    EXPECT_EQ(layout.origin.x, 1024);
    EXPECT_EQ(layout.origin.y, 0);
    EXPECT_EQ(layout.monitors[0].id, 11u);
    EXPECT_FALSE(layout.monitors[0].primary);
    EXPECT_EQ(layout.monitors[0].rect, (RECT{-1024, 0, 0, 768}));
    EXPECT_TRUE(layout.monitors[1].primary);
    EXPECT_EQ(layout.monitors[1].rect, (RECT{0, 0, 1280, 1024}));
    EXPECT_EQ(layout.Primary().id, 12u);
    EXPECT_EQ(layout.VirtualScreen(), (RECT{-1024, 0, 1280, 1024}));
}

TEST(MonitorLayout, WithoutAPrimaryFlagTheFirstMonitorIsPrimary)
{
    const MonitorLayout layout =
        MakeMonitorLayout({{5, RECT{0, 100, 800, 700}, false}, {6, RECT{800, 0, 1600, 600}, false}},
                          RECT{0, 0, 1600, 700}, kRoot, nullptr);
    EXPECT_TRUE(layout.monitors[0].primary);
    EXPECT_FALSE(layout.monitors[1].primary);
    // The origin is now (0, 100), the first monitor's corner, so the second's top goes from 0 to
    // -100 and its bottom from 600 to 500.
    EXPECT_EQ(layout.monitors[0].rect, (RECT{0, 0, 800, 600}));
    EXPECT_EQ(layout.monitors[1].rect, (RECT{800, -100, 1600, 500}));
    EXPECT_EQ(layout.VirtualScreen(), (RECT{0, -100, 1600, 600}));
}

TEST(MonitorLayout, NoUsableMonitorGivesOneCoveringTheRootWindow)
{
    // No monitors at all, one with id 0, and one whose left and right are both 5 and so has no
    // width.
    for (const std::vector<XMonitor>& reported :
         {std::vector<XMonitor>{}, std::vector<XMonitor>{{0, RECT{0, 0, 10, 10}, true}},
          std::vector<XMonitor>{{3, RECT{5, 5, 5, 90}, true}}})
    {
        const MonitorLayout layout = MakeMonitorLayout(reported, RECT{0, 0, 640, 480}, kRoot, nullptr);
        ASSERT_EQ(layout.monitors.size(), 1u);
        EXPECT_EQ(layout.monitors[0].id, kRoot);
        EXPECT_TRUE(layout.monitors[0].primary);
        EXPECT_EQ(layout.monitors[0].rect, (RECT{0, 0, 640, 480}));
        EXPECT_EQ(layout.monitors[0].work, (RECT{0, 0, 640, 480}));
    }
}

TEST(MonitorLayout, WorkAreaIsEachMonitorsPartOfIt)
{
    // A panel of 30 pixels along the top of the whole root window.
    const RECT work{0, 30, 2304, 1024};
    const MonitorLayout layout = LeftOfPrimary(&work);
    // The work area is cut to each monitor and moved by the origin: x 0 to 1024 becomes -1024 to
    // 0, and the top stays 30.
    EXPECT_EQ(layout.monitors[0].work, (RECT{-1024, 30, 0, 768}));
    EXPECT_EQ(layout.monitors[1].work, (RECT{0, 30, 1280, 1024}));

    // A work area that misses a monitor leaves that monitor whole.
    const RECT leftOnly{0, 0, 1024, 768};
    // This area ends at x 1024, just where the primary begins, so the two share no pixel.
    EXPECT_EQ(LeftOfPrimary(&leftOnly).monitors[1].work, (RECT{0, 0, 1280, 1024}));
}

TEST(MonitorLayout, PointLookups)
{
    const MonitorLayout layout = LeftOfPrimary();
    struct Case
    {
        POINT pt;
        DWORD flags;
        unsigned long expected;
    };
    // (-900, 2000) is about 1230 pixels straight below the left monitor, while the primary is 900
    // across and over 970 down. (-5, 780) is 5 pixels from the primary but about 12 below the left
    // monitor.
    const Case cases[] = {
        {{0, 0}, MONITOR_DEFAULTTONULL, 12},
        {{-1, 0}, MONITOR_DEFAULTTONULL, 11},
        {{-1024, 767}, MONITOR_DEFAULTTONULL, 11},
        {{1279, 1023}, MONITOR_DEFAULTTONULL, 12},
        // Right and bottom edges belong to no monitor.
        {{1280, 0}, MONITOR_DEFAULTTONULL, 0},
        {{-1024, 768}, MONITOR_DEFAULTTONULL, 0},
        {{-1025, 0}, MONITOR_DEFAULTTONULL, 0},
        // Below the short left monitor: nothing, the primary, or the nearest.
        {{-10, 900}, MONITOR_DEFAULTTONULL, 0},
        {{-10, 900}, MONITOR_DEFAULTTOPRIMARY, 12},
        {{-900, 2000}, MONITOR_DEFAULTTONEAREST, 11},
        {{-5, 780}, MONITOR_DEFAULTTONEAREST, 12},
        {{-5000, 10}, MONITOR_DEFAULTTONEAREST, 11},
        {{5000, 10}, MONITOR_DEFAULTTONEAREST, 12},
        {{5000, 10}, MONITOR_DEFAULTTOPRIMARY, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(layout.FromPoint(c.pt, c.flags)), c.expected)
            << "point " << c.pt.x << "," << c.pt.y << " flags " << c.flags;
}

TEST(MonitorLayout, RectangleLookups)
{
    const MonitorLayout layout = LeftOfPrimary();
    struct Case
    {
        RECT rect;
        DWORD flags;
        unsigned long expected;
    };
    // The larger overlap decides: the first case has 100 x 10 pixels on the left monitor and 50 x
    // 10 on the primary. {-20, 900, -1, 950} touches neither; it lies about 1 pixel from the
    // primary but 132 below the left monitor.
    const Case cases[] = {
        {{-100, 0, 50, 10}, MONITOR_DEFAULTTONULL, 11}, // more of it on the left monitor
        {{-50, 0, 100, 10}, MONITOR_DEFAULTTONULL, 12},
        {{-1024, 0, 1280, 1024}, MONITOR_DEFAULTTONULL, 12}, // the whole virtual screen
        {{-600, 800, -500, 900}, MONITOR_DEFAULTTONULL, 0},
        {{-600, 800, -500, 900}, MONITOR_DEFAULTTONEAREST, 11},
        {{-600, 800, -500, 900}, MONITOR_DEFAULTTOPRIMARY, 12},
        {{-20, 900, -1, 950}, MONITOR_DEFAULTTONEAREST, 12},
        // Empty rectangles are looked up by their top-left point.
        {{-5, 5, -5, 5}, MONITOR_DEFAULTTONULL, 11},
        {{3, 5, 1, 2}, MONITOR_DEFAULTTONULL, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdOf(layout.FromRect(c.rect, c.flags)), c.expected)
            << "rect " << c.rect << " flags " << c.flags;
}
