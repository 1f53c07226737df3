// Other programs' text read on the accessibility bus, under Xvfb with openbox and a bus of
// the test's own (dbus-run-session, at-spi-bus-launcher): zenity's entry and text view give
// their exact text; points over no text object, a password entry and a window of no stated
// process give none; a program that stopped answering costs one bounded wait, then none.
// Whether a program scrolls at a point, from the same bus and from its X windows.
#include "TestPaths.h"
#include "platform/win32/display/AccessibleText.h"
#include "platform/win32/display/ForeignScrolling.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/AccessibilityBus.h"
#include "tests/support/ForeignWindows.h"
#include "tests/support/ZenityWindow.h"

namespace
{
using snaptest::FindTextPoint;
using snaptest::ZenityWindow;

const std::string kLines = std::string(SNAP_TEST_FIXTURES) + "/accessible-text/lines.txt";

std::wstring FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return snap::WideFromUtf8(bytes.str());
}

class AccessibleText : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_bus = new snaptest::AccessibilityBus; }
    static void TearDownTestSuite()
    {
        delete s_bus;
        s_bus = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_bus->Running()) << "the accessibility bus did not start: " << s_bus->Log();
    }

    static snaptest::AccessibilityBus* s_bus;
};
snaptest::AccessibilityBus* AccessibleText::s_bus = nullptr;

bool Succeeds(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Every text read down the middle of the window, each once.
std::vector<std::wstring> TextsDownTheMiddle(HWND window)
{
    std::vector<std::wstring> texts;
    RECT r{};
    GetWindowRect(window, &r);
    for (LONG y = r.top; y < r.bottom; y += 4)
    {
        std::wstring text;
        if (snap::GetAccessibleText(window, POINT{(r.left + r.right) / 2, y}, text) &&
            std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.push_back(text);
    }
    return texts;
}

long Milliseconds(std::chrono::steady_clock::duration d)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}
} // namespace

// The entry's and the text view's whole text, exactly: characters outside ASCII and outside
// the Basic Multilingual Plane, an empty line, a tab, a last line without its end.
TEST_F(AccessibleText, EntryAndTextViewGiveTheirExactText)
{
    const std::string entryText = "Gr\u00fc\u00dfe \u20ac 5 \U0001F600 entry";
    ZenityWindow entry("Entry host", {"--entry", "--text=Name", "--entry-text=" + entryText});
    ZenityWindow view("Lines host", {"--text-info", "--filename=" + kLines, "--width=420", "--height=300"});
    ASSERT_TRUE(entry.Handle() && view.Handle()) << "zenity did not show its dialogs";

    POINT at{};
    std::wstring text;
    ASSERT_TRUE(FindTextPoint(entry.Handle(), at, text)) << "no text object in the entry dialog";
    EXPECT_EQ(text, snap::WideFromUtf8(entryText));
    ASSERT_TRUE(FindTextPoint(view.Handle(), at, text)) << "no text object in the text view dialog";
    EXPECT_EQ(text, FileText(kLines));

    // The same point seen through the other dialog's window is not the view's: the text is
    // the window's own program's.
    snap::GetAccessibleText(entry.Handle(), at, text);
    EXPECT_NE(text, FileText(kLines));
}

