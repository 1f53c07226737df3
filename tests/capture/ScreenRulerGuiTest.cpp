// The screen ruler on a real screen (Xvfb with openbox): it follows the pointer, keeps its
// minimum size, flips orientation with its toggle and hides with its close button; the
// context menu's commands show and hide each ruler.
#include "capture/ScreenRuler.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/ShellCommand.h"

#include "tests/support/StateWait.h"
#include "tests/support/WxTestSuite.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/headless/TextConv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace
{
using snap::test::Succeeds;

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Pumps until done() holds, at most ms; whether it held.
template <class Done> bool PumpUntil(Done done, int ms = snaptest::kStateWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
            return true;
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return done();
}

void Screenshot(const std::string& name)
{
    snaptest::SaveRootScreenshot(name);
}

std::wstring Text(const CWnd* window)
{
    CString text;
    window->GetWindowText(text);
    return text.str();
}

RECT WindowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// A click at the middle of a window, from outside the program.
void Click(HWND window)
{
    const RECT r = WindowRect(window);
    ASSERT_TRUE(Succeeds("xdotool mousemove " + std::to_string((r.left + r.right) / 2) + " " +
                         std::to_string((r.top + r.bottom) / 2) + " click 1"));
}

class ScreenRulerGuiTest : public snaptest::WxTestSuite
{
};
} // namespace

TEST_F(ScreenRulerGuiTest, FollowsThePointerAndFlipsWithItsToggle)
{
    CScreenRuler ruler;
    ASSERT_NE(ruler.GetHorizontal(), nullptr);
    CRuler& horizontal = *ruler.GetHorizontal();
    CRuler& vertical = *ruler.GetVertical();
    EXPECT_FALSE(ruler.IsVisible()) << "both are made hidden";

    ruler.Show(true);
    ASSERT_TRUE(PumpUntil([&] { return horizontal.IsWindowVisible() != FALSE; }));
    Pump(300);
    EXPECT_FALSE(vertical.IsWindowVisible());
    const RECT top = WindowRect(horizontal.m_hWnd);
    EXPECT_EQ(top.left, 0);
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(top.bottom, CRuler::kThickness);

    // The label and the marker follow the pointer, also below the ruler.
    for (const int x : {123, 400})
    {
        ASSERT_TRUE(Succeeds("xdotool mousemove " + std::to_string(x) + " 300"));
        const std::wstring expected = std::to_wstring(x) + L" px";
        EXPECT_TRUE(PumpUntil([&] { return Text(horizontal.GetPositionLabel()) == expected; }))
            << snap::Utf8FromWide(Text(horizontal.GetPositionLabel()));
        const RECT marker = WindowRect(horizontal.GetMarker());
        EXPECT_EQ(marker.left, x);
        EXPECT_EQ(marker.top, CRuler::kThickness - 10);
        EXPECT_TRUE(IsWindowVisible(horizontal.GetMarker()));
    }
    Screenshot("screen-ruler-horizontal");

    // The ruler keeps its thickness and its least length whatever size it is asked for.
    for (CRuler* one : {&horizontal, &vertical})
    {
        one->SetWindowPos(nullptr, 0, 0, 100, 20, SWP_NOMOVE | SWP_NOZORDER);
        Pump(200);
        RECT r = WindowRect(one->m_hWnd);
        EXPECT_EQ(one->IsHorizontal() ? r.right - r.left : r.bottom - r.top, CRuler::kMinimumLength);
        EXPECT_EQ(one->IsHorizontal() ? r.bottom - r.top : r.right - r.left, CRuler::kThickness);
        one->SetWindowPos(nullptr, 0, 0, 600, 600, SWP_NOMOVE | SWP_NOZORDER);
        Pump(200);
        r = WindowRect(one->m_hWnd);
        EXPECT_EQ(one->IsHorizontal() ? r.bottom - r.top : r.right - r.left, CRuler::kThickness);
    }

    // The toggle puts the vertical ruler at the same corner, and back.
    horizontal.SetWindowPos(nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(PumpUntil([&] { return WindowRect(horizontal.m_hWnd).left == 40; }));
    Pump(300);
    EXPECT_TRUE(horizontal.GetToggle()->IsPressed());
    Click(horizontal.GetToggle()->m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return vertical.IsWindowVisible() && !horizontal.IsWindowVisible(); }));
    Pump(200);
    EXPECT_EQ(WindowRect(vertical.m_hWnd).left, 40);
    EXPECT_EQ(WindowRect(vertical.m_hWnd).top, 60);
    EXPECT_EQ(WindowRect(vertical.m_hWnd).right - 40, CRuler::kThickness);
    EXPECT_FALSE(vertical.GetToggle()->IsPressed());
    EXPECT_TRUE(ruler.IsVerticalEnabled());
    EXPECT_FALSE(ruler.IsHorizontalEnabled());
    ASSERT_TRUE(Succeeds("xdotool mousemove 300 157"));
    EXPECT_TRUE(PumpUntil([&] { return Text(vertical.GetPositionLabel()) == L"97\n px"; }))
        << snap::Utf8FromWide(Text(vertical.GetPositionLabel()));
    Screenshot("screen-ruler-vertical");

    Click(vertical.GetToggle()->m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return horizontal.IsWindowVisible() && !vertical.IsWindowVisible(); }));
    Pump(200);
    EXPECT_EQ(WindowRect(horizontal.m_hWnd).left, 40);
    EXPECT_EQ(WindowRect(horizontal.m_hWnd).top, 60);
}

