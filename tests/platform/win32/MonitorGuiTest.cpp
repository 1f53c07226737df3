// Runs under Xorg with the dummy driver (tests/support/xorg-dummy) holding two monitors side by
// side: LEFT 1024x768 at root (0,256) and the primary RIGHT 1280x1024 at root (1024,0), as
// CMakeLists.txt sets them. Windows coordinates put RIGHT's top-left at 0,0.
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Monitor.h"
#include "platform/win32/display/ScreenPixels.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WindowList.h"
#include "tests/support/RectPrint.h"

#include <X11/Xatom.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/ForeignWindows.h"

#include <X11/Xutil.h>

namespace
{
struct Enumerated
{
    HMONITOR monitor;
    RECT rect;
};

BOOL Collect(HMONITOR monitor, HDC, LPRECT rect, LPARAM data)
{
    reinterpret_cast<std::vector<Enumerated>*>(data)->push_back({monitor, *rect});
    return TRUE;
}

std::vector<Enumerated> Monitors(LPCRECT clip = nullptr)
{
    std::vector<Enumerated> list;
    EXPECT_TRUE(EnumDisplayMonitors(nullptr, clip, Collect, reinterpret_cast<LPARAM>(&list)));
    return list;
}

const RECT kLeft{-1024, 256, 0, 1024};
const RECT kPrimary{0, 0, 1280, 1024};

class TwoMonitors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* monitors = std::getenv("SNAP_TEST_MONITORS");
        ASSERT_NE(monitors, nullptr) << "run under the Xorg dummy fixture";
        ASSERT_STREQ(monitors, "LEFT:1024x768+0+256 *RIGHT:1280x1024+1024+0");
    }
};
} // namespace

TEST_F(TwoMonitors, EnumerationGivesBothInWindowsCoordinates)
{
    const std::vector<Enumerated> list = Monitors();
    ASSERT_EQ(list.size(), 2u);
    std::vector<RECT> rects;
    for (const Enumerated& e : list)
    {
        EXPECT_NE(e.monitor, nullptr);
        MONITORINFOEXW info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetMonitorInfoW(e.monitor, &info));
        EXPECT_EQ(info.rcMonitor, e.rect);
        // openbox without panels: the work area is each whole monitor.
        EXPECT_EQ(info.rcWork, e.rect);
        EXPECT_EQ(info.dwFlags == MONITORINFOF_PRIMARY, e.rect == kPrimary);
        rects.push_back(e.rect);
    }
    EXPECT_TRUE((rects[0] == kLeft && rects[1] == kPrimary) || (rects[0] == kPrimary && rects[1] == kLeft))
        << rects[0] << " " << rects[1];

    MONITORINFOEXW first{}, second{};
    first.cbSize = second.cbSize = sizeof(MONITORINFOEXW);
    ASSERT_TRUE(GetMonitorInfoW(list[0].monitor, &first));
    ASSERT_TRUE(GetMonitorInfoW(list[1].monitor, &second));
    EXPECT_EQ(std::wstring(first.szDevice), L"\\\\.\\DISPLAY1");
    EXPECT_EQ(std::wstring(second.szDevice), L"\\\\.\\DISPLAY2");

    // The short MONITORINFO form; any other size is refused.
    MONITORINFO plain{};
    plain.cbSize = sizeof(plain);
    EXPECT_TRUE(GetMonitorInfoW(list[1].monitor, &plain));
    EXPECT_EQ(plain.rcMonitor, list[1].rect);
    MONITORINFO wrong{};
    wrong.cbSize = sizeof(wrong) + 1;
    EXPECT_FALSE(GetMonitorInfoW(list[1].monitor, &wrong));
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(0x7fffffff), &plain));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MONITOR_HANDLE);
}