TEST_F(AccessibleText, NoTextObjectPasswordOrProcessGivesNothing)
{
    ZenityWindow entry("Label host", {"--entry", "--text=A label, no entry", "--entry-text=typed"});
    ZenityWindow password("Password host", {"--password", "--username"});
    ASSERT_TRUE(entry.Handle() && password.Handle());
    POINT at{};
    std::wstring text;
    ASSERT_TRUE(FindTextPoint(entry.Handle(), at, text));

    const RECT r = entry.Rect();
    struct Case
    {
        const char* what;
        HWND window;
        POINT point;
    };
    const Case cases[] = {
        {"the title bar", entry.Handle(), POINT{(r.left + r.right) / 2, r.top + 3}},
        {"outside the window", entry.Handle(), POINT{r.right + 50, r.bottom + 50}},
        {"no window", nullptr, at},
    };
    for (const Case& c : cases)
    {
        text = L"left over";
        EXPECT_FALSE(snap::GetAccessibleText(c.window, c.point, text)) << c.what;
        EXPECT_EQ(text, L"") << c.what;
    }
    // A password entry is never read, the user name beside it is.
    ASSERT_TRUE(Succeeds("xdotool search --name '^Password host$' windowactivate --sync"));
    ASSERT_TRUE(
        Succeeds("xdotool type --delay 20 someone && xdotool key Tab && xdotool type --delay 20 secret"));
    std::vector<std::wstring> seen;
    for (int tries = 0; tries < 50 && std::find(seen.begin(), seen.end(), L"someone") == seen.end(); ++tries)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = TextsDownTheMiddle(password.Handle());
    }
    // Not even GTK's row of bullets for it.
    EXPECT_EQ(seen, std::vector<std::wstring>{L"someone"});

    // A window that states no process.
    snaptest::ForeignWindows foreign;
    foreign.Make(0, 900, 700, 100, 60, "No process");
    XSync(foreign.Connection(), False);
    HWND plainWindow = nullptr;
    for (int tries = 0; tries < 100 && !plainWindow; ++tries)
        if (!(plainWindow = ZenityWindow::Find("No process")))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(plainWindow);
    EXPECT_FALSE(snap::GetAccessibleText(plainWindow, POINT{950, 730}, text));
}

