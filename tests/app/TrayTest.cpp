// The program's tray icon, menu, hot keys and session end, as a person meets them: the real
// program under Xvfb with openbox, our XEmbed tray host and, where a key must be taken, a
// second X client that holds it. Boxes go to a log file (SNAPCREST_MESSAGE_BOX_LOG) where a
// test reads what the program said; the capture commands that are not there yet say so in a
// box, the window key's picker is looked for among the root window's children and the colour
// key's lens by its ring. The hot keys are the shipped options' (the tests' openbox binds no
// keys of its own). The options dialog is driven with the keyboard; its language tests offer
// a second language translated by a few texts (tests/fixtures/languages).
#include "TestPaths.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/ShellCommand.h"

#include "framework/ProgramInfo.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/detail/Autostart.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessEnded.h"
#include "tests/support/ProgramWindows.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using snap::test::ReadLines;
using snap::test::ScreenSelectionShown;
using snap::test::Succeeds;
using snaptest::kStateWaitMs;

const std::wstring kTitle = L"SnapcrestShellIconWND";

class Tray : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        static const std::string base = std::getenv("HOME");
        m_root = base + "/tray" + std::to_string(++counter);
        ASSERT_TRUE(Succeeds("mkdir -p " + m_root + "/home " + m_root + "/config " + m_root + "/cache " +
                             m_root + "/data && mkdir -m 700 " + m_root + "/runtime"));
        setenv("HOME", (m_root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/runtime").c_str(), 1);
        m_boxes = m_root + "/boxes.log";
        setenv("SNAPCREST_MESSAGE_BOX_LOG", m_boxes.c_str(), 1);
        const std::string answers = m_root + "/no-answers";
        std::ofstream{answers};
        setenv("SNAPCREST_FILE_DIALOG_ANSWERS", answers.c_str(), 1);
    }

    void TearDown() override
    {
        for (auto* child : {m_program.get(), m_tray.get(), m_holder.get()})
            if (child && child->WaitFor(0) == -2)
            {
                kill(child->Pid(), SIGKILL);
                child->Wait();
            }
        for (const pid_t other : m_others)
            if (!snaptest::ProcessEnded(other))
                kill(other, SIGKILL);
        unsetenv("SNAPCREST_PROGRAM_DIR");
        unsetenv("LOCPATH");
        unsetenv("SNAPCREST_MESSAGE_BOX_LOG");
        unsetenv("SNAPCREST_FILE_DIALOG_ANSWERS");
    }

    void StartTray()
    {
        m_trayLog = m_root + "/tray" + std::to_string(++m_trays) + ".log";
        m_tray =
            std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{SNAP_TRAY_HOST, m_trayLog});
        ASSERT_TRUE(WaitForLine(m_trayLog, "ready", kStateWaitMs));
    }

    void StartProgram()
    {
        m_program = std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{SNAPCREST_PROGRAM});
        for (int waited = 0; waited < 20000 && !FindWindowW(nullptr, kTitle.c_str()); waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const HWND window = FindWindowW(nullptr, kTitle.c_str());
        ASSERT_NE(window, nullptr) << "the program made no window";
        // The window comes before the hot keys; a message its loop answers comes after them.
        COPYDATASTRUCT data{0, 0, nullptr};
        DWORD_PTR result = 0;
        ASSERT_NE(SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                      SMTO_ABORTIFHUNG, 20000, &result),
                  0)
            << "the program's loop does not answer";
    }

    // The tray and the program, whose desktop opener is a stand-in noting each page it gets in
    // the returned file; no desktop file names a browser for .htm, so pages go to the opener.
    std::string StartWithStandInOpener()
    {
        const std::string opened = m_root + "/opened";
        const char* path = std::getenv("PATH");
        const std::string before = path ? path : "";
        setenv("PATH", (std::string(SNAP_TEST_FIXTURES) + "/openers:" + before).c_str(), 1);
        setenv("FAKE_OPEN_LOG", opened.c_str(), 1);
        Succeeds("mkdir -p " + m_root + "/no-data");
        setenv("XDG_DATA_DIRS", (m_root + "/no-data").c_str(), 1);
        StartTray();
        StartProgram();
        setenv("PATH", before.c_str(), 1);
        unsetenv("XDG_DATA_DIRS");
        unsetenv("FAKE_OPEN_LOG");
        return opened;
    }

    // A shell command printing the options dialog's own window: mapped after the toolbar,
    // which may match the title too.
    static std::string OptionsDialogQuery(const std::string& pid)
    {
        return "for w in $(xdotool search --onlyvisible --pid " + pid +
               " --name '^Options$'); do xprop -id $w WM_NAME _NET_WM_WINDOW_TYPE | grep -qx "
               "'WM_NAME(STRING) = \"Options\"' && xprop -id $w _NET_WM_WINDOW_TYPE | grep -q = && echo $w; "
               "done | tail -n1";
    }

    // What the shell command prints on its standard output.
    static std::string Printed(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = popen(("(" + command + ") 2>/dev/null").c_str(), "r"))
        {
            char buffer[256];
            while (fgets(buffer, sizeof buffer, pipe))
                text += buffer;
            pclose(pipe);
        }
        return text;
    }

    // The centre and size (x, y, width, height) of the first window that the shell command
    // names, as xdotool sees it.
    static std::array<int, 4> CentreAndSize(const std::string& find)
    {
        std::istringstream words(Printed("w=$(" + find +
                                         " | head -n1); eval $(xdotool getwindowgeometry "
                                         "--shell $w); echo $X $Y $WIDTH $HEIGHT"));
        int x = 0, y = 0, w = 0, h = 0;
        words >> x >> y >> w >> h;
        return std::array<int, 4>{x + w / 2, y + h / 2, w, h};
    }

    // The centre of the work area that the window manager gives (x, y).
    static std::array<int, 2> WorkAreaCentre()
    {
        std::istringstream words(Printed("xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g'"));
        int x = 0, y = 0, w = 0, h = 0;
        words >> x >> y >> w >> h;
        return std::array<int, 2>{x + w / 2, y + h / 2};
    }

    // The first line that the shell command prints, without its end; empty when none.
    static std::string FirstLineOf(const std::string& command)
    {
        const std::string text = Printed(command);
        return text.substr(0, text.find('\n'));
    }

    // Presses keys (xdotool's names, blank-separated) in the window once it has the keyboard;
    // false when it never gets it (the window manager, slow under load, is asked again).
    static bool PressIn(const std::string& window, const std::string& keys)
    {
        if (window.empty())
            return false;
        const std::string focused = "[ \"$(xdotool getwindowfocus 2>/dev/null)\" = " + window + " ]";
        // A window manager starved by a loaded machine takes its time with a new window.
        for (int waited = 0; !Succeeds(focused); waited += 100)
        {
            if (waited > 60000)
            {
                Succeeds(
                    "echo 'focus:' $(xdotool getwindowfocus); xprop -root _NET_ACTIVE_WINDOW; xprop -id " +
                    window + " WM_NAME _NET_WM_VISIBLE_NAME _OB_APP_TITLE WM_STATE >&2");
                return false;
            }
            if (waited % 2000 == 0)
                Succeeds("xdotool windowactivate " + window + " >/dev/null 2>&1");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return Succeeds("xdotool key " + keys);
    }

    // Whether the dialog that query finds shows within 20 s.
    static bool WaitForOptionsDialog(const std::string& query)
    {
        for (int waited = 0; waited <= 20000; waited += 100)
        {
            if (Succeeds("test -n \"$(" + query + ")\""))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Whether a line starting with prefix shows in the file within milliseconds.
    static bool WaitForLine(const std::string& path, const std::string& prefix, int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += 50)
        {
            for (const std::string& line : ReadLines(path))
                if (line.rfind(prefix, 0) == 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Whether count lines starting with prefix show in the file within milliseconds.
    static bool WaitForLineCount(const std::string& path, const std::string& prefix, size_t count,
                                 int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += 50)
        {
            size_t found = 0;
            for (const std::string& line : ReadLines(path))
                found += line.rfind(prefix, 0) == 0;
            if (found >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Whether the toolbar's capture bar shows its own colour (RGB 127, 179, 229) within
    // milliseconds (a point below the title bar, whether the window manager reports the frame
    // or the client; 8 or 16 bits a channel): a window just mapped is black until it paints.
    static bool WaitForToolbarPaint(pid_t pid, int milliseconds)
    {
        const std::string probe =
            "for w in $(xdotool search --onlyvisible --pid " + std::to_string(pid) +
            " --name '^Snapcrest$'); do xprop -id $w _NET_WM_WINDOW_TYPE | grep -q = || continue; "
            "eval $(xdotool getwindowgeometry --shell $w); "
            "case $(convert x:root -crop 1x1+$((X + 4))+$((Y + 40)) -format '%[hex:p{0,0}]' info:) in "
            "7FB3E5|7F7FB3B3E5E5) exit 0;; esac; done; exit 1";
        for (int waited = 0; waited <= milliseconds; waited += 100)
        {
            if (Succeeds(probe))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    bool WaitForBoxCount(size_t count, int milliseconds) const
    {
        for (int waited = 0; waited <= milliseconds; waited += 50)
        {
            if (ReadLines(m_boxes).size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The toolbar's window when it shows, else empty.
    static std::string ToolbarWindow(pid_t pid)
    {
        // The tray icon's window has the product's name too, but no window type.
        return FirstLineOf(
            "for w in $(xdotool search --onlyvisible --pid " + std::to_string(pid) +
            " --name '^Snapcrest$'); do xprop -id $w _NET_WM_WINDOW_TYPE | grep -q = && echo $w; "
            "done");
    }

    static bool ToolbarVisible(pid_t pid) { return !ToolbarWindow(pid).empty(); }

    static bool WaitForToolbar(pid_t pid, int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += 100)
        {
            if (ToolbarVisible(pid))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The colour picker's lens around the pointer at (640, 512): its blue ring 47 pixels
    // above the pointer, where the screen is otherwise black.
    static bool LensShown()
    {
        FILE* pipe = popen("import -window root -crop 1x1+641+466 -depth 8 txt:- 2>/dev/null", "r");
        if (!pipe)
            return false;
        std::string text;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
        const size_t hash = text.rfind('#');
        if (hash == std::string::npos || text.size() < hash + 7)
            return false;
        const unsigned long rgb = std::stoul(text.substr(hash + 1, 6), nullptr, 16);
        return (rgb & 0xFF) > ((rgb >> 16) & 0xFF) + 60;
    }

    // Whether shown() gives want within milliseconds.
    static bool WaitForState(bool (*shown)(), bool want, int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += 100)
        {
            if (shown() == want)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static void Screenshot(const std::string& name, const std::string& crop = "")
    {
        snaptest::SaveRootScreenshot(name, crop);
    }

    std::string CollectionFile() const
    {
        return snap::NativePath(GetCollectionFolder().str()) + "ImageCache.bin";
    }

    // The process of the program instance whose hidden window is there, other than the one
    // given; 0 when there is none.
    static pid_t OtherInstance(pid_t than)
    {
        std::istringstream words(Printed("for w in $(xdotool search --name '^SnapcrestShellIconWND$'); do "
                                         "xprop -id $w _NET_WM_PID | sed -n 's/.*= //p'; done"));
        for (long pid = 0; words >> pid;)
            if (pid > 0 && pid != than)
                return pid_t(pid);
        return 0;
    }

    // A program folder of the shipped files whose options offer Russian after English: the
    // program's second language, translated by a few texts of a fixture
    // (tests/fixtures/languages). The program started next uses it.
    void UseFixtureLanguage()
    {
        const std::string program = m_root + "/program";
        ASSERT_TRUE(Succeeds("cp -r " + std::string(SNAP_RESOURCE_DIR) + " " + program + " && cp " +
                             SNAP_TEST_FIXTURES + "/languages/russian.xml " + SNAP_TEST_FIXTURES +
                             "/languages/lwrussian.xml " + program));
        std::string options = snap::test::ReadFile(program + "/options.xml");
        const std::string english = "<Language Name=\"English\" Value=\"1033\" LanguageXML=\"english.xml\" "
                                    "PrimaryLangID=\"9\" SubLangID=\"1\" />";
        const size_t at = options.find(english);
        ASSERT_NE(at, std::string::npos);
        options.insert(at + english.size(),
                       "\n\t\t\t<Language Name=\"Russian\" Value=\"1049\" "
                       "LanguageXML=\"russian.xml\" PrimaryLangID=\"25\" SubLangID=\"1\" />");
        std::ofstream(program + "/options.xml", std::ios::binary | std::ios::trunc) << options;
        setenv("SNAPCREST_PROGRAM_DIR", program.c_str(), 1);
    }

    // Opens the options dialog through the tray menu's command and, in its first field, the
    // language list (which has the keyboard when the dialog opens), moves on to the language
    // after English. The dialog's window, empty when it did not show.
    std::string ChooseTheLanguageAfterEnglish()
    {
        if (!PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_COMMAND, 139, 0))
            return std::string();
        const std::string find = OptionsDialogQuery(std::to_string(m_program->Pid()));
        if (!WaitForOptionsDialog(find))
            return std::string();
        const std::string dialog = FirstLineOf(find);
        return PressIn(dialog, "Down") ? dialog : std::string();
    }

    std::string OptionsFile() const { return m_root + "/config/VarnelDocuments/Snapcrest/options.xml"; }

    std::string m_root, m_boxes, m_trayLog;
    int m_trays = 0;
    std::unique_ptr<snaptest::ChildProcess> m_tray, m_program;
    // A second X client holding a key, where a test needs one.
    std::unique_ptr<snaptest::ChildProcess> m_holder;
    // Instances that are no child of the test (a restarted program), ended at tear-down.
    std::vector<pid_t> m_others;
};
} // namespace

TEST_F(Tray, TheIconDocksAClickShowsTheToolbarAndExitFromTheMenuSavesTheCollection)
{
    StartTray();
    StartProgram();
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs)) << "the icon did not dock";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screenshot("tray-icon-docked", "96x24+0+0");
    // The product's icon, not the tray's grey, in the middle of the first place.
    EXPECT_FALSE(
        Succeeds("[ \"$(convert x:root -crop 1x1+12+12 -format '%[hex:p{0,0}]' info:)\" = 808080 ]"));
    EXPECT_FALSE(ToolbarVisible(m_program->Pid()));

    Succeeds("xdotool mousemove 12 12 click 1 sleep 0.1 click 1");
    EXPECT_TRUE(WaitForToolbar(m_program->Pid(), kStateWaitMs)) << "a click on the icon shows the toolbar";
    // The window is mapped before its first paint: the picture waits for the paint.
    EXPECT_TRUE(WaitForToolbarPaint(m_program->Pid(), kStateWaitMs)) << "the toolbar paints itself";
    Screenshot("tray-click-toolbar");
    EXPECT_TRUE(
        Succeeds("for w in $(xdotool search --onlyvisible --pid " + std::to_string(m_program->Pid()) +
                 " --name '^Snapcrest$'); do xprop -id $w _NET_WM_WINDOW_TYPE | grep -q = || continue; "
                 "xprop -id $w _NET_WM_ICON | grep -q 'Icon (16 x 16)' && exit 0; done; exit 1"))
        << "the toolbar window carries the program's icon";
    EXPECT_TRUE(WaitForLine(m_trayLog, "gone", kStateWaitMs))
        << "the icon leaves the tray while the toolbar shows";

    // Esc closes the toolbar, and the icon comes back for its menu.
    Succeeds("xdotool key Escape");
    EXPECT_TRUE(WaitForLineCount(m_trayLog, "docked", 2, kStateWaitMs))
        << "the icon is back once the toolbar hides";
    Succeeds("xdotool mousemove 12 12 click 3 sleep 1");
    Screenshot("tray-menu", "320x160+0+0");
    // The menu opens at the pointer, also after the toolbar was shown and hidden: its window
    // is the program's override-redirect one at 12, 12.
    std::istringstream menu(Printed("for w in $(xdotool search --onlyvisible --classname '^snapcrest$'); do "
                                    "xwininfo -id $w | grep -q 'Override Redirect State: yes' || continue; "
                                    "xwininfo -id $w | sed -n 's/.*Absolute upper-left [XY]: *//p; "
                                    "s/.*Width: *//p' | tr '\\n' ' '; echo; done"));
    bool menuAtPointer = false;
    for (int x = 0, y = 0, width = 0; menu >> x >> y >> width;)
        menuAtPointer |= width > 40 && std::abs(x - 12) <= 8 && std::abs(y - 12) <= 8;
    EXPECT_TRUE(menuAtPointer) << "the menu opens at the pointer";
    // The last item of the menu is Exit.
    Succeeds("xdotool key Up sleep 0.3 key Return");
    EXPECT_EQ(m_program->WaitFor(20000), 0) << "Exit ends the program";
    EXPECT_TRUE(WaitForLineCount(m_trayLog, "gone", 2, kStateWaitMs)) << "the icon leaves the tray";
    std::ifstream collection(CollectionFile(), std::ios::binary);
    EXPECT_TRUE(collection.good()) << "ImageCache.bin saved at exit";
}

// A Debian tray that no one here wrote: trayer, a GtkSocket tray, sizes the icon from its
// size hints (without them it is one pixel wide) and gives it the panel's height.
TEST_F(Tray, TheIconDocksVisiblyInTrayerAndAClickReachesTheProgram)
{
    const std::string trayer = FirstLineOf("command -v trayer");
    if (trayer.empty())
        GTEST_SKIP() << "trayer is not installed";
    m_tray = std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{
        trayer, "--edge", "top", "--align", "left", "--widthtype", "request", "--height", "24"});
    ASSERT_TRUE(WaitForState([] { return Succeeds("xwininfo -root -children | grep -q '\"trayer\"'"); }, true,
                             kStateWaitMs));
    StartProgram();
    // The icon window: the program's, inside trayer's panel.
    const std::string icon =
        "panel=$(xwininfo -root -tree | sed -n 's/^ *\\(0x[0-9a-f]*\\) \"panel\": (\"panel\" "
        "\"trayer\").*/\\1/p' | "
        "head -n1); [ -n \"$panel\" ] && xwininfo -tree -id $panel | "
        "sed -n 's/^ *\\(0x[0-9a-f]*\\) .*(\"snapcrest\" \"Snapcrest\").*/\\1/p' | head -n1";
    std::string window;
    for (int waited = 0; waited <= kStateWaitMs && window.empty(); waited += 100)
    {
        window = FirstLineOf(icon);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << "the icon did not dock in trayer";
    EXPECT_TRUE(Succeeds("xprop -id " + window + " WM_NORMAL_HINTS | grep -q 'minimum size: 24 by 24'"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::istringstream geometry(
        Printed("xwininfo -id " + window +
                " | sed -n 's/.*Absolute upper-left X: *//p; s/.*Absolute upper-left Y: *//p; "
                "s/.*Width: *//p; s/.*Height: *//p'"));
    int x = 0, y = 0, width = 0, height = 0;
    geometry >> x >> y >> width >> height;
    Screenshot("trayer-icon", snaptest::ScreenPart(0, 0, 96, 32));
    ASSERT_GE(width, 16) << "the icon is too narrow to see";
    ASSERT_GE(height, 16);
    // The icon's own pixels, drawn at its size: the camera's blue body left of the lens, the
    // lens's dark glass in the middle, and the tray's background in the transparent corner.
    const int side = std::min(width, height);
    const int left = x + (width - side) / 2, top = y + (height - side) / 2;
    const auto colour = [](int px, int py)
    {
        return FirstLineOf("convert x:root -crop 1x1+" + std::to_string(px) + "+" + std::to_string(py) +
                           " -depth 8 -format '%[hex:p{0,0}]' info:");
    };
    EXPECT_EQ(colour(left + side * 5 / 32, top + side * 19 / 32), "1F4E8C");
    EXPECT_EQ(colour(left + side / 2, top + side * 19 / 32), "0B2545");
    EXPECT_NE(colour(left, top), "1F4E8C");

    Succeeds("xdotool mousemove " + std::to_string(left + side / 2) + " " + std::to_string(top + side / 2) +
             " click 1 sleep 0.1 click 1");
    EXPECT_TRUE(WaitForToolbar(m_program->Pid(), kStateWaitMs))
        << "a click on the icon in trayer shows the toolbar";
    kill(m_program->Pid(), SIGTERM);
    EXPECT_EQ(m_program->WaitFor(20000), 0);
}

// The console stays quiet at start: no wxWidgets line about a window placed before its top
// level shows (the options dialog's pages are made hidden at start), no GTK critical.
TEST_F(Tray, TheStartSaysNothingAboutHiddenWindowsOrCriticals)
{
    StartTray();
    const std::string console = m_root + "/console.log";
    m_program = std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{
        "/bin/sh", "-c", std::string("exec ") + SNAPCREST_PROGRAM + " 2>" + console});
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(m_program->Pid(), SIGTERM);
    EXPECT_EQ(m_program->WaitFor(20000), 0);
    for (const std::string& line : ReadLines(console))
    {
        EXPECT_EQ(line.find("cannot work when toplevel window is not shown"), std::string::npos) << line;
        EXPECT_EQ(line.find("-CRITICAL"), std::string::npos) << line;
    }
}

TEST_F(Tray, ANewTrayGetsTheIconAgain)
{
    StartTray();
    StartProgram();
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));
    kill(m_tray->Pid(), SIGTERM);
    m_tray->Wait();
    StartTray();
    EXPECT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs)) << "TaskbarCreated adds the icon again";
    kill(m_program->Pid(), SIGTERM);
    EXPECT_EQ(m_program->WaitFor(20000), 0);
}

TEST_F(Tray, WithoutATrayTheProgramRunsAndSigtermSavesTheCollection)
{
    StartProgram();
    const std::string image = m_root + "/a.png";
    ASSERT_TRUE(Succeeds("convert -size 40x20 xc:red " + image));
    snaptest::ChildProcess second({SNAPCREST_PROGRAM, "-i", image});
    EXPECT_EQ(second.WaitFor(kStateWaitMs), 0) << "the second start reaches the program without a tray";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(m_program->Pid(), SIGTERM);
    EXPECT_EQ(m_program->WaitFor(20000), 0);
    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 1u);
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"a");
}

// The session ends (SIGTERM) while the options dialog runs: the dialog ends, the program saves
// its collection and ends, as it does without a dialog.
TEST_F(Tray, SigtermWhileTheOptionsDialogRunsEndsTheProgram)
{
    StartTray();
    StartProgram();
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));
    ASSERT_TRUE(PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_COMMAND, 139, 0));
    ASSERT_TRUE(WaitForOptionsDialog(OptionsDialogQuery(std::to_string(m_program->Pid()))));
    kill(m_program->Pid(), SIGTERM);
    EXPECT_EQ(m_program->WaitFor(20000), 0) << "the program did not end";
    std::ifstream collection(CollectionFile(), std::ios::binary);
    EXPECT_TRUE(collection.good()) << "ImageCache.bin saved at exit";
}

TEST_F(Tray, EachHotKeyReachesItsCommand)
{
    StartProgram();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(ReadLines(m_boxes).empty()) << "every key registered";

    Succeeds("xdotool key ctrl+shift+t");
    EXPECT_TRUE(WaitForToolbar(m_program->Pid(), kStateWaitMs)) << "CaptureKey shows the toolbar";
    Screenshot("hotkey-toolbar");

    // The window key opens the window picker over the screen; Esc cancels it, adding nothing.
    Succeeds("xdotool key alt+Print");
    EXPECT_TRUE(WaitForState(ScreenSelectionShown, true, kStateWaitMs))
        << "alt+Print shows the window picker";
    Screenshot("hotkey-window-picker");
    Succeeds("xdotool key Escape");
    EXPECT_TRUE(WaitForState(ScreenSelectionShown, false, kStateWaitMs)) << "Esc ends the window picker";
    // The resize key opens the resize picker, over the screen as well.
    Succeeds("xdotool key ctrl+shift+r");
    EXPECT_TRUE(WaitForState(ScreenSelectionShown, true, kStateWaitMs))
        << "ctrl+shift+r shows the resize picker";
    Succeeds("xdotool key Escape");
    EXPECT_TRUE(WaitForState(ScreenSelectionShown, false, kStateWaitMs)) << "Esc ends the resize picker";

    const bool ocr = IsModiInstalled() != FALSE;
    struct Key
    {
        const char* keys;
        const char* box;
    };
    const Key keys[] = {
        {"ctrl+shift+x", nullptr},
    };
    std::vector<std::string> expected;
    for (const Key& key : keys)
    {
        const bool text = std::string(key.keys) == "ctrl+shift+x";
        Succeeds(std::string("xdotool key ") + key.keys);
        if (text)
        {
            // With the OCR library the key opens the rubber band, which Esc cancels silently;
            // an Esc before the band is open would leave it open and every later key refused.
            std::this_thread::sleep_for(std::chrono::milliseconds(ocr ? 2500 : 500));
            if (ocr)
                Succeeds("xdotool key Escape");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            continue;
        }
        expected.push_back(key.box);
        ASSERT_TRUE(WaitForBoxCount(expected.size(), kStateWaitMs)) << key.keys;
    }
    const std::vector<std::string> boxes = ReadLines(m_boxes);
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i].rfind(expected[i], 0), 0u) << boxes[i];

    // The colour key opens the picker, whose lens rings the pointer; Esc closes it. Held
    // down, the key gives one command: the repeats while the picker runs are refused, and
    // none opens it again afterwards.
    Succeeds("xdotool mousemove 640 512");
    Succeeds("xdotool key ctrl+shift+c");
    ASSERT_TRUE(WaitForState(LensShown, true, kStateWaitMs)) << "ctrl+shift+c";
    Screenshot("hotkey-colour-picker", "240x240+520+392");
    Succeeds("xdotool key Escape");
    ASSERT_TRUE(WaitForState(LensShown, false, kStateWaitMs)) << "Esc";
    Succeeds("xdotool keydown ctrl+shift+c sleep 1.5 keyup ctrl+shift+c");
    ASSERT_TRUE(WaitForState(LensShown, true, kStateWaitMs));
    Succeeds("xdotool key Escape");
    ASSERT_TRUE(WaitForState(LensShown, false, kStateWaitMs)) << "Esc after the held key";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_FALSE(LensShown()) << "a held key opened the picker again";
    EXPECT_EQ(ReadLines(m_boxes).size(), expected.size());
}

