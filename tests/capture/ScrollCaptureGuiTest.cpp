// The scrolling capture of another program's windows on a real screen: fixture programs
// (tests/fixtures/scroll-window) show a 3000-row document in a view of 400 rows, one with a
// scroll bar of its own, one beside a separate scroll-bar control; one moves its pixels when
// it scrolls, one repaints everything. The stitched picture must be the document, with the
// static header and footer once. Pictures go to screenshots/.
#include "TestPaths.h"
#include "capture/ScrollCapture.h"
#include "capture/VScrollStepDetector.h"
#include "framework/ProgramOptions.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/ScreenPixels.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/SimulatedInput.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WindowList.h"
#include "platform/win32/display/detail/ForeignScroll.h"
#include "platform/win32/display/detail/ScreenDamage.h"
#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/x11/detail/X11Display.h"
#include "tests/fixtures/scroll-window/ScrollDocument.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RectPrint.h"
#include "tests/support/WxTestSuite.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/utils.h>

#include "tests/support/PatternWindow.h"

namespace
{
constexpr int kLeft = 200, kTop = 150, kWidth = 300;
constexpr int kDocumentRows = 3000;

class ScrollOptions : public CProgramOptions
{
public:
    ScrollOptions(const wchar_t* delay, const wchar_t* start = L"0")
        : CProgramOptions(false), m_delay(delay), m_start(start)
    {
    }
    _variant_t GetValue(LPCWSTR path, bool) override
    {
        const std::wstring p(path);
        if (p == L"//ToolOptions/HidedSection/ScrollCaptureDelay")
            return _variant_t(m_delay.c_str());
        if (p == L"//ToolOptions/HidedSection/StartScrollCaptureFrom")
            return _variant_t(m_start.c_str());
        return _variant_t(L"");
    }

private:
    std::wstring m_delay, m_start;
};

struct Layout
{
    const char* mode;  // style | bar
    const char* paint; // copy | repaint | late | slow
    int height, lineRows, header, footer;
};

// The picture a whole capture must give: header, the document, footer.
uint32_t ExpectedPixel(const Layout& l, int documentRows, int y, int x)
{
    if (y < l.header)
        return scrollfixture::HeaderPixel(y, x);
    if (y >= l.header + documentRows)
        return scrollfixture::FooterPixel(y - l.header - documentRows, x);
    return scrollfixture::DocumentPixel(y - l.header, x);
}

uint32_t ImagePixel(const CxImage& image, long x, long y)
{
    const RGBQUAD q = image.GetPixelColor(x, long(image.GetHeight()) - 1 - y, false);
    return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

// The first row (from the top) where image differs from the layout's picture of documentRows
// document rows, -1 when none does (the last column takes no part: the capture compares
// without it too, and it is never stitched differently).
int FirstWrongRow(const CxImage& image, const Layout& l, int documentRows)
{
    for (int y = 0; y < int(image.GetHeight()); ++y)
        for (int x = 0; x < int(image.GetWidth()); ++x)
            if (ImagePixel(image, x, y) != ExpectedPixel(l, documentRows, y, x))
            {
                ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << std::hex
                              << ImagePixel(image, x, y) << " instead of "
                              << ExpectedPixel(l, documentRows, y, x);
                return y;
            }
    return -1;
}

void SaveImage(const std::string& name, const CxImage& image)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < int(image.GetHeight()); ++y)
        for (int x = 0; x < int(image.GetWidth()); ++x)
            pixels.push_back(ImagePixel(image, x, y));
    snaptest::SaveScreenshot(name, pixels, int(image.GetWidth()), int(image.GetHeight()));
}

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

