// Edit frames on the fixture's Xvfb: a subclass of an edit that answers WM_NCCALCSIZE with a
// smaller client area gets a strip beside its text, paints it through WM_NCPAINT on the
// window DC (the server's pixels are checked), and hears the mouse there as non-client
// messages; xdotool clicks for real.
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/gdi/Gdi.h"

#include "tests/support/WxPump.h"
#include "tests/support/WxTestSuite.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
// Last: X11's macros (None, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using snaptest::Pump;
using snaptest::PumpUntil;

constexpr int kHostLeft = 60, kHostTop = 70, kHostWidth = 300, kHostHeight = 100;
constexpr int kEditX = 20, kEditY = 30, kEditWidth = 200, kEditHeight = 28;
constexpr COLORREF kStripColour = RGB(10, 200, 30);
constexpr uint32_t kStripPixel = 0x0AC81E; // the same as the server's 0x00RRGGBB

struct Heard
{
    UINT message;
    WPARAM wParam;
    POINT at;
};

// What the subclass answers and what it heard.
struct Strip
{
    WNDPROC previous = nullptr;
    int width = 30; // taken from the right of the client area; 0: none
    std::vector<RECT> calculated;
    int paints = 0;
    std::vector<Heard> heard;
} g_strip;

LRESULT StripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT at{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                   static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    switch (message)
    {
    case WM_NCCALCSIZE:
    {
        auto* sizes = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        g_strip.calculated.push_back(sizes->rgrc[0]);
        const LRESULT result = CallWindowProcW(g_strip.previous, window, message, wParam, lParam);
        sizes->rgrc[0].right -= g_strip.width;
        return result;
    }
    case WM_NCPAINT:
    {
        ++g_strip.paints;
        RECT whole{};
        GetWindowRect(window, &whole);
        const HDC dc = GetWindowDC(window);
        const HBRUSH brush = CreateSolidBrush(kStripColour);
        // Window coordinates: the strip is the right end of the whole rectangle.
        const RECT strip{whole.right - whole.left - g_strip.width, 0, whole.right - whole.left,
                         whole.bottom - whole.top};
        FillRect(dc, &strip, brush);
        DeleteObject(brush);
        ReleaseDC(window, dc);
        return 0;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        g_strip.heard.push_back(Heard{message, wParam, at});
        break;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        if (GetCapture() == window)
            g_strip.heard.push_back(Heard{message, wParam, at});
        break;
    default:
        break;
    }
    return CallWindowProcW(g_strip.previous, window, message, wParam, lParam);
}

// The root window's pixels from the server itself, as 0x00RRGGBB.
std::vector<uint32_t> ServerImage(const RECT& r)
{
    std::vector<uint32_t> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return out;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (XImage* image =
            XGetImage(d, DefaultRootWindow(d), r.left, r.top, unsigned(w), unsigned(h), AllPlanes, ZPixmap))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return out;
}

bool AllOf(const std::vector<uint32_t>& pixels, uint32_t colour)
{
    if (pixels.empty())
        return false;
    for (uint32_t p : pixels)
        if (p != colour)
            return false;
    return true;
}

void Xdotool(const std::string& arguments)
{
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class EditFrameGui : public snaptest::WxTestSuite
{
protected:
    void SetUp() override
    {
        g_strip = Strip{};
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"SnapEditFrameHost";
        RegisterClassExW(&wc);
        // Override-redirect: it stands where it is put, with no window manager.
        m_host = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"SnapEditFrameHost", L"host",
                                 WS_POPUP | WS_VISIBLE, kHostLeft, kHostTop, kHostWidth, kHostHeight, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_host);
        m_edit = CreateWindowExW(0, L"Edit", L"text", WS_CHILD | WS_VISIBLE | WS_BORDER, kEditX, kEditY,
                                 kEditWidth, kEditHeight, m_host, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_edit);
        Pump(300);
    }
    void TearDown() override
    {
        DestroyWindow(m_host);
        Pump(100);
    }

    void Subclass()
    {
        g_strip.previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StripProc)));
        ASSERT_TRUE(g_strip.previous);
    }

    static BOOL FrameChanged(HWND window)
    {
        return SetWindowPos(window, nullptr, 0, 0, 0, 0,
                            SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    RECT WindowRect() const
    {
        RECT r{};
        GetWindowRect(m_edit, &r);
        return r;
    }
    RECT ClientRect() const
    {
        RECT r{};
        GetClientRect(m_edit, &r);
        return r;
    }

    HWND m_host = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(EditFrameGui, TheClientAreaIsWhatTheSubclassAnswered)
{
    const RECT before = WindowRect();
    EXPECT_EQ(before.right - before.left, kEditWidth);
    // Without an answer of its own the client area is the whole window.
    ASSERT_TRUE(FrameChanged(m_edit));
    EXPECT_EQ(ClientRect().right, kEditWidth);

    Subclass();
    ASSERT_TRUE(FrameChanged(m_edit));
    ASSERT_EQ(g_strip.calculated.size(), 1u) << "SWP_FRAMECHANGED asks once";
    const RECT asked = g_strip.calculated[0];
    EXPECT_EQ(asked.left, kEditX) << "the window's rectangle in its parent";
    EXPECT_EQ(asked.top, kEditY);
    EXPECT_EQ(asked.right, kEditX + kEditWidth);
    EXPECT_EQ(asked.bottom, kEditY + kEditHeight);

    EXPECT_TRUE(PumpUntil([&] { return ClientRect().right == kEditWidth - 30; })) << ClientRect().right;
    EXPECT_EQ(ClientRect().bottom, kEditHeight);
    const RECT whole = WindowRect();
    EXPECT_EQ(whole.left, before.left) << "the window keeps its whole rectangle";
    EXPECT_EQ(whole.top, before.top);
    EXPECT_EQ(whole.right - whole.left, kEditWidth);
    EXPECT_EQ(whole.bottom - whole.top, kEditHeight);
    POINT origin{0, 0};
    ClientToScreen(m_edit, &origin);
    EXPECT_EQ(origin.x, whole.left) << "the text starts at the left end";
    EXPECT_EQ(origin.y, whole.top);

    // A new answer takes effect with the next recalculation, a new size brings one itself.
    g_strip.width = 50;
    ASSERT_TRUE(FrameChanged(m_edit));
    EXPECT_TRUE(PumpUntil([&] { return ClientRect().right == kEditWidth - 50; })) << ClientRect().right;
    ASSERT_TRUE(SetWindowPos(m_edit, nullptr, kEditX + 10, kEditY, kEditWidth + 40, kEditHeight,
                             SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(PumpUntil([&] { return ClientRect().right == kEditWidth + 40 - 50; })) << ClientRect().right;
    ASSERT_EQ(g_strip.calculated.size(), 3u);
    EXPECT_EQ(g_strip.calculated.back().left, kEditX + 10);
    EXPECT_EQ(g_strip.calculated.back().right, kEditX + 10 + kEditWidth + 40);
    EXPECT_EQ(WindowRect().left, before.left + 10);
    EXPECT_EQ(WindowRect().right - WindowRect().left, kEditWidth + 40);

    // Hidden and shown, strip and text go together.
    ShowWindow(m_edit, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(m_edit));
    ShowWindow(m_edit, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(m_edit));
}

TEST_F(EditFrameGui, TheStripIsPaintedAndItsClicksAreNonClient)
{
    Subclass();
    ASSERT_TRUE(FrameChanged(m_edit));
    const RECT whole = WindowRect();
    const RECT strip{whole.right - 30, whole.top, whole.right, whole.bottom};
    EXPECT_TRUE(PumpUntil([&] { return AllOf(ServerImage(strip), kStripPixel); }))
        << "the strip shows exactly what WM_NCPAINT drew";
    EXPECT_GT(g_strip.paints, 0);
    const std::vector<uint32_t> text =
        ServerImage(RECT{whole.left + 4, whole.top + 4, whole.right - 34, whole.bottom - 4});
    EXPECT_FALSE(AllOf(text, kStripPixel)) << "the text covers the rest";
    // Painted again on request, without a change of the frame.
    const int paints = g_strip.paints;
    RedrawWindow(m_edit, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntil([&] { return g_strip.paints > paints; }));

    // The default hit test: the text is the client area, the strip the border.
    const struct
    {
        POINT at;
        LRESULT hit;
    } hits[] = {{{whole.left + 5, whole.top + 5}, HTCLIENT}, {{whole.right - 31, whole.bottom - 1}, HTCLIENT},
                {{whole.right - 30, whole.top}, HTBORDER},   {{whole.right - 1, whole.bottom - 1}, HTBORDER},
                {{whole.right, whole.top + 5}, HTNOWHERE},   {{whole.left - 1, whole.top + 5}, HTNOWHERE}};
    for (const auto& c : hits)
        EXPECT_EQ(SendMessageW(m_edit, WM_NCHITTEST, 0,
                               MAKELPARAM(static_cast<WORD>(c.at.x), static_cast<WORD>(c.at.y))),
                  c.hit)
            << c.at.x << "," << c.at.y;

    // A click on the strip: non-client, with the hit code and screen coordinates.
    const POINT onStrip{whole.right - 15, whole.top + 10};
    Xdotool("mousemove " + std::to_string(onStrip.x) + " " + std::to_string(onStrip.y) + " click 1");
    ASSERT_TRUE(PumpUntil([&] { return g_strip.heard.size() >= 2; }));
    EXPECT_EQ(g_strip.heard[0].message, WM_NCLBUTTONDOWN);
    EXPECT_EQ(g_strip.heard[0].wParam, static_cast<WPARAM>(HTBORDER));
    EXPECT_EQ(g_strip.heard[0].at.x, onStrip.x);
    EXPECT_EQ(g_strip.heard[0].at.y, onStrip.y);
    EXPECT_EQ(g_strip.heard[1].message, WM_NCLBUTTONUP);

    // A click on the text: a client message in client coordinates.
    g_strip.heard.clear();
    Xdotool("mousemove " + std::to_string(whole.left + 12) + " " + std::to_string(whole.top + 9) +
            " click 1");
    ASSERT_TRUE(PumpUntil([&] { return g_strip.heard.size() >= 2; }));
    EXPECT_EQ(g_strip.heard[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(g_strip.heard[0].at.x, 12);
    EXPECT_EQ(g_strip.heard[0].at.y, 9);
    EXPECT_EQ(g_strip.heard[1].message, WM_LBUTTONUP);

    // While the edit holds the capture the strip's moves are client messages, beyond the
    // client area's right end.
    g_strip.heard.clear();
    Xdotool("mousemove " + std::to_string(onStrip.x) + " " + std::to_string(onStrip.y) + " mousedown 1");
    ASSERT_TRUE(PumpUntil([&] { return !g_strip.heard.empty(); }));
    ASSERT_EQ(g_strip.heard[0].message, WM_NCLBUTTONDOWN);
    SetCapture(m_edit);
    g_strip.heard.clear();
    Xdotool("mousemove " + std::to_string(onStrip.x + 2) + " " + std::to_string(onStrip.y + 1));
    ASSERT_TRUE(PumpUntil([&] { return !g_strip.heard.empty(); }));
    EXPECT_EQ(g_strip.heard[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(g_strip.heard[0].at.x, onStrip.x + 2 - whole.left);
    EXPECT_EQ(g_strip.heard[0].at.y, onStrip.y + 1 - whole.top);
    g_strip.heard.clear();
    Xdotool("mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return !g_strip.heard.empty(); }));
    EXPECT_EQ(g_strip.heard.back().message, WM_LBUTTONUP);
    ReleaseCapture();
    Xdotool("mousemove 1 1");
}
} // namespace