TEST_F(TwoMonitors, ClipAndStopLimitTheEnumeration)
{
    const RECT leftOnly{-900, 300, -100, 400};
    const std::vector<Enumerated> clipped = Monitors(&leftOnly);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0].rect, leftOnly);

    const RECT across{-10, 0, 10, 300};
    const std::vector<Enumerated> both = Monitors(&across);
    ASSERT_EQ(both.size(), 2u);

    int calls = 0;
    EXPECT_FALSE(EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT, LPARAM data) -> BOOL
        {
            ++*reinterpret_cast<int*>(data);
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&calls)));
    EXPECT_EQ(calls, 1);
}

TEST_F(TwoMonitors, VirtualScreenSpansBothWithNegativeLeft)
{
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1024);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1280);
}

TEST_F(TwoMonitors, PointAndRectangleLookups)
{
    auto rectOf = [](HMONITOR monitor)
    {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        EXPECT_TRUE(GetMonitorInfoW(monitor, &info));
        return info.rcMonitor;
    };
    EXPECT_EQ(rectOf(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL)), kPrimary);
    EXPECT_EQ(rectOf(MonitorFromPoint(POINT{-1, 256}, MONITOR_DEFAULTTONULL)), kLeft);
    EXPECT_EQ(rectOf(MonitorFromPoint(POINT{-1024, 1023}, MONITOR_DEFAULTTONULL)), kLeft);
    // Above the lower left monitor is outside every monitor, though inside the virtual screen.
    EXPECT_EQ(MonitorFromPoint(POINT{-500, 100}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(rectOf(MonitorFromPoint(POINT{-500, 100}, MONITOR_DEFAULTTONEAREST)), kLeft);
    EXPECT_EQ(rectOf(MonitorFromPoint(POINT{-500, 100}, MONITOR_DEFAULTTOPRIMARY)), kPrimary);

    const RECT mostlyLeft{-300, 300, 100, 400};
    EXPECT_EQ(rectOf(MonitorFromRect(&mostlyLeft, MONITOR_DEFAULTTONULL)), kLeft);
    const RECT mostlyRight{-100, 300, 300, 400};
    EXPECT_EQ(rectOf(MonitorFromRect(&mostlyRight, MONITOR_DEFAULTTONULL)), kPrimary);
    const RECT outside{2000, 0, 2100, 100};
    EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(rectOf(MonitorFromRect(&outside, MONITOR_DEFAULTTONEAREST)), kPrimary);
}

TEST_F(TwoMonitors, WindowsAndThePointerOnTheLeftMonitorHaveNegativeCoordinates)
{
    snaptest::ForeignWindows x;
    ASSERT_NE(x.Connection(), nullptr);
    // Root (100,400): on LEFT, 924 pixels left of the primary's edge.
    x.Make(0, 100, 400, 200, 100, "On the left");
    HWND found = WindowFromPoint(POINT{-900, 420});
    ASSERT_NE(found, nullptr);
    wchar_t title[32] = {};
    GetWindowTextW(found, title, 32);
    EXPECT_EQ(std::wstring(title), L"On the left");
    RECT r{};
    ASSERT_TRUE(GetWindowRect(found, &r));
    EXPECT_EQ(r, (RECT{-924, 400, -724, 500}));

    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(found, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.rcMonitor, kLeft);

    XWarpPointer(x.Connection(), 0, DefaultRootWindow(x.Connection()), 0, 0, 0, 0, 50, 300);
    XSync(x.Connection(), False);
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at, (POINT{-974, 300}));
    snap::CursorImage cursor;
    ASSERT_TRUE(snap::GetCursorImage(&cursor));
    EXPECT_EQ(cursor.position, (POINT{-974, 300}));
}