TEST_F(Tray, AKeyHeldByAnotherClientIsNamedAtStartAndTheOthersStillWork)
{
    // Ctrl+Shift+C: ControlMask 4 | ShiftMask 1.
    snaptest::ChildProcess holder({SNAP_KEY_HOLDER, "c", "5"});
    ASSERT_EQ(holder.ReadLine(), "held");
    StartProgram();
    ASSERT_TRUE(WaitForBoxCount(1, kStateWaitMs));
    EXPECT_EQ(ReadLines(m_boxes)[0],
              "The hot key for colour capture is used by another program. Choose another one "
              "in the options.");
    Succeeds("xdotool key ctrl+shift+r");
    EXPECT_TRUE(WaitForState(ScreenSelectionShown, true, kStateWaitMs)) << "another key still works";
    Succeeds("xdotool key Escape");
    EXPECT_TRUE(WaitForState(ScreenSelectionShown, false, kStateWaitMs));
    kill(holder.Pid(), SIGTERM);
}

// The tray menu's Options runs the options dialog: the icon goes while it runs (its hot-key
// fields try their combinations meanwhile) and the program's keys and icon come back after
// it; F1 asks the help for the topic of the tab shown
// (the desktop opener is a stand-in that notes the page).
TEST_F(Tray, TheOptionsDialogRunsWithoutIconAndGivesKeysAndIconBack)
{
    const std::string opened = StartWithStandInOpener();
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));
    const std::string holdR = std::string(SNAP_KEY_HOLDER) + " r 5 1 >/dev/null";
    EXPECT_FALSE(Succeeds(holdR)) << "the program holds Ctrl+Shift+R";

    ASSERT_TRUE(PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_COMMAND, 139, 0));
    const std::string pid = std::to_string(m_program->Pid());
    const std::string find = OptionsDialogQuery(pid);
    const bool shown = WaitForOptionsDialog(find);
    ASSERT_TRUE(shown) << "the options command shows no dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Screenshot("tray-options-dialog");
    EXPECT_TRUE(WaitForLine(m_trayLog, "gone", kStateWaitMs)) << "the icon goes while the dialog runs";
    // Its owner, the toolbar, is hidden: in the middle of the work area.
    const auto placed = CentreAndSize(find);
    const auto middle = WorkAreaCentre();
    EXPECT_NEAR(placed[0], middle[0], 12);
    EXPECT_NEAR(placed[1], middle[1], 40);

    // F1 on the general page, then on each next tab: the help topic of the page shown, 200 to
    // 204, each asked once. The tabs are walked with the arrow keys from the general page's tab
    // (before the first field, the language list, which has the keyboard when the dialog
    // opens): Ctrl+Page Down on the image-capture page would turn its own profile tabs.
    const std::string dialog = FirstLineOf(find);
    const char* keys[] = {"F1", "shift+Tab Right F1", "Right F1", "Right F1", "Right F1"};
    for (int page = 0; page <= 4; ++page)
    {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_TRUE(PressIn(dialog, keys[page]))
            << "the dialog never has the keyboard; it is with " << FirstLineOf("xdotool getwindowfocus");
        ASSERT_TRUE(WaitForLineCount(opened, "", size_t(page) + 1, kStateWaitMs)) << "F1 opens no help";
        const std::string line = ReadLines(opened)[size_t(page)];
        EXPECT_NE(line.find("docs/en/topic" + std::to_string(200 + page) + ".htm"), std::string::npos)
            << line;
    }
    EXPECT_EQ(ReadLines(opened).size(), 5u);

    ASSERT_TRUE(PressIn(dialog, "Escape"));
    EXPECT_TRUE(snaptest::WaitFor([&] { return !Succeeds("test -n \"$(" + find + ")\""); }, kStateWaitMs))
        << "Esc does not end the dialog";
    EXPECT_TRUE(WaitForLineCount(m_trayLog, "docked", 2, kStateWaitMs))
        << "the icon is back after the dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Succeeds(holdR)) << "registered again afterwards";
}