class ScrollCaptureGui : public snaptest::WxTestSuite
{
protected:
    // Starts the fixture and gives the window under the view's centre.
    HWND Start(const Layout& l, const std::string& title)
    {
        m_fixture = std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{
            SNAP_SCROLL_WINDOW, l.mode, l.paint, std::to_string(kLeft), std::to_string(kTop),
            std::to_string(kWidth), std::to_string(l.height), std::to_string(m_documentRows),
            std::to_string(l.lineRows), std::to_string(l.header), std::to_string(l.footer), title});
        EXPECT_TRUE(m_fixture->Started());
        const std::string ready = m_fixture->ReadLine();
        EXPECT_EQ(ready.rfind("ready ", 0), 0u) << ready;
        m_view = ready.size() > 6 ? std::stoul(ready.substr(6)) : 0;
        const POINT centre{kLeft + kWidth / 2, kTop + l.height / 2};
        HWND window = nullptr;
        for (int tries = 0; tries < 200 && !window; ++tries)
        {
            window = WindowFromPoint(centre);
            wchar_t text[128] = {};
            GetWindowTextW(window, text, 128);
            if (std::wstring(text).rfind(std::wstring(title.begin(), title.end()), 0) != 0)
            {
                window = nullptr;
                Pump(50);
            }
        }
        return window;
    }
    void TearDown() override { m_fixture.reset(); }

    std::unique_ptr<snaptest::ChildProcess> m_fixture;
    unsigned long m_view = 0; // the fixture's view, an X window
    int m_documentRows = kDocumentRows;
};

// The scroll position (in lines) that the fixture published, read on a connection of the
// caller's own; -1 when it cannot be read.
long PublishedPosition(Display* d, unsigned long window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long position = -1;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_SNAP_SCROLL_INFO_VERT", False), 0, 5, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == 0 &&
        format == 32 && count == 5 && data)
        position = reinterpret_cast<long*>(data)[3];
    if (data)
        XFree(data);
    return position;
}
} // namespace

