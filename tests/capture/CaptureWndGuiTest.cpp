// The capture-window base under Xvfb with openbox: the snapshot of the desktop against the X
// server's own image, the cursor drawn into it, the window list over a window tree of another
// client, the ways a selection window is cancelled, and the rubber band driven by xdotool.
#include "capture/CaptureRectangle.h"
#include "capture/CaptureWnd.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Keyboard.h"
#include "tests/support/RectPrint.h"
#include "tests/support/StateWait.h"
#include "tests/support/WxTestSuite.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>
// Last: X11's macros would break the headers above.
#include "tests/support/PatternWindow.h"

namespace
{
constexpr int kPatternX = 100, kPatternY = 80, kPatternW = 240, kPatternH = 160;
constexpr int kPointerX = 150, kPointerY = 120;

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Options whose only program option is "HideCursor" (absent when empty).
class CursorOptions : public CProgramOptions
{
public:
    explicit CursorOptions(std::optional<std::wstring> hideCursor)
        : CProgramOptions(false), m_hideCursor(std::move(hideCursor))
    {
    }
    _variant_t GetProgramOption(LPCWSTR name, bool) override
    {
        if (m_hideCursor && std::wstring(name) == L"HideCursor")
            return _variant_t(m_hideCursor->c_str());
        return _variant_t(L"");
    }

private:
    std::optional<std::wstring> m_hideCursor;
};

// The engine's way with a selection window, with nothing selected.
class SelectionWindow : public BKImageCaptureWnd
{
public:
    using BKImageCaptureWnd::BKImageCaptureWnd;
    RECT GetSelectionRect() override { return RECT{}; }
    int GetResult() override { return m_result; }
};

// The snapshot's pixel at x, y counted from the top, as 0xRRGGBB.
uint32_t SnapshotPixel(const CxImage& image, int x, int y)
{
    const RGBQUAD q = image.GetPixelColor(x, long(image.GetHeight()) - 1 - y, false);
    return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

// Top row first; the snapshot is 32 bits per pixel (blue, green, red, unused), bottom-up.
std::vector<uint32_t> SnapshotPixels(const CxImage& image)
{
    std::vector<uint32_t> out;
    const int w = int(image.GetWidth()), h = int(image.GetHeight());
    out.reserve(size_t(w) * h);
    for (int y = 0; y < h; ++y)
    {
        const BYTE* row = image.GetBits(DWORD(h - 1 - y));
        for (int x = 0; x < w; ++x)
            out.push_back(uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 1]) << 8 | row[x * 4]);
    }
    return out;
}

// Where the two differ, at most a few places, for the failure message.
std::string Differences(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width)
{
    std::string text;
    int shown = 0;
    for (size_t i = 0; i < got.size() && i < want.size() && shown < 5; ++i)
        if (got[i] != want[i])
        {
            char line[96];
            std::snprintf(line, sizeof line, " (%d,%d): %06x, server %06x", int(i % width), int(i / width),
                          got[i], want[i]);
            text += line;
            ++shown;
        }
    return text;
}

class CaptureWndGui : public snaptest::WxTestSuite
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_foreign.Connection(), nullptr) << "run under the X11 fixture";
        m_pattern = std::make_unique<snaptest::PatternWindow>(m_foreign, kPatternX, kPatternY, kPatternW,
                                                              kPatternH, "pattern");
        Display* d = m_foreign.Connection();
        XWarpPointer(d, 0, DefaultRootWindow(d), 0, 0, 0, 0, kPointerX, kPointerY);
        XSync(d, False);
        Pump(200);
    }
    void TearDown() override
    {
        m_pattern.reset();
        Pump(50);
    }

    std::vector<uint32_t> Server()
    {
        RECT screen = BKImageCaptureWnd::GetVirtualScreenRect();
        return snaptest::ServerImage(m_foreign.Connection(), 0, 0, screen.right - screen.left,
                                     screen.bottom - screen.top);
    }

    // Runs the window's modal loop; act runs once the window is up.
    int RunWith(SelectionWindow& window, std::function<void()> act)
    {
        EXPECT_TRUE(window.CreateOverScreen());
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { act(); });
        timer.StartOnce(400);
        // A selection that nothing ends fails the test rather than hanging it.
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { window.EndModalLoop(99); });
        guard.StartOnce(3 * snaptest::kStateWaitMs);
        const int result = window.RunModalLoop();
        window.DestroyWindow();
        Pump(50);
        return result;
    }

    snaptest::ForeignWindows m_foreign;
    std::unique_ptr<snaptest::PatternWindow> m_pattern;
};
} // namespace

