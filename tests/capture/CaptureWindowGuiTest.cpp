// The window pickers under Xvfb with openbox, driven by xdotool as a hand would: the
// innermost window of another client's nested windows framed and captured, Shift+click
// collecting windows into their bounding box with the gaps in the window colour, the text
// mode over an edit control, the scrolling mode's frame, and the resize-application picker
// that frames top-level windows only. Screenshots of the framed windows go to
// screenshots/.
#include "TestPaths.h"
#include "capture/CaptureWindow.h"
#include "capture/ResizeWindow.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WindowList.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/TextConv.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RectPrint.h"
#include "tests/support/StateWait.h"
#include "tests/support/WxTestSuite.h"
#include "tests/support/Xclip.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>
// Last: X11's macros would break the headers above.
#include "tests/support/PatternWindow.h"

namespace
{
// Another client's windows: outer holds middle, which holds inner; beside them a window on
// its own. Screen rectangles.
constexpr RECT kOuter{100, 100, 500, 400};
constexpr RECT kMiddle{140, 140, 390, 320};
constexpr RECT kInner{170, 170, 270, 230};
constexpr RECT kBeside{600, 150, 720, 250};
constexpr uint32_t kOuterColour = 0xC00000, kMiddleColour = 0x00A000, kInnerColour = 0x0000C0,
                   kBesideColour = 0xE0E000;
constexpr uint32_t kCyan = 0x00FFFF;   // as 0xRRGGBB
constexpr uint32_t kYellow = 0xFFFF00; // as 0xRRGGBB
constexpr uint32_t kPurple = 0x9B009B;
// Windows of this process placed exactly where they ask: a window manager places a managed
// popup where it likes (at times the top-left corner) when it maps it.
constexpr DWORD kUnmanaged = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Pumps until the point lies in window (or one of its children) on the screen, at most ms: a
// loaded machine's window manager takes its time to place a new window.
void PumpUntilShownAt(HWND window, POINT point, int ms = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        for (HWND at = WindowFromPoint(point); at; at = GetParent(at))
            if (at == window)
                return;
        Pump(50);
    }
}

void Xdotool(const std::string& args)
{
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
}

// One xdotool command at a time, each handled before the next, as a hand moves.
void Steps(const std::vector<std::string>& steps)
{
    for (const std::string& step : steps)
    {
        Xdotool(step);
        Pump(150);
    }
}

// Options holding the picker's mode; no cursor in the snapshot.
class PickerOptions : public CProgramOptions
{
public:
    explicit PickerOptions(const wchar_t* mode) : CProgramOptions(false), m_mode(mode) {}
    _variant_t GetValue(LPCWSTR path, bool) override
    {
        if (std::wstring(path) == L"//ToolOptions/HidedSection/CaptureScrollWindow")
            return _variant_t(m_mode.c_str());
        return _variant_t(L"");
    }
    _variant_t GetProgramOption(LPCWSTR name, bool) override
    {
        return std::wstring(name) == L"HideCursor" ? _variant_t(L"1") : _variant_t(L"");
    }

private:
    std::wstring m_mode;
};

RECT Client(const CCaptureWindow& window, RECT screen)
{
    OffsetRect(&screen, -window.GetVirtualScreen().left, -window.GetVirtualScreen().top);
    return screen;
}

// The picker's frame once it is expected (the pointer's motion handled), or as it is after a
// while.
template <class Picker>
RECT SelectionOnceItIs(Picker& window, const RECT& expected, int ms = snaptest::kStateWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    RECT now = window.GetSelectionRect();
    while (!EqualRect(&now, &expected) && std::chrono::steady_clock::now() < end)
    {
        Pump(20);
        now = window.GetSelectionRect();
    }
    return now;
}

