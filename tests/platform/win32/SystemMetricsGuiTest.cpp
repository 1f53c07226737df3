#include "platform/win32/display/SystemMetrics.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// The fixture's Xvfb has one screen of SNAP_TEST_SCREEN ("WxH") and openbox without panels,
// so the primary monitor, the virtual screen and the work area are all that screen.
TEST(SystemMetrics, ScreenSizesAreThoseOfTheXServer)
{
    const char* screen = std::getenv("SNAP_TEST_SCREEN");
    ASSERT_NE(screen, nullptr) << "run under the X11 fixture";
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(screen, "%dx%d", &w, &h), 2);

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), h);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), w);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), h);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), w);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), h - GetSystemMetrics(SM_CYCAPTION));
}
