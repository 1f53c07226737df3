// The window picker's text mode in the real program, as a person uses it, over zenity's GTK
// dialogs: under Xvfb with openbox, the window key (Alt+Print) with the text mode stored
// ("CaptureScrollWindow" 2), the pointer moved over the text and a click; the clipboard read
// with xclip. With an accessibility bus of the test's own (started before the dialogs, as a
// desktop session starts one) the entry and the text view give their exact lines; without
// one, the dialog gives its title as any window does, and so does xterm over its text area.
// GTK 4's and Qt's applications (gtk4-demo, GTK 4's print editor, the Qt editor FeatherPad)
// are given the bus's session bus, as a desktop gives its programs; Qt with its accessibility
// on.
#include "TestPaths.h"
#include "tests/app/ProgramWorld.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/ShellCommand.h"

#include "platform/win32/headless/TextConv.h"

#include "tests/support/AccessibilityBus.h"
#include "tests/support/Xclip.h"
#include "tests/support/ZenityWindow.h"

#include <functional>
#include <optional>
#include <signal.h>

namespace
{
using namespace snaptest;
using snap::test::ScreenSelectionShown;
using snap::test::Succeeds;

const std::string kLines = std::string(SNAP_TEST_FIXTURES) + "/accessible-text/lines.txt";

class WindowTextProgram : public ProgramWorld
{
protected:
    WindowTextProgram() : ProgramWorld("windowtext") {}

    void SetUp() override
    {
        ProgramWorld::SetUp();
        AccessibilityBus::UnsetOtherBuses();
        WriteOptions(
            [](std::string& text)
            { Replace(text, "<CaptureScrollWindow Value=\"0\" />", "<CaptureScrollWindow Value=\"2\" />"); });
    }

    // The window key, the pointer brought to the point as a hand moves, a screenshot of the
    // label, beforeClick, and the click.
    static void PickTextAt(
        POINT at, const std::string& screenshot, const std::function<void()>& beforeClick = [] {})
    {
        ASSERT_TRUE(Succeeds("xdotool key alt+Print"));
        ASSERT_TRUE(WaitFor(ScreenSelectionShown, kStateWaitMs)) << "the window picker opens";
        for (const POINT& step : {POINT{at.x - 30, at.y - 10}, POINT{at.x - 5, at.y}, at})
        {
            ASSERT_TRUE(
                Succeeds("xdotool mousemove " + std::to_string(step.x) + " " + std::to_string(step.y)));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SaveRootScreenshot(screenshot);
        beforeClick();
        ASSERT_TRUE(Succeeds("xdotool click 1"));
        ASSERT_TRUE(WaitFor([] { return !ScreenSelectionShown(); }, kStateWaitMs))
            << "the click ends the picker";
    }

    // What the clipboard holds once it holds expected, else at the end of the wait.
    static std::string PastedWhenIs(const std::string& expected)
    {
        std::string pasted;
        for (int waited = 0; waited < 10000; waited += 250)
        {
            pasted = PasteTarget("UTF8_STRING").value_or("");
            if (pasted == expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return pasted;
    }
};
} // namespace

// The entry's line and the text view's lines, each after a line feed, exactly as the dialogs
// hold them.
TEST_F(WindowTextProgram, TextModeCopiesTheEntryAndTheTextViewOfAGtkProgram)
{
    AccessibilityBus bus;
    ASSERT_TRUE(bus.Running()) << "the accessibility bus did not start: " << bus.Log();
    StartProgramWithKeys();
    // One dialog at a time: openbox puts both in the middle of the screen.
    {
        const std::string entryText = "Gr\u00fc\u00dfe \u20ac 5 \U0001F600 entry";
        ZenityWindow entry("Entry host", {"--entry", "--text=Name", "--entry-text=" + entryText});
        ASSERT_TRUE(entry.Handle()) << "zenity did not show its entry";
        // Where the entry is, seen from this process through the same layer; inside it, not on
        // its edge.
        POINT at{};
        std::wstring found;
        ASSERT_TRUE(FindTextPoint(entry.Handle(), at, found));
        PickTextAt(POINT{at.x, at.y + 6}, "window-text-gtk-entry");
        EXPECT_EQ(PastedWhenIs("\n" + entryText), "\n" + entryText);
        // A program that does not answer while the pointer moves over it (stopped here, as a
        // loaded machine's program may be for a moment): the label shows its title, and the
        // click, once it answers again, still copies the entry's text.
        const fs::path other = m_root / "other.txt";
        std::ofstream(other) << "another program's text";
        ASSERT_TRUE(CopyAsOtherProgram(other.string(), "UTF8_STRING"));
        ASSERT_EQ(kill(entry.Pid(), SIGSTOP), 0);
        struct Continue
        {
            pid_t pid;
            ~Continue() { kill(pid, SIGCONT); }
        } stopped{entry.Pid()};
        PickTextAt(POINT{at.x, at.y + 6}, "window-text-gtk-entry-stopped",
                   [&] { ASSERT_EQ(kill(entry.Pid(), SIGCONT), 0); });
        EXPECT_EQ(PastedWhenIs("\n" + entryText), "\n" + entryText);
    }
    ZenityWindow view("Lines host", {"--text-info", "--filename=" + kLines, "--width=420", "--height=300"});
    ASSERT_TRUE(view.Handle()) << "zenity did not show its text view";
    POINT at{};
    std::wstring found;
    ASSERT_TRUE(FindTextPoint(view.Handle(), at, found));
    PickTextAt(POINT{at.x, at.y + 20}, "window-text-gtk-text-view");
    const std::string lines = Read(kLines);
    EXPECT_EQ(PastedWhenIs("\n" + lines), "\n" + lines);
}

// The names of the applications on the display's accessibility bus, as its registry lists
// them, one reply of each.
static std::string ApplicationsOnTheBus()
{
    return snap::test::Shell(
               "bus=$(xprop -root AT_SPI_BUS | sed -n 's/^AT_SPI_BUS(STRING) = \"\\(.*\\)\"$/\\1/p'); "
               "for name in $(dbus-send --bus=\"$bus\" --print-reply --dest=org.a11y.atspi.Registry "
               "/org/a11y/atspi/accessible/root org.a11y.atspi.Accessible.GetChildren | "
               "sed -n 's/^ *string \"\\(.*\\)\"$/\\1/p'); do "
               "dbus-send --bus=\"$bus\" --print-reply --dest=\"$name\" /org/a11y/atspi/accessible/root "
               "org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:Name; done")
        .text;
}

// The program is on the bus, as GTK puts its programs there, while it shows nothing but its
// icon: its own windows are read there from their first showing on.
TEST_F(WindowTextProgram, TheProgramIsOnTheBusWithOnlyItsIconShown)
{
    AccessibilityBus bus;
    ASSERT_TRUE(bus.Running()) << "the accessibility bus did not start: " << bus.Log();
    StartProgramWithKeys();
    std::string names;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            names = ApplicationsOnTheBus();
            return names.find("\"snapcrest\"") != std::string::npos;
        },
        kStateWaitMs))
        << names;
}