// The image's pixel at x, y counted from the top, as 0xRRGGBB.
uint32_t ImagePixel(const CxImage& image, long x, long y)
{
    const RGBQUAD q = image.GetPixelColor(x, long(image.GetHeight()) - 1 - y, false);
    return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

class PickerGui : public snaptest::WxTestSuite
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_foreign.Connection(), nullptr) << "run under the X11 fixture";
        m_outer = Coloured(0, kOuter, "outer", kOuterColour);
        m_middle = Coloured(m_outer, RECT{40, 40, 290, 220}, "middle", kMiddleColour);
        m_inner = Coloured(m_middle, RECT{30, 30, 130, 90}, "inner", kInnerColour);
        m_beside = Coloured(0, kBeside, "beside", kBesideColour);
        Xdotool("mousemove 900 700");
        Pump(200);
    }

    Window Coloured(Window parent, RECT at, const char* title, uint32_t colour)
    {
        const Window w =
            m_foreign.Make(parent, at.left, at.top, at.right - at.left, at.bottom - at.top, title);
        XSetWindowBackground(m_foreign.Connection(), w, colour);
        XClearWindow(m_foreign.Connection(), w);
        XSync(m_foreign.Connection(), False);
        return w;
    }

    uint32_t Screen(int x, int y)
    {
        const std::vector<uint32_t> p = snaptest::ServerImage(m_foreign.Connection(), x, y, 1, 1);
        return p.empty() ? 0xDEADBEEF : p[0];
    }

    void Screenshot(const std::string& name)
    {
        snaptest::SaveScreenshot(name, snaptest::ServerImage(m_foreign.Connection(), 0, 0, 1280, 1024), 1280,
                                 1024);
    }

    // The engine's way: snapshot, windows, create, run; act once it shows.
    void Run(CCaptureWindow& window, BOOL topLevelOnly, std::function<void()> act)
    {
        ASSERT_TRUE(window.CaptureDesktop());
        ASSERT_TRUE(window.EnumTopLevelWindows(topLevelOnly));
        ASSERT_TRUE(window.CreateOverScreen());
        wxTimer timer;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       act();
                       // A selection that the steps did not end fails the test rather than
                       // hanging it.
                       if (window.ContinueModal())
                           window.EndModalLoop(99);
                   });
        timer.StartOnce(400);
        window.RunModalLoop();
        window.DestroyWindow();
        Pump(100);
    }

    snaptest::ForeignWindows m_foreign;
    Window m_outer = 0, m_middle = 0, m_inner = 0, m_beside = 0;
};
} // namespace

// The pointer over inner frames inner, not middle or outer that hold it; moved on to middle
// alone, the frame goes with it; the click captures the window under the pointer, as the
// snapshot shows it.
TEST_F(PickerGui, InnermostWindowUnderThePointerIsFramedAndCaptured)
{
    PickerOptions options(L"0");
    CCaptureWindow window(&options);
    EXPECT_EQ(window.GetMode(), CCaptureWindow::kWindowMode);
    EXPECT_EQ(window.GetResult(), -1);
    struct Seen
    {
        uint32_t innerEdge, innerInside, middleEdge, outsideInner;
    };
    std::vector<Seen> seen;
    auto look = [&]
    {
        seen.push_back(Seen{Screen(kInner.left, kInner.top), Screen(kInner.left + 3, kInner.top + 3),
                            Screen(kMiddle.left + 1, kMiddle.top + 1),
                            Screen(kInner.left - 1, kInner.top - 1)});
    };
    Run(window, FALSE,
        [&]
        {
            Steps({"mousemove 200 200", "mousemove 210 205"});
            look();
            Screenshot("window-picker-innermost-framed");
            Steps({"mousemove 300 160"});
            look();
            Screenshot("window-picker-middle-framed");
            Steps({"mousemove 220 210", "click 1"});
        });
    ASSERT_EQ(seen.size(), 2u);
    // Inverted by cyan: 3 pixels of inner's edge, and nothing of middle's.
    EXPECT_EQ(seen[0].innerEdge, kInnerColour ^ kCyan);
    EXPECT_EQ(seen[0].innerInside, kInnerColour);
    EXPECT_EQ(seen[0].middleEdge, kMiddleColour);
    EXPECT_EQ(seen[0].outsideInner, kMiddleColour);
    // On middle: its frame, and inner's is gone without a trace.
    EXPECT_EQ(seen[1].innerEdge, kInnerColour);
    EXPECT_EQ(seen[1].middleEdge, kMiddleColour ^ kCyan);

    EXPECT_EQ(window.GetResult(), 1);
    ASSERT_EQ(window.GetSelection().size(), 1u);
    EXPECT_EQ(window.GetSelection()[0], Client(window, kInner));
    CxImage image;
    ASSERT_TRUE(window.CaptureSelection(image));
    ASSERT_TRUE(image.IsValid());
    ASSERT_EQ(image.GetWidth(), 100u);
    ASSERT_EQ(image.GetHeight(), 60u);
    EXPECT_EQ(image.GetXDPI(), 96);
    for (long y = 0; y < 60; y += 59)
        for (long x = 0; x < 100; x += 33)
            EXPECT_EQ(ImagePixel(image, x, y), kInnerColour) << x << "," << y;
}