// A language whose locale is installed (Russian, the program's second language, with
// ru_RU.UTF-8, which scripts/install-deps generates): choosing it asks whether to restart (the
// box log answers OK); the dialog ends with the restart, the options keep the language and a
// new process starts in it, its texts from the fixture's translation: the box naming a hot
// key that another client holds (the same box as at the first start, in English there) and
// the tray menu (screenshot).
TEST_F(Tray, ALanguageWithItsLocaleRestartsTheProgramInIt)
{
    if (!Succeeds("locale -a | grep -qix ru_RU.utf8"))
        GTEST_SKIP() << "ru_RU.UTF-8 is not installed (scripts/install-deps generates it)";
    UseFixtureLanguage();
    // Ctrl+Shift+C, the colour key: ControlMask 4 | ShiftMask 1.
    m_holder = std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{SNAP_KEY_HOLDER, "c", "5"});
    ASSERT_EQ(m_holder->ReadLine(), "held");
    StartTray();
    StartProgram();
    unsetenv("SNAPCREST_PROGRAM_DIR");
    ASSERT_TRUE(WaitForBoxCount(1, kStateWaitMs));
    EXPECT_EQ(ReadLines(m_boxes)[0], "The hot key for colour capture is used by another program. Choose "
                                     "another one in the options.");
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));

    const pid_t first = m_program->Pid();
    ASSERT_FALSE(ChooseTheLanguageAfterEnglish().empty()) << "the options dialog did not show";
    ASSERT_TRUE(WaitForBoxCount(2, kStateWaitMs)) << "no restart question";
    EXPECT_EQ(m_program->WaitFor(30000), 0) << "the program does not end for its restart";
    EXPECT_TRUE(Succeeds("grep -q '<Languages Name=\"Language\" Value=\"1049\"' " + OptionsFile()))
        << "the language is not stored";
    pid_t restarted = 0;
    ASSERT_TRUE(snaptest::WaitFor([&] { return (restarted = OtherInstance(first)) != 0; }, kStateWaitMs))
        << "no new instance";
    m_others.push_back(restarted);
    ASSERT_TRUE(WaitForBoxCount(3, kStateWaitMs));
    const std::vector<std::string> boxes = ReadLines(m_boxes);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1], "Snapcrest must be restarted to show the new language. Restart it now?");
    EXPECT_EQ(boxes[2], "Сочетание клавиш для захвата цвета занято другой программой. Выберите другое в "
                        "параметрах.");

    // The new instance shows its toolbar as it takes over; Esc hides it and the icon's menu
    // shows the fixture's texts.
    ASSERT_TRUE(WaitForToolbar(restarted, kStateWaitMs));
    ASSERT_TRUE(PressIn(ToolbarWindow(restarted), "Escape"));
    ASSERT_TRUE(snaptest::WaitFor(
        [&]
        {
            const std::vector<std::string> tray = ReadLines(m_trayLog);
            return !ToolbarVisible(restarted) && !tray.empty() && tray.back().rfind("docked", 0) == 0;
        },
        kStateWaitMs))
        << "the new instance's icon is not in the tray";
    Succeeds("xdotool mousemove 12 12 click 3");
    // The menu below the icon, over the black screen.
    EXPECT_TRUE(snaptest::WaitFor(
        [] {
            return !Succeeds(
                "[ \"$(convert x:root -crop 1x1+60+40 -format '%[hex:p{0,0}]' info:)\" = 000000 ]");
        },
        kStateWaitMs));
    Screenshot("language-restarted-tray-menu", "320x160+0+0");
    Succeeds("xdotool key Escape");
    kill(restarted, SIGTERM);
    EXPECT_TRUE(snaptest::WaitFor([&] { return snaptest::ProcessEnded(restarted); }, kStateWaitMs));
}