// Text typed into GTK 4's entry, and the lines of a file opened in GTK 4's text view and in
// Qt's, exactly; GTK 4's password entry, in a window with a frame of its own, gives the title. The pointer
// goes where a person sees the text: this process's own look at the bus would still go to the bus of the test
// before.
TEST_F(WindowTextProgram, TextModeCopiesTheTextOfGtk4AndQtPrograms)
{
    AccessibilityBus bus;
    ASSERT_TRUE(bus.Running()) << "the accessibility bus did not start: " << bus.Log();
    StartProgramWithKeys();
    const std::string typed = "typed into GTK 4, 42";
    const std::string lines = Read(kLines);
    const std::string session = "DBUS_SESSION_BUS_ADDRESS=" + bus.SessionAddress();
    struct Case
    {
        std::string title;
        std::vector<std::string> command;
        std::string typed, pasted;
        double down; // where the text object is, as a part of the window's outer height
    };
    const Case cases[] = {
        {"Undo and Redo", {"/usr/bin/gtk4-demo", "--run=entry_undo"}, typed, "\n" + typed, 0.7},
        {"GTK Print Editor \u2014 lines.txt", {"/usr/bin/gtk4-print-editor", kLines}, "", "\n" + lines, 0.5},
        {kLines,
         {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "/usr/bin/featherpad", kLines},
         "",
         "\n" + lines,
         0.5},
        {"Choose a Password",
         {"/usr/bin/gtk4-demo", "--run=password_entry"},
         "secret",
         "Choose a Password",
         0.52},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        std::vector<std::string> command{"/usr/bin/env", session};
        command.insert(command.end(), c.command.begin(), c.command.end());
        ProgramWindow program(c.title, command);
        ASSERT_TRUE(program.Handle()) << "the window did not show";
        if (!c.typed.empty())
        {
            ASSERT_TRUE(Succeeds("xdotool type --delay 5 '" + c.typed + "'"));
        }
        const RECT r = program.Rect();
        // Time for the program to register its window's objects on the bus.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        PickTextAt(POINT{(r.left + r.right) / 2, r.top + LONG((r.bottom - r.top) * c.down)},
                   "window-text-toolkit-" + std::to_string(&c - cases + 1));
        EXPECT_EQ(PastedWhenIs(c.pasted), c.pasted);
    }
}

// Without an accessibility bus a window gives its title, also where the pointer is over an inner
// window of the program's own (xterm's text area).
TEST_F(WindowTextProgram, WithoutAnAccessibilityBusTextModeCopiesTheTitle)
{
    ASSERT_FALSE(AccessibilityBus::Announced());
    const struct
    {
        std::string title;
        std::vector<std::string> command;
    } cases[] = {
        {"Entry without bus",
         {"/usr/bin/zenity", "--title=Entry without bus", "--entry", "--text=Name",
          "--entry-text=not readable"}},
        {"Terminal without bus",
         {"/usr/bin/xterm", "-T", "Terminal without bus", "-geometry", "60x12+80+80", "-e", "sleep", "600"}},
    };
    StartProgramWithKeys();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        ProgramWindow program(c.title, c.command);
        ASSERT_TRUE(program.Handle()) << "the window did not show";
        const RECT r = program.Rect();
        PickTextAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2},
                   "window-text-without-bus-" + std::to_string(&c - cases + 1));
        EXPECT_EQ(PastedWhenIs(c.title), c.title);
    }
}