// The picker appears under a pointer that stays still: the click alone picks the window under
// it, as it would after a move.
TEST_F(PickerGui, AClickWithoutAMovePicksTheWindowUnderThePointer)
{
    Steps({"mousemove 220 200"});
    PickerOptions options(L"0");
    CCaptureWindow window(&options);
    Run(window, FALSE, [&] { Steps({"click 1"}); });
    ASSERT_EQ(window.GetResult(), 1);
    ASSERT_EQ(window.GetSelection().size(), 1u);
    EXPECT_EQ(window.GetSelection()[0], Client(window, kInner));
}

// Shift+click collects inner and the window beside, tinting them; middle Shift+clicked twice
// is out again; the Shift releases end nothing. The plain click then gives their bounding box:
// each window as it was, the gap between them in the window colour (not middle's green that
// the snapshot has there).
TEST_F(PickerGui, ShiftClickedWindowsGiveTheirBoundingBoxWithTheGapsInTheWindowColour)
{
    PickerOptions options(L"0");
    CCaptureWindow window(&options);
    uint32_t tinted = 0, untinted = 0;
    bool stillRunning = false;
    Run(window, FALSE,
        [&]
        {
            Steps({"mousemove 200 200", "keydown shift", "click 1", "mousemove 650 200", "click 1",
                   "mousemove 300 160", "click 1"});
            // Past the double-click time: two clicks, not a double click.
            Pump(700);
            Steps({"click 1", "keyup shift", "mousemove 900 700"});
            stillRunning = window.ContinueModal() != FALSE;
            tinted = Screen(kInner.left + 10, kInner.top + 10);
            untinted = Screen(kMiddle.left + 5, kMiddle.top + 5);
            Screenshot("window-picker-two-collected");
            Steps({"mousemove 220 210", "click 1"});
        });
    EXPECT_TRUE(stillRunning) << "a Shift+click must not end the selection";
    EXPECT_EQ(tinted, kInnerColour | kPurple);
    EXPECT_EQ(untinted, kMiddleColour);
    ASSERT_EQ(window.GetResult(), 1);
    const std::vector<RECT> expected{Client(window, kInner), Client(window, kBeside)};
    EXPECT_EQ(window.GetSelection(), expected);

    CxImage image;
    ASSERT_TRUE(window.CaptureSelection(image));
    const RECT box{kInner.left, kBeside.top, kBeside.right, kBeside.bottom};
    ASSERT_EQ(long(image.GetWidth()), box.right - box.left);
    ASSERT_EQ(long(image.GetHeight()), box.bottom - box.top);
    const DWORD windowColour = GetSysColor(COLOR_WINDOW);
    const uint32_t gap =
        GetRValue(windowColour) << 16 | GetGValue(windowColour) << 8 | GetBValue(windowColour);
    auto at = [&](LONG x, LONG y) { return ImagePixel(image, x - box.left, y - box.top); };
    EXPECT_EQ(at(kInner.left, kInner.top), kInnerColour);
    EXPECT_EQ(at(kInner.right - 1, kInner.bottom - 1), kInnerColour);
    EXPECT_EQ(at(kBeside.left, kBeside.top), kBesideColour);
    EXPECT_EQ(at(kBeside.right - 1, kBeside.bottom - 1), kBesideColour);
    EXPECT_EQ(at(kInner.left, kBeside.top), gap) << "above inner";
    EXPECT_EQ(at(300, 200), gap) << "middle's green between them";
    EXPECT_EQ(at(kInner.left, kBeside.bottom - 1), gap) << "below inner";
}

