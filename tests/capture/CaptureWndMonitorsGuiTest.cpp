// The capture-window base under Xorg with two monitors side by side: LEFT 1024x768 at the
// root's 0,0 and the primary RIGHT 1280x1024 at 1024,0. In Windows' coordinates LEFT lies at
// x -1024, and below it (768 to 1024) no monitor shows.
#include "capture/CaptureWnd.h"
#include "framework/ProgramOptions.h"

#include "tests/support/RectPrint.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
// Last: X11's macros would break the headers above.
#include "tests/support/PatternWindow.h"

namespace
{
constexpr int kWidth = 2304, kHeight = 1024;

// "HideCursor" as given ("0" by default: the cursor is drawn into the snapshot).
class HideCursorZero : public CProgramOptions
{
public:
    explicit HideCursorZero(const wchar_t* hide = L"0") : CProgramOptions(false), m_hide(hide) {}
    _variant_t GetProgramOption(LPCWSTR name, bool) override
    {
        return _variant_t(std::wstring(name) == L"HideCursor" ? m_hide : L"");
    }

private:
    const wchar_t* m_hide;
};

class SelectionWindow : public BKImageCaptureWnd
{
public:
    using BKImageCaptureWnd::BKImageCaptureWnd;
    RECT GetSelectionRect() override { return RECT{}; }
    int GetResult() override { return m_result; }
};

} // namespace

TEST(CaptureWndMonitors, SnapshotCoversBothMonitorsWithTheCursorDrawnOnce)
{
    snaptest::ForeignWindows foreign;
    ASSERT_NE(foreign.Connection(), nullptr) << "run under the X11 fixture";
    // At the root's 0,0: the virtual screen's top-left corner. The pointer sits on it, in
    // the left monitor.
    snaptest::PatternWindow pattern(foreign, 0, 0, 300, 200, "corner");
    Display* d = foreign.Connection();
    constexpr int kPointerX = 100, kPointerY = 60;
    XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, kPointerX, kPointerY);
    XSync(d, False);

    HideCursorZero options;
    SelectionWindow window(&options);
    EXPECT_EQ(window.GetVirtualScreen(), (RECT{-1024, 0, 1280, 1024}));
    ASSERT_EQ(window.GetMonitors().size(), 2u);
    std::vector<RECT> rects;
    for (const MonitorRecord& m : window.GetMonitors())
        rects.push_back(m.info.rcMonitor);
    EXPECT_TRUE(std::find(rects.begin(), rects.end(), RECT{-1024, 0, 0, 768}) != rects.end());
    EXPECT_TRUE(std::find(rects.begin(), rects.end(), RECT{0, 0, 1280, 1024}) != rects.end());

    ASSERT_TRUE(window.CaptureDesktop());
    const CxImage& snapshot = window.GetBackground();
    ASSERT_EQ(snapshot.GetWidth(), unsigned(kWidth));
    ASSERT_EQ(snapshot.GetHeight(), unsigned(kHeight));

    std::vector<uint32_t> want = snaptest::ServerImage(d, 0, 0, kWidth, kHeight);
    ASSERT_EQ(want.size(), size_t(kWidth) * kHeight);
    // What no monitor shows is white, whatever the server keeps there.
    for (int y = 768; y < kHeight; ++y)
        for (int x = 0; x < 1024; ++x)
            want[size_t(y) * kWidth + x] = 0xFFFFFF;
    const int left = kPointerX - snaptest::kCursorHotX, top = kPointerY - snaptest::kCursorHotY;
    for (int y = 0; y < snaptest::kCursorSize; ++y)
        for (int x = 0; x < snaptest::kCursorSize; ++x)
        {
            uint32_t& p = want[size_t(top + y) * kWidth + size_t(left + x)];
            p = snaptest::BlendOnce(snaptest::CursorArgb(x, y), p);
        }
    int wrong = 0;
    std::vector<uint32_t> got;
    got.reserve(want.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // 32 bits per pixel (blue, green, red, unused), rows bottom-up.
            const BYTE* p = snapshot.GetBits(DWORD(kHeight - 1 - y)) + x * 4;
            got.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            if (got.back() != want[size_t(y) * kWidth + x] && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.back() << ", expected "
                              << want[size_t(y) * kWidth + x];
        }
    EXPECT_EQ(wrong, 0);
    snaptest::SaveScreenshot("capture-window-two-monitors", got, kWidth, kHeight);

    // Client (0,0) is the virtual screen's top-left: the corner window is found there.
    ASSERT_TRUE(window.EnumTopLevelWindows(FALSE));
    const HWND found = window.GetWindowAtPoint(0, 0);
    ASSERT_TRUE(found);
    wchar_t title[32] = {};
    GetWindowTextW(found, title, 32);
    EXPECT_EQ(std::wstring(title), L"corner");
    EXPECT_EQ(window.GetWindowRectAtPoint(0, 0), (RECT{0, 0, 300, 200}));
    EXPECT_EQ(window.GetWindowRectAtPoint(10, 900), (RECT{0, 0, 0, 0}));
}

// LEFT made as tall as RIGHT for the time of the test: the monitors cover the whole virtual
// screen, which the snapshot then reads in one piece; it shows the server's pixels everywhere.
TEST(CaptureWndMonitors, MonitorsCoveringTheScreenGiveTheServersPixelsEverywhere)
{
    snaptest::ForeignWindows foreign;
    ASSERT_NE(foreign.Connection(), nullptr) << "run under the X11 fixture";
    const auto xrandr = [](const std::string& geometry)
    {
        // A monitor that holds an output is replaced by deleting it first.
        const std::string command = "output=$(xrandr --query | awk '/ connected/ {print $1; exit}') && "
                                    "xrandr --delmonitor LEFT >/dev/null 2>&1 && xrandr --setmonitor LEFT " +
                                    geometry + " \"$output\" >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    };
    struct Restore
    {
        std::function<bool(const std::string&)> xrandr;
        ~Restore() { xrandr("1024/271x768/203+0+0"); }
    } restore{xrandr};
    ASSERT_TRUE(xrandr("1024/271x1024/271+0+0"));
    snaptest::PatternWindow pattern(foreign, 900, 700, 300, 200, "across");
    Display* d = foreign.Connection();

    HideCursorZero options(L"1");
    std::optional<SelectionWindow> window;
    // The layer reads the new layout once the server's change event has come in.
    for (int i = 0; i < 200; ++i)
    {
        window.emplace(&options);
        if (window->GetMonitors().size() == 2 && window->GetMonitors()[0].info.rcMonitor.bottom == 1024 &&
            window->GetMonitors()[1].info.rcMonitor.bottom == 1024)
            break;
        usleep(10000);
    }
    ASSERT_EQ(window->GetVirtualScreen(), (RECT{-1024, 0, 1280, 1024}));
    ASSERT_TRUE(window->CaptureDesktop());
    const CxImage& snapshot = window->GetBackground();
    ASSERT_EQ(snapshot.GetWidth(), unsigned(kWidth));
    ASSERT_EQ(snapshot.GetHeight(), unsigned(kHeight));
    const std::vector<uint32_t> want = snaptest::ServerImage(d, 0, 0, kWidth, kHeight);
    ASSERT_EQ(want.size(), size_t(kWidth) * kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const BYTE* p = snapshot.GetBits(DWORD(kHeight - 1 - y)) + x * 4;
            const uint32_t got = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            if (got != want[size_t(y) * kWidth + x] && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << ", expected "
                              << want[size_t(y) * kWidth + x];
        }
    EXPECT_EQ(wrong, 0);
}