// The same language where its locale is not installed (the program's locales are only those
// of a folder holding C.UTF-8): the choice goes back to English without a question, OK keeps
// English stored, and the program goes on without a restart.
TEST_F(Tray, ALanguageWithoutItsLocaleGoesBackSilently)
{
    UseFixtureLanguage();
    const std::string locales = m_root + "/locales";
    ASSERT_TRUE(Succeeds("mkdir -p " + locales + " && ln -s /usr/lib/locale/C.utf8 " + locales + "/C.utf8"));
    setenv("LOCPATH", locales.c_str(), 1);
    StartTray();
    StartProgram();
    unsetenv("LOCPATH");
    unsetenv("SNAPCREST_PROGRAM_DIR");
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));

    const std::string dialog = ChooseTheLanguageAfterEnglish();
    ASSERT_FALSE(dialog.empty()) << "the options dialog did not show";
    Screenshot("language-without-locale");
    // OK, the default button.
    ASSERT_TRUE(PressIn(dialog, "Return"));
    EXPECT_TRUE(WaitForLineCount(m_trayLog, "docked", 2, kStateWaitMs)) << "the dialog does not end";
    EXPECT_TRUE(Succeeds("grep -q '<Languages Name=\"Language\" Value=\"1033\"' " + OptionsFile()))
        << "OK stored another language than English";
    EXPECT_EQ(ReadLines(m_boxes), std::vector<std::string>{});
    EXPECT_EQ(m_program->WaitFor(0), -2) << "the program ended";
    EXPECT_EQ(OtherInstance(m_program->Pid()), 0) << "another instance started";
    PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
    EXPECT_EQ(m_program->WaitFor(20000), 0);
}