namespace
{
// The monitors once their count is count, waiting up to two seconds for the server's change
// events to reach the layer; the last enumeration when it never is.
std::vector<Enumerated> MonitorsOnceThereAre(size_t count)
{
    std::vector<Enumerated> list = Monitors();
    for (int i = 0; i < 200 && list.size() != count; ++i)
    {
        usleep(10000);
        list = Monitors();
    }
    return list;
}

bool Xrandr(const std::string& arguments)
{
    return std::system(("xrandr " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}
} // namespace

TEST_F(TwoMonitors, KeptLayoutFollowsXrandrChanges)
{
    // Read once, so that the layout is kept before the server changes it.
    ASSERT_EQ(Monitors().size(), 2u);
    struct Restore
    {
        ~Restore() { Xrandr("--delmonitor TOP"); }
    } restore;
    // A third monitor over the top of the primary, at root (1100,10) 400x200.
    ASSERT_TRUE(Xrandr("--setmonitor TOP 400/106x200/53+1100+10 none"));
    std::vector<Enumerated> list = MonitorsOnceThereAre(3);
    ASSERT_EQ(list.size(), 3u);
    bool found = false;
    for (const Enumerated& e : list)
        found = found || e.rect == RECT{76, 10, 476, 210};
    EXPECT_TRUE(found);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 3);

    ASSERT_TRUE(Xrandr("--delmonitor TOP"));
    list = MonitorsOnceThereAre(2);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
}

namespace
{
// The desktop window's client rectangle once it is expected, waiting up to two seconds for the
// property change to reach the layer; the last one read when it never is.
RECT DesktopClientOnceItIs(const RECT& expected)
{
    RECT r{};
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_TRUE(GetClientRect(GetDesktopWindow(), &r));
        if (r == expected)
            break;
        usleep(10000);
    }
    return r;
}
} // namespace

TEST_F(TwoMonitors, DesktopClientAreaIsThePrimaryWorkAreaAndFollowsItsChanges)
{
    snaptest::ForeignWindows x;
    ASSERT_NE(x.Connection(), nullptr);
    Display* d = x.Connection();
    const Window root = DefaultRootWindow(d);
    const Atom workArea = XInternAtom(d, "_NET_WORKAREA", False);
    struct Restore
    {
        Display* d;
        Window root;
        Atom workArea;
        ~Restore()
        {
            XDeleteProperty(d, root, workArea);
            XSync(d, False);
        }
    } restore{d, root, workArea};
    XDeleteProperty(d, root, workArea);
    XSync(d, False);
    EXPECT_EQ(DesktopClientOnceItIs(RECT{0, 0, 1280, 1024}), (RECT{0, 0, 1280, 1024}));

    // A panel 30 pixels high along the top of the whole root window.
    const long area[4] = {0, 30, 2304, 994};
    XChangeProperty(d, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    XSync(d, False);
    EXPECT_EQ(DesktopClientOnceItIs(RECT{0, 0, 1280, 994}), (RECT{0, 0, 1280, 994}));
}

// Pixels painted across the left monitor's right edge land at the root's pixels that Windows'
// coordinates name, and the colours the screen took come back without the fourth byte.
TEST_F(TwoMonitors, PaintedPixelsLandWhereWindowsCoordinatesPutThem)
{
    snaptest::ForeignWindows x;
    ASSERT_NE(x.Connection(), nullptr);
    const RECT patch{-3, 300, 2, 302}; // root (1021, 300) to (1026, 302)
    std::vector<uint32_t> pixels(10);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xAB000000u | uint32_t(0x102030 + 0x050403 * i);
    std::vector<uint32_t> painted = pixels;
    ASSERT_TRUE(snap::PaintScreenPixels(patch, painted.data()));
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(painted[i], pixels[i] & 0xFFFFFFu) << i;
    XSync(x.Connection(), False);
    XImage* image =
        XGetImage(x.Connection(), DefaultRootWindow(x.Connection()), 1021, 300, 5, 2, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 2; ++y)
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(XGetPixel(image, col, y) & 0xFFFFFFu, painted[size_t(y * 5 + col)]) << col << "," << y;
    XDestroyImage(image);
    // A read gives no fourth byte, whatever the server kept there.
    std::vector<uint32_t> read(10, 0);
    ASSERT_TRUE(snap::ReadScreenPixels(patch, read.data()));
    EXPECT_EQ(read, painted);
}
