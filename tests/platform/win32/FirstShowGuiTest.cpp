// The first framed window of a process, under openbox: wx shows it only once the window
// manager has told it the frame's size, and the window is sized at its own size only. Alone
// in its binary: once a process knows the frame, its later windows are shown at once.
#include "platform/win32/ScrollBar.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/Window.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/WxPump.h"
#include "tests/support/WxTestSuite.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr int kLeastWidth = 300, kLeastHeight = 250;
std::vector<POINT> g_sizes;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        g_sizes.push_back(POINT{LOWORD(lParam), HIWORD(lParam)});
    if (message == WM_GETMINMAXINFO)
    {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{kLeastWidth, kLeastHeight};
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class FirstShowGui : public snaptest::WxTestSuite
{
};

// Made 2 x 1 by wx, the window had its bars laid out in a client of 0 x 0 (GTK's
// gtk_box_gadget_distribute assertions), was mapped that small, grown by the manager to its
// minimum and only then given its size: each of those a WM_SIZE before the first paint.
TEST_F(FirstShowGui, ShowsAWindowWithBarsAtItsOwnSizeOnly)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"FirstShowWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND window =
        CreateWindowExW(0, wc.lpszClassName, L"first show", WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, 0,
                        0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    for (const int bar : {SB_HORZ, SB_VERT})
    {
        SCROLLINFO info{sizeof(info), SIF_ALL, 0, 5000, 100, 0, 0};
        SetScrollInfo(window, bar, &info, TRUE);
        ShowScrollBar(window, bar, TRUE);
    }
    g_sizes.clear();
    ShowWindow(window, SW_SHOW);
    snaptest::Pump(1000);
    ASSERT_TRUE(IsWindowVisible(window));
    RECT client{};
    GetClientRect(window, &client);
    ASSERT_GT(client.right, kLeastWidth);
    ASSERT_GT(client.bottom, kLeastHeight);
    snaptest::SaveRootScreenshot("first-show");
    ASSERT_FALSE(g_sizes.empty());
    for (const POINT& size : g_sizes)
    {
        // Without its bars the client is a bar larger; any other size is a passing one.
        EXPECT_GE(size.x, client.right) << size.x << " x " << size.y;
        EXPECT_LE(size.x, client.right + GetSystemMetrics(SM_CXVSCROLL)) << size.x << " x " << size.y;
        EXPECT_GE(size.y, client.bottom) << size.x << " x " << size.y;
        EXPECT_LE(size.y, client.bottom + GetSystemMetrics(SM_CYHSCROLL)) << size.x << " x " << size.y;
    }
    DestroyWindow(window);
}
} // namespace
