#include "framework/MachineInfo.h"

#include "platform/win32/headless/TextConv.h"

#include <cstdlib>
#include <gtest/gtest.h>

// The fixture's Xvfb runs one screen of SNAP_TEST_SCREEN ("WxH") at depth 24.
TEST(MachineInfoGui, ScreenOfTheXServer)
{
    const char* screen = std::getenv("SNAP_TEST_SCREEN");
    ASSERT_NE(screen, nullptr) << "run under the X11 fixture";
    EXPECT_EQ(GetScreenResolutionText(), CString(snap::WideFromUtf8(screen)));
    EXPECT_EQ(GetScreenBitsPerPixel(), 32);
}