TEST_F(CaptureWndGui, VirtualScreenAndMonitorsAreTheServers)
{
    SelectionWindow window;
    EXPECT_EQ(window.GetVirtualScreen(), (RECT{0, 0, 1280, 1024}));
    ASSERT_EQ(window.GetMonitors().size(), 1u);
    EXPECT_EQ(window.GetMonitors()[0].info.rcMonitor, (RECT{0, 0, 1280, 1024}));
    EXPECT_EQ(window.GetResult(), 7);
    EXPECT_FALSE(window.GetBackground().IsValid());
}

// Without "HideCursor" exactly "0" the snapshot is the server's image pixel for pixel, the
// pattern window and the rest of the screen alike, over shared memory and over XGetImage.
TEST_F(CaptureWndGui, SnapshotEqualsTheServersImageWithoutTheCursor)
{
    const std::optional<std::wstring> values[] = {std::nullopt, L"1", L"", L"false", L"00"};
    for (const bool shared : {true, false})
        for (const auto& value : values)
        {
            // The screen read's two ways matter for the pixels, not for the option.
            if (!shared && value)
                continue;
            SCOPED_TRACE(value ? "HideCursor \"" + std::string(value->begin(), value->end()) + "\""
                               : std::string("HideCursor absent"));
            SCOPED_TRACE(shared ? "shared memory" : "XGetImage");
            snap::UseScreenSharedMemory(shared);
            CursorOptions options(value);
            SelectionWindow window(&options);
            ASSERT_TRUE(window.CaptureDesktop());
            const CxImage& snapshot = window.GetBackground();
            ASSERT_EQ(snapshot.GetWidth(), 1280u);
            ASSERT_EQ(snapshot.GetHeight(), 1024u);
            EXPECT_EQ(snapshot.GetBpp(), 32u);
            EXPECT_EQ(snapshot.GetXDPI(), 96);
            const std::vector<uint32_t> got = SnapshotPixels(snapshot), want = Server();
            EXPECT_TRUE(got == want) << Differences(got, want, 1280);
            EXPECT_EQ(SnapshotPixel(snapshot, kPatternX + 3, kPatternY + 2), snaptest::PatternPixel(3, 2));
        }
    snap::UseScreenSharedMemory(true);
}

// "0": the cursor over the pattern window (that client's, not ours) is blended in once with
// its hot spot at the pointer; everything else is the server's image.
TEST_F(CaptureWndGui, CursorIsDrawnOnceAtItsHotSpotWhenHideCursorIsZero)
{
    CursorOptions options(L"0");
    SelectionWindow window(&options);
    ASSERT_TRUE(window.CaptureDesktop());
    const CxImage& snapshot = window.GetBackground();
    std::vector<uint32_t> want = Server();
    const int left = kPointerX - snaptest::kCursorHotX, top = kPointerY - snaptest::kCursorHotY;
    for (int y = 0; y < snaptest::kCursorSize; ++y)
        for (int x = 0; x < snaptest::kCursorSize; ++x)
        {
            uint32_t& p = want[size_t(top + y) * 1280 + size_t(left + x)];
            p = snaptest::BlendOnce(snaptest::CursorArgb(x, y), p);
        }
    const std::vector<uint32_t> got = SnapshotPixels(snapshot);
    EXPECT_TRUE(got == want) << Differences(got, want, 1280);
    // The shadow's pixel: once blended it is half the pattern, twice a quarter.
    const uint32_t under = snaptest::PatternPixel(left - kPatternX + 2, top - kPatternY + 12);
    EXPECT_EQ(SnapshotPixel(snapshot, left + 2, top + 12), snaptest::BlendOnce(0x80000000, under));
    EXPECT_EQ(SnapshotPixel(snapshot, left, top), 0xFF0000u);
    snaptest::SaveScreenshot("capture-window-snapshot-with-cursor", got, 1280, 1024);
}

// The window paints its snapshot, not the live screen: a window that went away after the
// snapshot is still there while the selection window shows.
TEST_F(CaptureWndGui, WindowPaintsTheFrozenSnapshot)
{
    CursorOptions options(L"1");
    SelectionWindow window(&options);
    ASSERT_TRUE(window.CaptureDesktop());
    const std::vector<uint32_t> frozen = SnapshotPixels(window.GetBackground());
    m_pattern.reset();
    Pump(100);
    std::vector<uint32_t> shown;
    const int result = RunWith(window,
                               [&]
                               {
                                   Pump(300);
                                   shown = Server();
                                   window.EndModalLoop(5);
                               });
    EXPECT_EQ(result, 5);
    EXPECT_TRUE(shown == frozen) << Differences(shown, frozen, 1280);
    snaptest::SaveScreenshot("capture-window-over-frozen-desktop", shown, 1280, 1024);
}