TEST_F(ScreenRulerGuiTest, CloseAndMenuCommandsShowAndHideTheRulers)
{
    CScreenRuler ruler;
    ASSERT_NE(ruler.GetHorizontal(), nullptr);
    CRuler& horizontal = *ruler.GetHorizontal();
    CRuler& vertical = *ruler.GetVertical();
    ruler.Show(true);
    ASSERT_TRUE(PumpUntil([&] { return horizontal.IsWindowVisible() != FALSE; }));
    Pump(300);

    // The close button hides what shows; the next show shows the same ruler again.
    const HWND close = GetDlgItem(horizontal.m_hWnd, CRuler::kCloseId);
    ASSERT_NE(close, nullptr);
    Click(close);
    ASSERT_TRUE(PumpUntil([&] { return !ruler.IsVisible(); }));
    ruler.Show(true);
    ASSERT_TRUE(PumpUntil([&] { return ruler.IsVisible(); }));
    EXPECT_TRUE(horizontal.IsWindowVisible());
    EXPECT_FALSE(vertical.IsWindowVisible());

    // "Show vertical ruler" with only the horizontal one enabled: both show.
    ruler.OnMenuCommand(CScreenRuler::kShowVertical);
    ASSERT_TRUE(PumpUntil([&] { return vertical.IsWindowVisible() != FALSE; }));
    EXPECT_TRUE(horizontal.IsWindowVisible());
    EXPECT_TRUE(ruler.IsVerticalEnabled());
    // "Show horizontal ruler" again takes it away; "Hide ruler" hides the rest.
    ruler.OnMenuCommand(CScreenRuler::kShowHorizontal);
    ASSERT_TRUE(PumpUntil([&] { return !horizontal.IsWindowVisible(); }));
    EXPECT_TRUE(vertical.IsWindowVisible());
    ruler.OnMenuCommand(CScreenRuler::kHide);
    ASSERT_TRUE(PumpUntil([&] { return !ruler.IsVisible(); }));
    // Nothing enabled: a show brings the horizontal ruler.
    ruler.SetEnabled(false, false);
    ruler.Show(true);
    ASSERT_TRUE(PumpUntil([&] { return horizontal.IsWindowVisible() != FALSE; }));
    EXPECT_TRUE(ruler.IsHorizontalEnabled());
}

TEST_F(ScreenRulerGuiTest, ScreenDpiIsTheServers)
{
    const SIZE dpi = GetScreenDpi();
    EXPECT_EQ(dpi.cx, 96);
    EXPECT_EQ(dpi.cy, 96);
}