// A program that stopped answering: the first look waits for one call's time-out, the next
// looks give up at once.
TEST_F(AccessibleText, AProgramThatHangsCostsOneBoundedWait)
{
    ZenityWindow entry("Hung host", {"--entry", "--text=Name", "--entry-text=still here"});
    ASSERT_TRUE(entry.Handle());
    POINT at{};
    std::wstring text;
    ASSERT_TRUE(FindTextPoint(entry.Handle(), at, text));
    ASSERT_EQ(text, L"still here");

    ASSERT_EQ(kill(entry.Pid(), SIGSTOP), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(snap::GetAccessibleText(entry.Handle(), at, text));
    const long first = Milliseconds(std::chrono::steady_clock::now() - start);
    // A look that asks the stopped program waits out a whole call's time-out (200 ms); one
    // that leaves it alone costs a few X round trips, however loaded the machine.
    long slowestNext = 0;
    for (int i = 0; i < 10; ++i)
    {
        start = std::chrono::steady_clock::now();
        EXPECT_FALSE(snap::GetAccessibleText(entry.Handle(), at, text));
        slowestNext = std::max(slowestNext, Milliseconds(std::chrono::steady_clock::now() - start));
    }
    kill(entry.Pid(), SIGCONT);
    EXPECT_GE(first, 150) << "the first look waited for the program";
    EXPECT_LT(first, 1500);
    EXPECT_LT(slowestNext, 200) << "one of ten more looks waited for the program";
}

// A program that answers every call late but within its time, as on a loaded machine: a look
// that finds nothing takes longer than one call's time-out in all, and the program is still
// asked by the next looks, over the text, instead of being left alone for ten seconds. On a
// heavily loaded machine one call may truly run out (this test's own thread held up with the
// program stopped), and the program is then rightly left alone: such a round is tried again
// once the program is asked again, and the test fails only when every round leaves it alone.
TEST_F(AccessibleText, AProgramSlowOnEveryCallIsStillAsked)
{
    ZenityWindow entry("Slow host", {"--entry", "--text=Name", "--entry-text=still here"});
    ASSERT_TRUE(entry.Handle());
    POINT at{};
    std::wstring text;
    ASSERT_TRUE(FindTextPoint(entry.Handle(), at, text));
    RECT r{};
    GetWindowRect(entry.Handle(), &r);
    // The OK button, at the bottom right.
    const POINT noText{r.right - 40, r.bottom - 20};
    // Brief looks at the text until one is answered or the time is over.
    const auto answeredWithin = [&](std::chrono::seconds time)
    {
        const auto until = std::chrono::steady_clock::now() + time;
        while (!snap::GetAccessibleText(entry.Handle(), at, text))
        {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    };

    constexpr long kCallTimeOutMs = 200;
    long slow = 0;
    bool found = false;
    bool stillAsked = false;
    for (int round = 0; round < 5 && !stillAsked; ++round)
    {
        // A round that left the program alone is followed by its quiet time.
        if (round > 0)
        {
            ASSERT_TRUE(answeredWithin(std::chrono::seconds(30)));
        }
        std::atomic<bool> stutter{true};
        std::thread pauses(
            [&]
            {
                while (stutter)
                {
                    kill(entry.Pid(), SIGSTOP);
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    // Time for a few answers: a call waits through a few pauses at most, far
                    // less than its time-out.
                    kill(entry.Pid(), SIGCONT);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        // Looks until one took longer than a call's time-out in all.
        slow = 0;
        found = false;
        for (int look = 0; look < 10 && slow < kCallTimeOutMs && !found; ++look)
        {
            const auto start = std::chrono::steady_clock::now();
            found = snap::GetAccessibleText(entry.Handle(), noText, text);
            slow = Milliseconds(std::chrono::steady_clock::now() - start);
        }
        stutter = false;
        pauses.join();
        kill(entry.Pid(), SIGCONT);
        EXPECT_FALSE(found);
        ASSERT_GE(slow, kCallTimeOutMs) << "no look was slower than one call's time-out";
        // Well inside the ten seconds a program left alone is not asked.
        stillAsked = answeredWithin(std::chrono::seconds(3));
    }
    EXPECT_TRUE(stillAsked) << "the program is left alone after a look of " << slow << " ms";
    EXPECT_EQ(text, L"still here");
}

// Whether something scrolls at a point, by the bus, and by a toolkit's bar of the program's
// own: the text views of GTK 3 (zenity), GTK 4 (its print editor, on the session bus) and
// Qt 5 (FeatherPad, likewise), whose bars sit in a scroll pane or one level down in the
// editor, scroll at their text; zenity's scale scrolls nowhere; xterm, which is not on the
// bus, scrolls where it has its bar and is not known to without it.
TEST_F(AccessibleText, ScrollAreasScrollAndOtherWidgetsDoNot)
{
    struct Case
    {
        std::string title;
        std::vector<std::string> argv;
        snap::ForeignScrolling expected;
    };
    const std::string session = "DBUS_SESSION_BUS_ADDRESS=" + s_bus->SessionAddress();
    const Case cases[] = {
        {"scroll text",
         {"/usr/bin/zenity", "--title=scroll text", "--text-info", "--filename=" + kLines},
         snap::ForeignScrolling::Scrolls},
        {"GTK Print Editor \u2014 lines.txt",
         {"/usr/bin/env", session, "/usr/bin/gtk4-print-editor", kLines},
         snap::ForeignScrolling::Scrolls},
        {kLines, {"/usr/bin/env", session, "/usr/bin/featherpad", kLines}, snap::ForeignScrolling::Scrolls},
        {"scroll scale",
         {"/usr/bin/zenity", "--title=scroll scale", "--scale", "--value=50"},
         snap::ForeignScrolling::DoesNotScroll},
        {"scroll bar",
         {"/usr/bin/xterm", "-sb", "-T", "scroll bar", "-e", "sleep", "600"},
         snap::ForeignScrolling::Scrolls},
        {"no scroll bar",
         {"/usr/bin/xterm", "+sb", "-T", "no scroll bar", "-e", "sleep", "600"},
         snap::ForeignScrolling::Unknown},
    };
    for (const Case& c : cases)
    {
        snaptest::ProgramWindow program(c.title, c.argv);
        ASSERT_TRUE(program.Handle()) << c.title << " shows";
        const RECT r = program.Rect();
        const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The program registers on the bus a moment after its window shows; one answer is kept
        // for a second at one point, so that the points move.
        snap::ForeignScrolling found = snap::ForeignScrolling::Unknown;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
        {
            found = snap::GetForeignScrolling(program.Handle(), POINT{centre.x + i % 5, centre.y});
            if (found == c.expected && c.expected != snap::ForeignScrolling::Unknown)
                break;
            // Unknown is what the bus answers until the program is there: asked for a while.
            if (c.expected == snap::ForeignScrolling::Unknown && i >= 10)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(int(found), int(c.expected)) << c.title;
    }
}