// The toolbar's Options button runs the same dialog; choosing the small buttons there and
// OK stores the choice, and the toolbar shows them at once (screenshot).
TEST_F(Tray, TheToolbarsOptionsButtonRunsTheDialogAndAppliesTheButtonSize)
{
    StartTray();
    StartProgram();
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));
    Succeeds("xdotool mousemove 12 12 click 1 sleep 0.1 click 1");
    ASSERT_TRUE(WaitForToolbar(m_program->Pid(), kStateWaitMs));
    ASSERT_TRUE(WaitForToolbarPaint(m_program->Pid(), kStateWaitMs));
    const std::string pid = std::to_string(m_program->Pid());
    const std::string toolbar = "for w in $(xdotool search --onlyvisible --pid " + pid +
                                " --name '^Snapcrest$'); do xprop -id $w _NET_WM_WINDOW_TYPE | grep -q = || "
                                "continue; eval $(xdotool getwindowgeometry --shell $w); ";
    // Options is the button left of About, at the capture bar's right end.
    Succeeds(toolbar + "xdotool mousemove $((X + WIDTH - 143)) $((Y + 40)) click 1; done");
    const std::string find = OptionsDialogQuery(pid);
    const bool shown = WaitForOptionsDialog(find);
    ASSERT_TRUE(shown) << "the toolbar's Options button shows no dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Screenshot("toolbar-options-dialog");
    const std::string dialog = FirstLineOf(find);
    // Centred on its owner, the toolbar.
    const auto placed = CentreAndSize("echo " + dialog);
    const auto owner = CentreAndSize("echo " + ToolbarWindow(m_program->Pid()));
    EXPECT_NEAR(placed[0], owner[0], 12);
    EXPECT_NEAR(placed[1], owner[1], 40);
    // The small-buttons radio at its place once the dialog has the keyboard, then OK, the
    // default button, with Return: a click at OK's place misses while a loaded machine lays
    // the dialog out.
    ASSERT_TRUE(PressIn(dialog, "shift")) << "the dialog never gets the keyboard";
    Succeeds("xdotool mousemove --window " + dialog + " 102 167 click 1");
    bool gone = false;
    for (int waited = 0; waited <= 20000 && !gone; waited += 100)
    {
        if (waited % 2000 == 0)
            PressIn(dialog, "Return");
        gone = !Succeeds("xdotool search --onlyvisible --pid " + pid + " --name '^Options$' | grep -qx " +
                         dialog);
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(gone) << "OK ends the dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Screenshot("toolbar-small-buttons");
    EXPECT_TRUE(Succeeds("grep -q '<ToolbarButtons Name=\"ToolbarButtons\" Value=\"1\"' " + m_root +
                         "/config/VarnelDocuments/Snapcrest/options.xml"))
        << "the small buttons are stored";
    EXPECT_TRUE(ToolbarVisible(m_program->Pid())) << "the toolbar stays";
}