// Esc (the window's hot key, or its key release where there is no hot key), IDCANCEL and
// the loss of the keyboard focus end the selection; only a cancel sets the result to 2.
TEST_F(CaptureWndGui, EscIdCancelAndFocusLossCancel)
{
    Display* d = m_foreign.Connection();
    struct Case
    {
        const char* name;
        std::function<void(SelectionWindow&)> act;
        int loopResult;
        int result;
    };
    const Case cases[] = {
        {"Esc as the hot key", [](SelectionWindow&) { std::system("xdotool key Escape"); }, 2, 7},
        // As when another program holds Esc: the key itself reaches the focused window.
        {"Esc released in the window without the hot key",
         [](SelectionWindow& w)
         {
             UnregisterHotKey(w.m_hWnd, kCaptureEscapeHotKey);
             std::system("xdotool key Escape");
         },
         2, 2},
        {"IDCANCEL", [](SelectionWindow& w) { w.PostMessage(WM_COMMAND, IDCANCEL, 0); }, 2, 2},
        {"another window activated",
         [this, d](SelectionWindow&)
         {
             const Window other = m_foreign.Make(0, 600, 600, 80, 60, "other", true, true);
             m_foreign.WaitManaged(other);
             XSetInputFocus(d, other, RevertToParent, CurrentTime);
             XSync(d, False);
         },
         2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CursorOptions options(L"1");
        SelectionWindow window(&options);
        ASSERT_TRUE(window.CaptureDesktop());
        EXPECT_EQ(RunWith(window, [&] { c.act(window); }), c.loopResult);
        EXPECT_EQ(window.GetResult(), c.result);
    }
    // The hot key went with the window: Esc is free for the next one.
    const HWND probe = CreateWindowExW(0, AfxRegisterWndClass(0), L"probe", WS_POPUP, 0, 0, 10, 10, nullptr,
                                       nullptr, nullptr, nullptr);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(RegisterHotKey(probe, kCaptureEscapeHotKey, 0, VK_ESCAPE));
    UnregisterHotKey(probe, kCaptureEscapeHotKey);
    DestroyWindow(probe);
}

// A tree of another client's windows: each top-level window after its descendants, clipped by
// every ancestor and the screen; lookups find the innermost window.
TEST_F(CaptureWndGui, WindowListOrderAndClippingOverAWindowTree)
{
    m_pattern.reset();
    // outer at 300,300 200x150; inner inside it at 20,20 100x50; deep inside inner at 80,10,
    // 60x30, so partly outside inner; over it all, above in the stacking order; away wholly
    // outside the screen.
    const Window outer = m_foreign.Make(0, 300, 300, 200, 150, "outer");
    const Window inner = m_foreign.Make(outer, 20, 20, 100, 50, "inner");
    m_foreign.Make(inner, 80, 10, 60, 30, "deep");
    m_foreign.Make(0, 450, 400, 100, 100, "over");
    m_foreign.Make(0, 3000, 3000, 50, 50, "away");
    Pump(100);

    SelectionWindow window;
    ASSERT_TRUE(window.EnumTopLevelWindows(FALSE));
    std::vector<std::pair<std::wstring, RECT>> ours;
    for (const WindowRecord& record : window.GetWindows())
    {
        wchar_t title[64] = {};
        GetWindowTextW(record.window, title, 64);
        const std::wstring name = title;
        if (name == L"outer" || name == L"inner" || name == L"deep" || name == L"over" || name == L"away")
            ours.emplace_back(name, record.rect);
    }
    const std::vector<std::pair<std::wstring, RECT>> expected = {
        {L"away", RECT{0, 0, 0, 0}}, // made last: the top of the stacking order
        {L"over", RECT{450, 400, 550, 500}},  {L"deep", RECT{400, 330, 420, 360}}, // clipped by inner
        {L"inner", RECT{320, 320, 420, 370}}, {L"deep", RECT{400, 330, 460, 360}}, // clipped by outer only
        {L"outer", RECT{300, 300, 500, 450}},
    };
    EXPECT_EQ(ours, expected);

    auto titleAt = [&](int x, int y)
    {
        wchar_t title[64] = {};
        if (HWND found = window.GetWindowAtPoint(x, y))
            GetWindowTextW(found, title, 64);
        return std::wstring(title);
    };
    EXPECT_EQ(titleAt(405, 335), L"deep");
    // deep's second record, clipped by outer alone, reaches beyond inner.
    EXPECT_EQ(titleAt(430, 335), L"deep");
    EXPECT_EQ(titleAt(470, 335), L"outer");
    EXPECT_EQ(titleAt(330, 330), L"inner");
    EXPECT_EQ(titleAt(470, 420), L"over");
    EXPECT_EQ(titleAt(3010, 3010), L"");
    EXPECT_EQ(window.GetWindowAtPoint(1270, 10), nullptr);
    EXPECT_EQ(window.GetWindowRectAtPoint(405, 335), (RECT{400, 330, 420, 360}));
    EXPECT_EQ(window.GetWindowRectAtPoint(1270, 10), (RECT{0, 0, 0, 0}));

    // Top-level windows only: no descendants.
    ASSERT_TRUE(window.EnumTopLevelWindows(TRUE));
    for (const WindowRecord& record : window.GetWindows())
    {
        wchar_t title[64] = {};
        GetWindowTextW(record.window, title, 64);
        EXPECT_NE(std::wstring(title), L"inner");
        EXPECT_NE(std::wstring(title), L"deep");
    }
}

namespace
{
// The engine's rubber band: snapshot, create, run; the result and the rectangle.
struct BandOutcome
{
    int result;
    RECT rect;
};

class RubberBandGui : public CaptureWndGui
{
protected:
    BandOutcome Run(std::function<void(CCaptureRectangle&)> act)
    {
        CursorOptions options(L"1");
        CCaptureRectangle band(&options);
        EXPECT_TRUE(band.CaptureDesktop());
        EXPECT_TRUE(band.CreateOverScreen());
        // The hand moves once the band shows (on a loaded machine that may take seconds).
        wxTimer timer;
        int shownFor = 0;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       shownFor = band.m_hWnd && band.IsWindowVisible() ? shownFor + 1 : 0;
                       if (shownFor < 4)
                           return;
                       timer.Stop();
                       act(band);
                   });
        timer.Start(50);
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { band.EndModalLoop(99); });
        guard.StartOnce(3 * snaptest::kStateWaitMs);
        band.RunModalLoop();
        band.DestroyWindow();
        Pump(50);
        return BandOutcome{band.GetResult(), band.GetSelectionRect()};
    }
    static void Xdotool(const std::string& args)
    {
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    }
    // One xdotool command at a time, each handled before the next, as a hand moves: queued
    // all at once, the moves between a press and a release are merged away.
    static void Steps(const std::vector<std::string>& steps)
    {
        for (const std::string& step : steps)
        {
            Xdotool(step);
            Pump(100);
        }
    }
};
} // namespace