TEST_F(ScrollCaptureGui, WholeDocumentStitchedFromEveryKindOfScrollingWindow)
{
    struct Case
    {
        const char* what;
        Layout layout;
        const wchar_t* delay;
    };
    const Case cases[] = {
        {"own scroll bar, pixels copied", {"style", "copy", 420, 40, 30, 30}, L"0"},
        {"own scroll bar, repainted", {"style", "repaint", 420, 40, 30, 30}, L"0"},
        // The server fills what the markers' erasure exposes at once, the program paints later.
        {"own scroll bar, exposures painted late", {"style", "late", 420, 40, 30, 30}, L"0"},
        // Each step is read before the uncovered rows are painted, and read again until they are.
        {"own scroll bar, uncovered rows painted late", {"style", "slow", 420, 40, 30, 30}, L"0"},
        {"scroll-bar control, pixels copied", {"bar", "copy", 400, 100, 0, 0}, L"200"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string title = std::string("scroll fixture ") + c.layout.mode + " " + c.layout.paint;
        HWND window = Start(c.layout, title);
        ASSERT_NE(window, nullptr);
        ScrollOptions options(c.delay);
        ScrollCapture capture(&options);
        capture.SetWindow(window);
        ASSERT_EQ(capture.ChooseWrapper(), 1);
        EXPECT_EQ(capture.GetScrollAreaRect(), (RECT{kLeft, kTop, kLeft + kWidth, kTop + c.layout.height}));
        CxImage out;
        ASSERT_EQ(capture.Run(out), 1);
        SaveImage(std::string("scroll-capture-") + c.layout.mode + "-" + c.layout.paint, out);
        ASSERT_EQ(out.GetWidth(), DWORD(kWidth));
        ASSERT_EQ(out.GetHeight(), DWORD(c.layout.header + kDocumentRows + c.layout.footer));
        EXPECT_EQ(FirstWrongRow(out, c.layout, kDocumentRows), -1);
        EXPECT_FALSE(capture.EndedShort());
        m_fixture.reset();
    }
}

// A window that never draws what its steps uncover: the capture keeps what it has, and says
// that it stopped before the window's content did.
TEST_F(ScrollCaptureGui, WindowThatLeavesUncoveredRowsUndrawnEndsShortAndSaysSo)
{
    const Layout layout{"style", "never", 420, 40, 30, 30};
    HWND window = Start(layout, "scroll fixture never");
    ASSERT_NE(window, nullptr);
    ScrollOptions options(L"0");
    ScrollCapture capture(&options);
    capture.SetWindow(window);
    ASSERT_EQ(capture.ChooseWrapper(), 1);
    CxImage out;
    ASSERT_EQ(capture.Run(out), 1);
    EXPECT_TRUE(capture.EndedShort());
    EXPECT_LT(out.GetHeight(), DWORD(layout.header + kDocumentRows + layout.footer));
}

// Esc while the capture runs: it stops scrolling and stitches what it has, which is the
// document down to where the window stopped, with the footer.
TEST_F(ScrollCaptureGui, EscapeStopsTheCaptureWithNothingAdded)
{
    const Layout layout{"style", "copy", 420, 40, 30, 30};
    HWND window = Start(layout, "scroll fixture escape");
    ASSERT_NE(window, nullptr);
    std::atomic<long> pressedAt{-1};
    std::atomic<bool> done{false};
    std::thread presser(
        [&]
        {
            Display* d = XOpenDisplay(nullptr);
            if (!d)
                return;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done && std::chrono::steady_clock::now() < end)
            {
                const long position = PublishedPosition(d, m_view);
                if (position >= 10)
                {
                    pressedAt = position;
                    std::system("xdotool key Escape");
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            XCloseDisplay(d);
        });
    ScrollOptions options(L"100");
    ScrollCapture capture(&options);
    capture.SetWindow(window);
    ASSERT_EQ(capture.ChooseWrapper(), 1);
    CxImage out;
    const int result = capture.Run(out);
    done = true;
    presser.join();
    ASSERT_EQ(result, 1);
    EXPECT_FALSE(capture.EndedShort()) << "the user stopped it";
    ASSERT_GE(pressedAt.load(), 10) << "the window never got that far";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const long stoppedAt = PublishedPosition(d, m_view);
    XCloseDisplay(d);
    SaveImage("scroll-capture-escape", out);
    // The watcher looks every 100 ms and a step takes about as long: a few steps at most after
    // the key, and none after the capture saw it.
    EXPECT_LT(stoppedAt, pressedAt.load() + 5);
    const int documentRows =
        int(stoppedAt) * layout.lineRows + (layout.height - layout.header - layout.footer);
    ASSERT_EQ(out.GetHeight(), DWORD(layout.header + documentRows + layout.footer));
    EXPECT_LT(documentRows, kDocumentRows);
    EXPECT_EQ(FirstWrongRow(out, layout, documentRows), -1);
}

// The geometry method alone, on a window without header and footer: the wrapper's figures
// give the first view, one line per step and the last line, which is the document.
TEST_F(ScrollCaptureGui, GeometryMethodStacksTheStripsOfTheScrollFigures)
{
    const Layout layout{"style", "copy", 400, 40, 0, 0};
    HWND window = Start(layout, "scroll fixture geometry");
    ASSERT_NE(window, nullptr);
    ScrollOptions options(L"0");
    ScrollCapture capture(&options);
    capture.SetWindow(window);
    ASSERT_EQ(capture.ChooseWrapper(), 1);
    ASSERT_EQ(capture.ScrollToStartIfAsked(), 1);
    CxImage out;
    ASSERT_EQ(capture.CaptureByGeometry(out), 1);
    SaveImage("scroll-capture-geometry", out);
    // The first view, 64 steps of one line and the last line.
    EXPECT_EQ(capture.GetFrames().size(), 66u);
    ASSERT_EQ(out.GetHeight(), DWORD(kDocumentRows));
    EXPECT_EQ(FirstWrongRow(out, layout, kDocumentRows), -1);
}

// A window whose document fits its view does not move: no scrolling capture (the picker
// then takes the visible part), and the start position option is obeyed.
TEST_F(ScrollCaptureGui, WindowThatDoesNotMoveIsNotCaptured)
{
    const Layout layout{"style", "copy", 400, 40, 0, 0};
    m_documentRows = 400;
    HWND window = Start(layout, "scroll fixture still");
    ASSERT_NE(window, nullptr);
    ScrollOptions options(L"0", L"1");
    ScrollCapture capture(&options);
    capture.SetWindow(window);
    ASSERT_EQ(capture.ChooseWrapper(), 1);
    EXPECT_EQ(capture.ScrollToStartIfAsked(), 0);
    CxImage out;
    EXPECT_EQ(capture.Run(out), 0);
    EXPECT_FALSE(out.IsValid());
}

// Right after a scroll settles, reads inside the window are served from the settle's own
// picture: what was drawn there since must show in them all the same. A scroll that moved
// nothing is known as one.
TEST_F(ScrollCaptureGui, ReadRightAfterAScrollShowsWhatWasDrawnSince)
{
    const Layout layout{"style", "copy", 400, 40, 0, 0};
    HWND window = Start(layout, "scroll fixture drawn over");
    ASSERT_NE(window, nullptr);
    // The fixture takes no wheel: the notch settles as moving nothing, its picture read all the same.
    ASSERT_TRUE(snap::x11::ScrollForeignWindow(m_view, SB_LINEDOWN, 0));
    const RECT patch{kLeft + 10, kTop + 10, kLeft + 20, kTop + 20};
    EXPECT_TRUE(snap::ScreenStillAfterScroll(patch));
    std::vector<uint32_t> painted(100, 0x00123456u), read(100, 0);
    ASSERT_TRUE(snap::PaintScreenPixels(patch, painted.data()));
    ASSERT_TRUE(snap::ReadScreenPixels(patch, read.data()));
    EXPECT_EQ(read, painted);
}

// Drawing of the layer's own connection (the markers) counts as changed at the next mark,
// whether or not the server has reported it by then; once marked it counts no more.
TEST_F(ScrollCaptureGui, OwnDrawingIsMarkedChangedWithoutTheServersReport)
{
    const RECT area{100, 100, 300, 300};
    RECT changed{};
    ASSERT_TRUE(snap::x11::MarkScreenDamage(area, changed));
    // Nothing is drawn: only the note tells of it.
    snap::x11::NoteOwnScreenDrawing(RECT{150, 160, 151, 400});
    ASSERT_TRUE(snap::x11::MarkScreenDamage(area, changed));
    EXPECT_EQ(changed, (RECT{150, 160, 151, 300}));
    ASSERT_TRUE(snap::x11::MarkScreenDamage(area, changed));
    EXPECT_TRUE(IsRectEmpty(&changed)) << changed;
    snap::x11::StopScreenDamageReports();
}

// A mark and a read in one round trip: what was drawn before the read is in its pixels and
// reported no more; what is drawn after it is reported; a part of the area is read alone.
TEST_F(ScrollCaptureGui, MarkAndReadHoldsWhatWasDrawnBeforeAndReportsWhatCameAfter)
{
    const RECT area{100, 100, 300, 300}, patch{150, 160, 160, 170};
    RECT changed{};
    // Every drawing is reported from here on.
    ASSERT_TRUE(snap::x11::MarkScreenDamage(area, changed));
    std::vector<uint32_t> painted(100, 0x00123456u);
    ASSERT_TRUE(snap::PaintScreenPixels(patch, painted.data()));
    // Drawn by the server before the read is asked for.
    snap::x11::TrapErrors([](Display*) {});
    std::vector<uint32_t> read(200 * 200, 0), screen(200 * 200, 0);
    ASSERT_TRUE(snap::x11::MarkAndReadScreen(area, changed, area, read.data()));
    EXPECT_EQ(changed, patch);
    const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(300); };
    EXPECT_FALSE(snap::x11::WaitForScreenDamage(area, soon()));
    ASSERT_TRUE(snap::ReadScreenPixels(area, screen.data()));
    EXPECT_EQ(read, screen);
    EXPECT_EQ(read[size_t(165 - 100) * 200 + size_t(155 - 100)], 0x00123456u);
    // Read into memory that the server fills itself: the same pixels but for the fourth bytes,
    // which stay as the server kept them, in the same memory read after read. The read's round
    // trip also tells where the pointer is.
    ASSERT_TRUE(SetCursorPos(123, 145));
    snap::x11::WatchPixels inPlace;
    ASSERT_TRUE(snap::x11::MarkAndReadScreen(area, changed, inPlace));
    EXPECT_EQ(changed, RECT{});
    POINT pointer{};
    ASSERT_TRUE(snap::x11::PointerAtLastRead(pointer, std::chrono::minutes(1)));
    EXPECT_EQ(pointer.x, 123);
    EXPECT_EQ(pointer.y, 145);
    EXPECT_FALSE(snap::x11::PointerAtLastRead(pointer, std::chrono::nanoseconds(0)));
    const uint32_t* memory = inPlace.data();
    ASSERT_TRUE(snap::x11::MarkAndReadScreen(area, changed, inPlace));
    EXPECT_EQ(inPlace.data(), memory);
    ASSERT_EQ(inPlace.size(), screen.size());
    size_t differing = 0;
    for (size_t i = 0; i < screen.size(); ++i)
        differing += (inPlace[i] & 0x00FFFFFFu) != screen[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    // Drawn after the read: reported, and marked by a read of that part alone.
    std::vector<uint32_t> other(100, 0x00654321u), part(100, 0);
    ASSERT_TRUE(snap::PaintScreenPixels(patch, other.data()));
    EXPECT_TRUE(snap::x11::WaitForScreenDamage(area, soon()));
    ASSERT_TRUE(snap::x11::MarkAndReadScreen(area, changed, patch, part.data()));
    EXPECT_EQ(changed, patch);
    EXPECT_EQ(part, other);
    // The server refuses a read past the screen's edge, which is not asked of it.
    const int right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const RECT past{right - 10, 100, right + 10, 120};
    EXPECT_FALSE(snap::x11::MarkAndReadScreen(past, changed, past, read.data()));
    snap::x11::StopScreenDamageReports();
}

// The wheel turns over the window's area although the pointer is elsewhere, and the pointer is
// back where it was after every notch, also one played right after another; a notch that
// moves the window is not taken for one that left it still.
TEST_F(ScrollCaptureGui, WheelOverAnotherProgramLeavesThePointerWhereItWas)
{
    snaptest::ChildProcess xterm({"/usr/bin/xterm", "-sb", "-T", "wheel terminal", "-geometry",
                                  "40x20+600+150", "-e", "sh", "-c", "seq 1 300; exec sleep 600"});
    ASSERT_TRUE(xterm.Started());
    struct End
    {
        pid_t pid;
        ~End() { kill(pid, SIGTERM); }
    } end{xterm.Pid()};
    // The window under the point is the terminal's view or, above it, its top-level window.
    HWND window = nullptr;
    for (int tries = 0; tries < 200 && !window; ++tries)
    {
        for (HWND w = WindowFromPoint(POINT{700, 250}); w && !window; w = GetParent(w))
        {
            wchar_t text[64] = {};
            GetWindowTextW(w, text, 64);
            if (std::wstring(text) == L"wheel terminal")
                window = w;
        }
        if (!window)
            Pump(50);
    }
    ASSERT_NE(window, nullptr);
    const unsigned long xid = snap::detail::XWindowOf(window);
    ASSERT_TRUE(SetCursorPos(20, 20));
    const RECT inside{690, 240, 710, 260};
    for (int notch = 0; notch < 3; ++notch)
    {
        bool moved = false;
        ASSERT_TRUE(snap::x11::ScrollForeignWindow(xid, SB_LINEUP, 0, &moved));
        EXPECT_TRUE(moved) << "notch " << notch;
        EXPECT_FALSE(snap::ScreenStillAfterScroll(inside)) << "notch " << notch;
        POINT at{};
        ASSERT_TRUE(GetCursorPos(&at));
        EXPECT_EQ(at.x, 20) << "notch " << notch;
        EXPECT_EQ(at.y, 20) << "notch " << notch;
    }
}