// A program folder whose options layout cannot be read: the options command names the file
// in a box and shows no dialog, and the keys come back.
TEST_F(Tray, AnOptionsLayoutThatCannotBeReadIsNamed)
{
    const std::string program = m_root + "/program";
    ASSERT_TRUE(Succeeds("cp -r " + std::string(SNAP_RESOURCE_DIR) + " " + program +
                         " && printf '<resource' > " + program +
                         "/wxWidgets/OptionsImageCaptureChildPanel.xrc"));
    setenv("SNAPCREST_PROGRAM_DIR", program.c_str(), 1);
    StartProgram();
    unsetenv("SNAPCREST_PROGRAM_DIR");
    ASSERT_TRUE(PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_COMMAND, 139, 0));
    ASSERT_TRUE(WaitForBoxCount(1, kStateWaitMs)) << "the options command says nothing";
    const std::string box = ReadLines(m_boxes)[0];
    EXPECT_NE(box.find("/wxWidgets/OptionsImageCaptureChildPanel.xrc"), std::string::npos) << box;
    EXPECT_FALSE(Succeeds("xdotool search --onlyvisible --pid " + std::to_string(m_program->Pid()) +
                          " --name '^Options$' >/dev/null"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(Succeeds(std::string(SNAP_KEY_HOLDER) + " r 5 1 >/dev/null")) << "the keys are back";
}

// The about box of the running program: the toolbar's About button shows it, and its Help
// button hands the English help page to the desktop opener (a stand-in that notes it).
TEST_F(Tray, TheToolbarsAboutButtonShowsTheAboutBoxWhoseHelpOpensThePage)
{
    const std::string opened = StartWithStandInOpener();
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));
    Succeeds("xdotool mousemove 12 12 click 1 sleep 0.1 click 1");
    ASSERT_TRUE(WaitForToolbar(m_program->Pid(), kStateWaitMs));
    ASSERT_TRUE(WaitForToolbarPaint(m_program->Pid(), kStateWaitMs));
    // About is the last button of the capture bar, at its right end.
    const std::string pid = std::to_string(m_program->Pid());
    Succeeds("for w in $(xdotool search --onlyvisible --pid " + pid +
             " --name '^Snapcrest$'); do xprop -id $w _NET_WM_WINDOW_TYPE | grep -q = || continue; "
             "eval $(xdotool getwindowgeometry --shell $w); "
             "xdotool mousemove $((X + WIDTH - 68)) $((Y + 40)) click 1; done");
    bool shown = false;
    for (int waited = 0; waited <= 15000 && !shown; waited += 100)
    {
        shown =
            Succeeds("xdotool search --onlyvisible --pid " + pid + " --name '^About Snapcrest$' >/dev/null");
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(shown) << "the about box shows";
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Screenshot("program-about-box");
    // Owned by the toolbar: centred on it (not at the screen's corner), and the toolbar takes
    // no clicks while it runs.
    // xdotool's name search finds the toolbar too while the box is its child window.
    const std::string toolbarWindow = ToolbarWindow(m_program->Pid());
    const std::string findAbout = "xdotool search --onlyvisible --pid " + pid +
                                  " --name '^About Snapcrest$' | grep -vx '" + toolbarWindow + "'";
    const auto about = CentreAndSize(findAbout);
    const auto toolbar = CentreAndSize("echo " + toolbarWindow);
    EXPECT_NEAR(about[0], toolbar[0], 12);
    EXPECT_NEAR(about[1], toolbar[1], 40);
    // The first button is the support sheet's, the second Help.
    Succeeds("w=$(" + findAbout +
             " | head -n1); xdotool windowactivate --sync $w; sleep 0.3; "
             "xdotool key Tab Return");
    EXPECT_TRUE(WaitForLine(opened, std::string(SNAP_RESOURCE_DIR) + "/docs/en/index.htm", kStateWaitMs));
    PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
    EXPECT_EQ(m_program->WaitFor(20000), 0);
}