TEST_F(RubberBandGui, DragEitherWayGivesTheRectangle)
{
    const std::vector<std::string> drags[] = {
        {"mousemove 10 10", "mousedown 1", "mousemove 60 30", "mousemove 110 60", "mouseup 1"},
        {"mousemove 110 60", "mousedown 1", "mousemove 60 30", "mousemove 10 10", "mouseup 1"}};
    for (const auto& drag : drags)
    {
        SCOPED_TRACE(drag[0]);
        const BandOutcome outcome = Run([drag](CCaptureRectangle&) { Steps(drag); });
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.rect, (RECT{10, 10, 110, 60}));
    }
}

TEST_F(RubberBandGui, ClickEscRightButtonAndFocusLossCancel)
{
    Display* d = m_foreign.Connection();
    struct Case
    {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a click without a drag", [] { Xdotool("mousemove 40 40 click 1"); }},
        {"a drag that spans no area",
         [] { Xdotool("mousemove 40 40 mousedown 1 mousemove 90 40 mouseup 1"); }},
        {"Esc during a drag",
         [] { Xdotool("mousemove 10 10 mousedown 1 mousemove 80 50 key Escape mouseup 1"); }},
        {"the right button during a drag",
         [] { Xdotool("mousemove 10 10 mousedown 1 mousemove 80 50 click 3 mouseup 1"); }},
        {"another window activated",
         [this, d]
         {
             Xdotool("mousemove 10 10 mousedown 1 mousemove 80 50");
             const Window other = m_foreign.Make(0, 600, 600, 80, 60, "other", true, true);
             m_foreign.WaitManaged(other);
             XSetInputFocus(d, other, RevertToParent, CurrentTime);
             XSync(d, False);
             Pump(200);
             Xdotool("mouseup 1");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const BandOutcome outcome = Run([&](CCaptureRectangle&) { c.act(); });
        EXPECT_EQ(outcome.result, -1);
    }
}

// While dragging: the frame is the snapshot inverted by cyan, the labels show the size, the
// cursor is the gripping hand (resource 160, an ARGB cursor with its hot spot); the cross
// (159) before the mouse first moves. A screenshot is kept for a person to look at.
TEST_F(RubberBandGui, FrameLabelsAndCursorsWhileDragging)
{
    std::vector<uint32_t> snapshot, dragging;
    snap::CursorImage before{}, during{};
    const BandOutcome outcome = Run(
        [&](CCaptureRectangle& band)
        {
            snapshot = SnapshotPixels(band.GetBackground());
            snap::GetCursorImage(&before);
            Steps({"mousemove 200 150", "mousedown 1", "mousemove 250 180", "mousemove 300 200"});
            Pump(200);
            dragging = Server();
            snap::GetCursorImage(&during);
            snaptest::SaveScreenshot("rubber-band-while-dragging", dragging, 1280, 1024);
            Xdotool("mouseup 1");
        });
    ASSERT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.rect, (RECT{200, 150, 300, 200}));
    ASSERT_EQ(dragging.size(), snapshot.size());
    auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[size_t(y) * 1280 + size_t(x)]; };
    // The one-pixel frame: inverted by cyan (red untouched, green and blue inverted).
    for (const POINT p : {POINT{200, 170}, POINT{299, 170}, POINT{250, 150}, POINT{250, 199}})
        EXPECT_EQ(at(dragging, p.x, p.y), at(snapshot, p.x, p.y) ^ 0x00FFFFu) << p;
    // Inside and just outside the frame: the snapshot.
    for (const POINT p : {POINT{201, 170}, POINT{250, 151}, POINT{199, 170}, POINT{250, 149}})
        EXPECT_EQ(at(dragging, p.x, p.y), at(snapshot, p.x, p.y)) << p;
    // The width label below the bottom-right corner, the height label right of it: both show
    // black text on the snapshot.
    auto blackIn = [&](RECT r)
    {
        int black = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                black += at(dragging, x, y) == 0 && at(snapshot, x, y) != 0;
        return black;
    };
    EXPECT_GT(blackIn(RECT{260, 210, 300, 232}), 10) << "width label";
    EXPECT_GT(blackIn(RECT{310, 160, 330, 190}), 10) << "height label";
    EXPECT_EQ(blackIn(RECT{150, 100, 195, 145}), 0) << "nothing drawn away from the band";

    EXPECT_EQ(before.width, 32);
    EXPECT_EQ(before.hotSpot, (POINT{5, 13}));
    EXPECT_EQ(during.width, 32);
    EXPECT_EQ(during.hotSpot, (POINT{5, 13}));
    EXPECT_NE(before.argb, during.argb) << "the cross at first, the hand once the mouse moves";
    // The cross's centre pixel is black and opaque; the corner transparent.
    EXPECT_EQ(before.argb[13 * 32 + 5], 0xFF000000u);
    EXPECT_EQ(before.argb[0], 0u);
}

// Near the bottom-right corner of the screen the labels go inside the rectangle.
TEST_F(RubberBandGui, LabelsGoInsideAtTheScreensEdge)
{
    // Something to show black labels on in that corner.
    snaptest::PatternWindow corner(m_foreign, 1000, 850, 280, 174, "corner");
    Pump(100);
    std::vector<uint32_t> snapshot, dragging;
    const BandOutcome outcome = Run(
        [&](CCaptureRectangle& band)
        {
            snapshot = SnapshotPixels(band.GetBackground());
            Steps({"mousemove 1100 900", "mousedown 1", "mousemove 1200 960", "mousemove 1275 1020"});
            Pump(200);
            dragging = Server();
            Xdotool("mouseup 1");
        });
    ASSERT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.rect, (RECT{1100, 900, 1275, 1020}));
    int inside = 0, outside = 0;
    for (int y = 880; y < 1024; ++y)
        for (int x = 1080; x < 1280; ++x)
        {
            const size_t i = size_t(y) * 1280 + size_t(x);
            if (dragging[i] == 0 && snapshot[i] != 0)
                (x > 1100 && x < 1275 && y > 900 && y < 1020 ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}
