// The capture-window base under Xorg with two monitors side by side: LEFT 1024x768 at the
// root's 0,0 and the primary RIGHT 1280x1024 at 1024,0. In Windows' coordinates LEFT lies at
// x -1024, and below it (768 to 1024) no monitor shows.
#include "capture/CaptureWnd.h"
#include "framework/ProgramOptions.h"

#include "tests/support/RectPrint.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
// Last: X11's macros would break the headers above.
#include "tests/support/PatternWindow.h"

namespace
{
constexpr int kWidth = 2304, kHeight = 1024;

class HideCursorZero : public CProgramOptions
{
public:
    HideCursorZero() : CProgramOptions(false) {}
    _variant_t GetProgramOption(LPCWSTR name, bool) override
    {
        return _variant_t(std::wstring(name) == L"HideCursor" ? L"0" : L"");
    }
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