// The start-up check of the real program, made whenever the shipped options are newer than
// the stored ones (the first start, an update): with the shipped options ("start with the
// session" on) it writes the session's autostart entry for the program; with the option
// turned off in the stored options, the next such start removes it.
// F1 in the toolbar window opens its help topic through the desktop opener.
TEST_F(Tray, F1InTheToolbarOpensItsHelpTopic)
{
    const std::string opened = StartWithStandInOpener();
    ASSERT_TRUE(WaitForLine(m_trayLog, "docked", kStateWaitMs));
    Succeeds("xdotool mousemove 12 12 click 1 sleep 0.1 click 1");
    ASSERT_TRUE(WaitForToolbar(m_program->Pid(), kStateWaitMs));
    ASSERT_TRUE(WaitForToolbarPaint(m_program->Pid(), kStateWaitMs));
    Screenshot("toolbar-before-f1");
    ASSERT_TRUE(PressIn(ToolbarWindow(m_program->Pid()), "F1"));
    EXPECT_TRUE(WaitForLine(opened, std::string(SNAP_RESOURCE_DIR) + "/docs/en/topic380.htm", kStateWaitMs));
    PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
    EXPECT_EQ(m_program->WaitFor(20000), 0);
}

TEST_F(Tray, TheStartUpCheckWritesAndRemovesTheAutostartEntry)
{
    const std::string entry =
        m_root + "/config/autostart/" + snap::Utf8FromWide(snap::autostart::FileNameFor(L"Snapcrest"));
    const std::string options = m_root + "/config/VarnelDocuments/Snapcrest/options.xml";
    StartProgram();
    const std::string exec =
        "Exec=" + snap::Utf8FromWide(snap::autostart::ExecFromCommandLine(
                      snap::QuoteCommandLineArgument(snap::WideFromUtf8(SNAPCREST_PROGRAM))));
    bool written = false;
    for (const std::string& line : ReadLines(entry))
        written = written || line == exec;
    EXPECT_TRUE(written) << "no entry starting " << SNAPCREST_PROGRAM << " in " << entry;
    PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
    ASSERT_EQ(m_program->WaitFor(20000), 0);

    ASSERT_TRUE(Succeeds("grep -q '<AddProgrammToStartup [^>]*Value=\"1\"' " + options));
    ASSERT_TRUE(Succeeds("sed -i 's/\\(<AddProgrammToStartup [^>]*Value=\"\\)1\"/\\10\"/' " + options));
    // An updated program folder: its options are newer than the stored ones.
    const std::string program = m_root + "/program";
    ASSERT_TRUE(Succeeds("cp -r " + std::string(SNAP_RESOURCE_DIR) + " " + program +
                         " && touch -d '+1 minute' " + program + "/options.xml"));
    setenv("SNAPCREST_PROGRAM_DIR", program.c_str(), 1);
    StartProgram();
    unsetenv("SNAPCREST_PROGRAM_DIR");
    EXPECT_FALSE(Succeeds("test -e " + entry)) << "the entry stays after the option was turned off";
    PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0);
    EXPECT_EQ(m_program->WaitFor(20000), 0);
}