// The text of a window: the lines of an edit control, each after a line feed; the title of a
// window that is no edit control; nothing for no window.
TEST_F(PickerGui, ControlTextIsTheEditsLinesElseTheWindowText)
{
    const HWND frame = CreateWindowExW(0, AfxRegisterWndClass(0), L"Edit host", WS_POPUP | WS_VISIBLE, 700,
                                       500, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    const HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10, 280, 180,
                                      frame, nullptr, nullptr, nullptr);
    ASSERT_TRUE(edit);
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"alpha\nbeta\n\ngamma", L"\nalpha\nbeta\n\ngamma"},
        {L"one line", L"\none line"},
        {L"trailing\n", L"\ntrailing\n"},
    };
    for (const Case& c : cases)
    {
        SetWindowTextW(edit, c.text);
        CString text;
        CCaptureWindow::GetControlText(edit, text);
        EXPECT_EQ(text.str(), c.expected);
    }
    // An empty edit control still has its one, empty, line.
    SetWindowTextW(edit, L"");
    CString text;
    CCaptureWindow::GetControlText(edit, text);
    EXPECT_EQ(text.str(), L"\n");

    CCaptureWindow::GetControlText(frame, text);
    EXPECT_EQ(text.str(), L"Edit host");
    PickerOptions options(L"0");
    CCaptureWindow window(&options);
    ASSERT_TRUE(window.EnumTopLevelWindows(FALSE));
    CCaptureWindow::GetControlText(window.GetWindowAtPoint(200, 200), text);
    EXPECT_EQ(text.str(), L"inner") << "another program's window gives its title";
    CCaptureWindow::GetControlText(nullptr, text);
    EXPECT_EQ(text.str(), L"");
    DestroyWindow(frame);
}

