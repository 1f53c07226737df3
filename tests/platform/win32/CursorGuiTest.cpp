// Runs under Xvfb with its framebuffer file (x11-fixture's xvfb-framebuffer): the file shows the
// software cursor where XGetImage would leave it out, so a hidden cursor can be told apart.
#include "platform/win32/display/Cursor.h"
#include "tests/support/RectPrint.h"
#include "tests/support/XwdFramebuffer.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
// After GoogleTest: X11's macros (None, Bool, Status) would break its templates.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
constexpr int kSize = 16;
constexpr int kHotX = 4, kHotY = 6;
constexpr int kPointerX = 150, kPointerY = 150;
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// What the cursor of the fixture window shows: red on the left half, blue on the right, and
// its bottom four rows transparent.
uint32_t ExpectedArgb(int x, int y)
{
    if (y >= 12)
        return 0;
    return 0xFF000000 | (x < 8 ? kRed : kBlue);
}

// Another client's window with a cursor of its own, and the pointer over it: the cursor the
// layer reads is that client's, not one of ours.
class CursorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr) << "run under the X11 fixture";
        const Window root = DefaultRootWindow(m_display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(m_display, DefaultScreen(m_display));
        m_window = XCreateWindow(m_display, root, 100, 100, 200, 200, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);

        unsigned char source[kSize * 2] = {}, mask[kSize * 2] = {};
        for (int y = 0; y < kSize; ++y)
        {
            source[y * 2] = 0xFF; // bits are least significant first: x 0..7
            if (y < 12)
                mask[y * 2] = mask[y * 2 + 1] = 0xFF;
        }
        const Pixmap sourceMap =
            XCreateBitmapFromData(m_display, root, reinterpret_cast<char*>(source), kSize, kSize);
        const Pixmap maskMap =
            XCreateBitmapFromData(m_display, root, reinterpret_cast<char*>(mask), kSize, kSize);
        XColor red{}, blue{};
        red.red = 0xFFFF;
        blue.blue = 0xFFFF;
        m_cursor = XCreatePixmapCursor(m_display, sourceMap, maskMap, &red, &blue, kHotX, kHotY);
        XFreePixmap(m_display, sourceMap);
        XFreePixmap(m_display, maskMap);
        XDefineCursor(m_display, m_window, m_cursor);
        XMapRaised(m_display, m_window);
        XWarpPointer(m_display, 0, root, 0, 0, 0, 0, kPointerX, kPointerY);
        XSync(m_display, False);
        // The server draws the software cursor on its next pass after the window appears.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    void TearDown() override
    {
        if (!m_display)
            return;
        XDestroyWindow(m_display, m_window);
        XFreeCursor(m_display, m_cursor);
        XCloseDisplay(m_display);
    }

    // The framebuffer's pixel at the cursor's own x, y.
    static uint32_t ScreenAtCursor(int x, int y)
    {
        const char* path = std::getenv("SNAP_TEST_FRAMEBUFFER");
        EXPECT_NE(path, nullptr) << "run under xvfb-framebuffer";
        if (!path)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const snaptest::XwdFramebuffer screen(path);
        EXPECT_TRUE(screen.Valid());
        return screen.Valid() ? screen.Pixel(kPointerX - kHotX + x, kPointerY - kHotY + y) : 0;
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    Cursor m_cursor = 0;
};
} // namespace

TEST_F(CursorFixture, ImageAndHotSpotAreThoseOfTheCursorOnScreen)
{
    snap::CursorImage image;
    ASSERT_TRUE(snap::GetCursorImage(&image));
    EXPECT_EQ(image.width, kSize);
    EXPECT_EQ(image.height, kSize);
    EXPECT_EQ(image.hotSpot, (POINT{kHotX, kHotY}));
    EXPECT_EQ(image.position, (POINT{kPointerX, kPointerY}));
    ASSERT_EQ(image.argb.size(), static_cast<size_t>(kSize * kSize));
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (image.argb[static_cast<size_t>(y * kSize + x)] != ExpectedArgb(x, y) && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << image.argb[y * kSize + x];
    EXPECT_EQ(wrong, 0);

    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at, (POINT{kPointerX, kPointerY}));
    EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST_F(CursorFixture, ShowCursorCountsAndHidesBelowZero)
{
    ASSERT_EQ(ScreenAtCursor(1, 1), kRed) << "the cursor is not in the framebuffer to begin with";
    EXPECT_EQ(ScreenAtCursor(10, 1), kBlue);
    EXPECT_EQ(ScreenAtCursor(1, 13), kWhite) << "the cursor's transparent rows show the window";

    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ScreenAtCursor(1, 1), kWhite);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ScreenAtCursor(1, 1), kWhite) << "shown again before the counter is back at 0";
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ScreenAtCursor(1, 1), kRed);

    // Above 0 the cursor stays as it is.
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(ScreenAtCursor(1, 1), kRed);
    EXPECT_EQ(ShowCursor(FALSE), 0);
    EXPECT_EQ(ScreenAtCursor(1, 1), kRed);
}