// Text mode over an edit control: the label of its lines below the pointer, and the click puts
// the lines, each after a line feed, on the clipboard.
TEST_F(PickerGui, TextModeCopiesTheLinesOfTheEditUnderThePointer)
{
    const HWND frame =
        CreateWindowExW(kUnmanaged, AfxRegisterWndClass(0), L"Edit host", WS_POPUP | WS_VISIBLE, 700, 500,
                        300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    const HWND edit =
        CreateWindowExW(0, L"Edit", L"first line\nsecond line\nthird", WS_CHILD | WS_VISIBLE | ES_MULTILINE,
                        10, 10, 280, 180, frame, nullptr, nullptr, nullptr);
    ASSERT_TRUE(edit);
    Pump(300);
    RECT at{};
    ASSERT_TRUE(GetWindowRect(edit, &at));
    const int x = at.left + 40, y = at.top + 30;
    PickerOptions options(L"2");
    CCaptureWindow window(&options);
    std::vector<uint32_t> label;
    Run(window, FALSE,
        [&]
        {
            Steps({"mousemove " + std::to_string(x - 5) + " " + std::to_string(y - 5),
                   "mousemove " + std::to_string(x) + " " + std::to_string(y)});
            label = snaptest::ServerImage(m_foreign.Connection(), x, y + 20, 120, 60);
            Screenshot("window-picker-text-label");
            Steps({"click 1"});
        });
    DestroyWindow(frame);
    ASSERT_EQ(window.GetResult(), 1);
    EXPECT_EQ(window.GetWindowText().str(), L"\nfirst line\nsecond line\nthird");
    // The label's black text is there, 20 pixels under the pointer.
    EXPECT_NE(std::count(label.begin(), label.end(), 0x000000u), 0);
    CxImage none;
    EXPECT_TRUE(window.CaptureSelection(none));
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(snaptest::PasteTarget("UTF8_STRING"),
              std::optional<std::string>("\nfirst line\nsecond line\nthird"));
}

// Text mode over another of our programs' edit control (tests/fixtures/edit-window): its lines
// come over the window transport, characters outside ASCII and outside the Basic Multilingual
// Plane included, and the click puts them on the clipboard, each after a line feed. Another
// program's "Edit" that answers nothing gives its title, as any window does.
TEST_F(PickerGui, TextModeCopiesTheLinesOfAnotherProgramsEdit)
{
    constexpr RECT kEditHost{700, 450, 1000, 650};
    const std::vector<std::string> lines{"first line", "", "Gr\u00fc\u00dfe \u20ac 5", "smile \U0001F600 end",
                                         "last"};
    std::vector<std::string> argv{SNAP_EDIT_WINDOW,
                                  std::to_string(kEditHost.left),
                                  std::to_string(kEditHost.top),
                                  std::to_string(kEditHost.right - kEditHost.left),
                                  std::to_string(kEditHost.bottom - kEditHost.top),
                                  "Lines host"};
    argv.insert(argv.end(), lines.begin(), lines.end());
    snaptest::ChildProcess fixture(argv);
    ASSERT_TRUE(fixture.Started());
    ASSERT_EQ(fixture.ReadLine().rfind("ready ", 0), 0u);
    const POINT inside{kEditHost.left + 60, kEditHost.top + 50};
    HWND edit = nullptr;
    for (int tries = 0; tries < 200 && !edit; ++tries)
    {
        wchar_t name[32] = {};
        edit = WindowFromPoint(inside);
        if (!edit || !GetClassNameW(edit, name, 32) || std::wstring(name) != L"Edit")
        {
            edit = nullptr;
            Pump(50);
        }
    }
    ASSERT_TRUE(edit) << "the fixture's edit control never showed";
    std::string joined;
    for (const std::string& line : lines)
        joined += "\n" + line;
    const std::wstring expected = snap::WideFromUtf8(joined);
    CString text;
    CCaptureWindow::GetControlText(edit, text);
    EXPECT_EQ(text.str(), expected);

    const Window mute = m_foreign.Make(0, 620, 700, 100, 60, "Mute edit");
    m_foreign.SetClass(mute, "edit", "Edit");
    XSync(m_foreign.Connection(), False);
    HWND muteWindow = nullptr;
    for (int tries = 0; tries < 200 && !muteWindow; ++tries)
        if (!(muteWindow = WindowFromPoint(POINT{650, 720})))
            Pump(50);
    CCaptureWindow::GetControlText(muteWindow, text);
    EXPECT_EQ(text.str(), L"Mute edit");

    PickerOptions options(L"2");
    CCaptureWindow window(&options);
    Run(window, FALSE,
        [&]
        {
            Steps({"mousemove " + std::to_string(inside.x - 5) + " " + std::to_string(inside.y - 5),
                   "mousemove " + std::to_string(inside.x) + " " + std::to_string(inside.y)});
            Screenshot("window-picker-text-of-another-program");
            Steps({"click 1"});
        });
    ASSERT_EQ(window.GetResult(), 1);
    EXPECT_EQ(window.GetWindowText().str(), expected);
    CxImage none;
    EXPECT_TRUE(window.CaptureSelection(none));
    EXPECT_EQ(snaptest::PasteTarget("UTF8_STRING"), std::optional<std::string>(joined));
}

// Scrolling mode: over a window with a scroll bar of its own the frame is its scrolling area
// (its client area); with Shift held the plain window frame. Another program's window that
// does not move when scrolled is captured as in the window mode.
TEST_F(PickerGui, ScrollingModeFramesTheScrollingAreaUnlessShiftIsHeld)
{
    const HWND scrolled =
        CreateWindowExW(kUnmanaged, AfxRegisterWndClass(0), L"Scrolled", WS_POPUP | WS_VISIBLE | WS_VSCROLL,
                        700, 500, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(scrolled);
    Pump(300);
    PumpUntilShownAt(scrolled, POINT{700 + 150, 500 + 100});
    RECT client{};
    GetClientRect(scrolled, &client);
    POINT origin{};
    ASSERT_TRUE(ClientToScreen(scrolled, &origin));
    OffsetRect(&client, origin.x, origin.y);
    RECT whole{};
    GetWindowRect(scrolled, &whole);

    const std::string x = std::to_string(client.left + 50), y = std::to_string(client.top + 50);
    PickerOptions options(L"1");
    CCaptureWindow window(&options);
    std::vector<RECT> frames;
    Run(window, FALSE,
        [&]
        {
            Steps({"mousemove " + x + " " + y});
            frames.push_back(SelectionOnceItIs(window, Client(window, client)));
            Screenshot("window-picker-scrolling-area");
            Steps({"keydown shift", "mousemove " + x + " " + std::to_string(client.top + 55)});
            frames.push_back(SelectionOnceItIs(window, Client(window, whole)));
            Steps({"keyup shift", "mousemove 200 200"});
            frames.push_back(SelectionOnceItIs(window, Client(window, kInner)));
            Steps({"click 1"});
        });
    DestroyWindow(scrolled);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], Client(window, client));
    EXPECT_EQ(frames[1], Client(window, whole));
    EXPECT_EQ(frames[2], Client(window, kInner));
    // Another program's window that says nothing of its bars is tried with the wheel; it does
    // not move, so it is captured as the window mode captures it, and the debugger output
    // says so.
    ASSERT_EQ(window.GetResult(), 1);
    EXPECT_TRUE(window.WouldScroll());
    std::wstring said;
    snap::SetDebugOutputSink([&said](std::wstring_view text) { said += text; });
    CxImage image;
    ASSERT_TRUE(window.CaptureSelection(image));
    snap::SetDebugOutputSink(nullptr);
    EXPECT_NE(said.find(L"did not scroll"), std::wstring::npos) << snap::Utf8FromWide(said);
    ASSERT_EQ(image.GetWidth(), 100u);
    ASSERT_EQ(image.GetHeight(), 60u);
    EXPECT_EQ(ImagePixel(image, 50, 30), kInnerColour);
}

// The resize picker frames the top-level window under the pointer (outer, though inner is
// under it) in yellow, 5 pixels wide, and the click chooses that window and takes the frame
// away.
TEST_F(PickerGui, ResizePickerFramesAndChoosesTopLevelWindowsOnly)
{
    PickerOptions options(L"0");
    CResizeWindow window(&options);
    uint32_t edge = 0, inside = 0;
    Run(window, TRUE,
        [&]
        {
            Steps({"mousemove 200 200", "mousemove 205 205"});
            edge = Screen(kOuter.left + 4, kOuter.top + 20);
            inside = Screen(kOuter.left + 5, kOuter.top + 20);
            Screenshot("resize-picker-framed");
            Steps({"click 1"});
        });
    EXPECT_EQ(edge, kOuterColour ^ kYellow);
    EXPECT_EQ(inside, kOuterColour);
    EXPECT_EQ(window.GetResult(), 1);
    wchar_t title[64] = {};
    GetWindowTextW(window.GetChosenWindow(), title, 64);
    EXPECT_EQ(std::wstring(title), L"outer");
}

// The text label below the pointer, moved left of it near the right edge, above it near the
// bottom, both in the corner, and left where no other place fits either.
TEST(TextLabelPlaceTest, BelowThePointerUnlessAnEdgeIsNear)
{
    const SIZE screen{1280, 1024}, text{200, 50};
    struct Case
    {
        const char* name;
        POINT cursor;
        RECT expected;
    };
    const Case cases[] = {
        {"in the open", {100, 100}, {100, 120, 300, 170}},
        {"near the right edge", {1200, 100}, {1000, 120, 1200, 170}},
        {"near the bottom", {100, 1000}, {100, 950, 300, 1000}},
        {"in the bottom-right corner", {1200, 1000}, {1000, 950, 1200, 1000}},
        {"at the right edge exactly", {1080, 100}, {1080, 120, 1280, 170}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCaptureWindow::PlaceTextLabel(c.cursor, text, screen), c.expected);
    }
    // Wider than the space on either side of the pointer: it stays where it began.
    EXPECT_EQ(CCaptureWindow::PlaceTextLabel(POINT{150, 10}, SIZE{1200, 20}, screen),
              (RECT{150, 30, 1350, 50}));
}
