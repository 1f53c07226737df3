// The session's end (SIGTERM) while the real program runs a modal loop of each kind: a capture
// window's own loop (the layer's), the capture's folder dialog (a common dialog), a
// dialog of ours (wx's loop) and a message box (GTK's loop). Each ends
// as cancelled and the program ends as it does without them, saving its collection. The
// dialogs are the real ones (no answer file, no box log).
#include "TestPaths.h"
#include "tests/app/ProgramFixture.h"
#include "tests/app/ProgramWorld.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ShellCommand.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

using namespace snaptest::program;

namespace
{
namespace fs = std::filesystem;

using snap::test::ScreenSelectionShown;
using snap::test::Succeeds;

class SessionEnd : public Program
{
protected:
    // GTK's file chooser finds the types of its icons in the system's MIME data; without it, it
    // aborts.
    void SetUp() override
    {
        Program::SetUp();
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        m_dataDirs = dirs ? dirs : "";
        setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
    }
    void TearDown() override
    {
        Program::TearDown();
        setenv("XDG_DATA_DIRS", m_dataDirs.c_str(), 1);
    }

    // The program's dialog windows that show (the toolbar is one), one id a line.
    std::string Dialogs() const
    {
        std::string ids;
        if (FILE* pipe =
                popen(("for w in $(xdotool search --onlyvisible --pid " + std::to_string(m_first->Pid()) +
                       " --name '.*' 2>/dev/null); do xprop -id $w _NET_WM_WINDOW_TYPE | grep -q DIALOG "
                       "&& echo $w; done")
                          .c_str(),
                      "r"))
        {
            char line[64];
            while (fgets(line, sizeof line, pipe))
                ids += line;
            pclose(pipe);
        }
        return ids;
    }
    // A dialog window of the program that was not there before.
    bool NewDialogShown(const std::string& before) const
    {
        std::istringstream ids(Dialogs());
        for (std::string id; std::getline(ids, id);)
            if (before.find(id + "\n") == std::string::npos)
                return true;
        return false;
    }
    bool WaitFor(const std::function<bool()>& shown, int milliseconds) const
    {
        for (int waited = 0; waited <= milliseconds; waited += 100)
        {
            if (shown())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string m_dataDirs;
};

std::string CollectionFolder()
{
    return snap::NativePath(GetCollectionFolder().str());
}

// Ends the session of program as a log-out does: it ends with status 0 within the two-minute
// bound. Says how long it took; a program still running names its threads' stacks.
::testing::AssertionResult EndsWithTheSession(snaptest::ChildProcess& program)
{
    const auto start = std::chrono::steady_clock::now();
    kill(program.Pid(), SIGTERM);
    const int status = program.WaitFor(kStateWaitMs);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::printf("the program ended %lld ms after SIGTERM\n", static_cast<long long>(took));
    if (status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "exit status " << status << (status == -2 ? ", still running:\n" + program.Stacks() : "");
}
} // namespace

TEST_F(SessionEnd, SigtermEndsEveryKindOfModalLoop)
{
    const struct
    {
        const char* what;
        std::function<void()> prepare; // before the start
        const char* keys;              // after it
        bool picker;
    } cases[] = {
        {"a capture window's loop", nullptr, "alt+Print", true},
        {"the capture's folder dialog, a common dialog", nullptr, "Print", false},
        {"a message box",
         []
         {
             fs::create_directories(CollectionFolder());
             std::ofstream(CollectionFolder() + "ImageCache.bin", std::ios::binary) << "damaged";
         },
         nullptr, false},
        {"a dialog of ours on wx's loop", nullptr, "ctrl+s", false},
    };
    for (const auto& c : cases)
    {
        SetUp();
        if (c.prepare)
            c.prepare();
        StartFirst();
        if (std::string(c.what) == "a dialog of ours on wx's loop")
        {
            // The toolbar comes forward with the item; its Save asks to reduce the images first.
            snaptest::ChildProcess second(Command({"-i", m_folder + "/a.png"}));
            ASSERT_EQ(second.WaitFor(kStateWaitMs), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        const std::string before = c.keys ? Dialogs() : std::string();
        if (c.keys)
            Succeeds(std::string("xdotool key --delay 100 ") + c.keys);
        const bool shown = c.picker ? WaitFor(ScreenSelectionShown, kStateWaitMs)
                                    : WaitFor([&] { return NewDialogShown(before); }, kStateWaitMs);
        ASSERT_TRUE(shown) << c.what << " did not show";
        Screenshot(std::string("session-end-") + std::to_string(&c - cases));
        EXPECT_TRUE(EndsWithTheSession(*m_first)) << c.what;
        EXPECT_TRUE(fs::exists(CollectionFolder() + "ImageCache.bin")) << c.what << ": saved at the end";
        TearDown();
    }
}

// A log-out while the start shows its box (a name given with "-i" found no file), before the
// program's loop runs: the box ends as cancelled, the program as it does without it, and the
// picture that was found is in the collection it saved.
TEST_F(SessionEnd, SigtermDuringTheStartKeepsThePicturesOfTheCommandLine)
{
    m_first = std::make_unique<snaptest::ChildProcess>(
        Command({"-i", m_folder + "/a.png", m_folder + "/missing.png"}));
    ASSERT_TRUE(m_first->Started());
    ASSERT_TRUE(WaitFor([&] { return NewDialogShown(""); }, kStateWaitMs)) << "the start's box shows";
    Screenshot("session-end-start-box");
    EXPECT_TRUE(EndsWithTheSession(*m_first));
    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 1u);
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"a");
}

// A log-out while a box runs over the capture's folder dialog (the capture's picture cannot be
// written: once the program runs, every file it writes is capped at 2 KiB, the size signal
// ignored, and the box says so while the dialog asks for the folder). Both end as cancelled
// and the program as it does without them, saving its collection (a small file, under the cap).
TEST_F(SessionEnd, SigtermEndsABoxOverTheFolderDialog)
{
    m_first = std::make_unique<snaptest::ChildProcess>(std::vector<std::string>{
        "/bin/sh", "-c", std::string("trap '' XFSZ; exec '") + SNAPCREST_PROGRAM + "'"});
    ASSERT_TRUE(m_first->Started());
    const HWND window = WaitForWindow(kStateWaitMs);
    ASSERT_NE(window, nullptr) << "the program made no window";
    // Its start has ended once its loop answers.
    COPYDATASTRUCT data{0, 0, nullptr};
    DWORD_PTR result = 0;
    ASSERT_NE(SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                  kStateWaitMs, &result),
              0);
    Succeeds("prlimit --pid " + std::to_string(m_first->Pid()) + " --fsize=2048");
    Succeeds("xdotool key Print");
    // The box and the folder dialog come up nearly at once: both by their titles.
    const pid_t pid = m_first->Pid();
    ASSERT_TRUE(WaitFor(
        [pid]
        {
            return !snaptest::WindowOf(pid, "Select Folder").empty() &&
                   !snaptest::WindowOf(pid, "Snapcrest").empty();
        },
        kStateWaitMs))
        << "the folder dialog and the box over it show";
    Screenshot("session-end-box-over-folder-dialog");
    EXPECT_TRUE(EndsWithTheSession(*m_first));
    EXPECT_TRUE(fs::exists(CollectionFile())) << "saved at the end";
}

// A log-out while the start says that a hot key is held by another program, with two keys
// held: the start itself ends, not only the box that is up, and the collection is saved.
TEST_F(SessionEnd, SigtermEndsTheStartWhileItSaysAHotKeyIsHeld)
{
    snaptest::ChildProcess print({SNAP_KEY_HOLDER, "Print", "0"});
    snaptest::ChildProcess altPrint({SNAP_KEY_HOLDER, "Print", "8"});
    ASSERT_EQ(print.ReadLine(), "held");
    ASSERT_EQ(altPrint.ReadLine(), "held");
    m_first = std::make_unique<snaptest::ChildProcess>(Command({"-i", m_folder + "/a.png"}));
    ASSERT_TRUE(m_first->Started());
    ASSERT_TRUE(WaitFor([&] { return NewDialogShown(""); }, kStateWaitMs)) << "the first key's box shows";
    Screenshot("session-end-hot-key-box");
    EXPECT_TRUE(EndsWithTheSession(*m_first));
    CImageCache collection;
    collection.Load();
    EXPECT_EQ(collection.GetItems().size(), 1u) << "the picture of the command line is kept";
    kill(print.Pid(), SIGTERM);
    kill(altPrint.Pid(), SIGTERM);
    print.Wait();
    altPrint.Wait();
}

namespace
{
// A log-out while the save dialog of "Create PDF" runs inside the PDF dialog: the toolkit's
// chooser and then the PDF dialog end as cancelled, nothing is written, and the program ends
// as it does without them.
class SessionEndOfPdf : public snaptest::ProgramWorld
{
protected:
    SessionEndOfPdf() : ProgramWorld("session-end-pdf") {}
};
} // namespace

TEST_F(SessionEndOfPdf, SigtermEndsThePdfDialogAndItsFileChooser)
{
    AddPicture("a.png", 320, 200, RGB(200, 30, 30), CXIMAGE_FORMAT_PNG);
    WriteOptions();
    unsetenv("SNAPCREST_FILE_DIALOG_ANSWERS");
    StartProgram();
    ClickToolbarButton("ctrl+a", "output_pdf.bmp", "Create PDF");
    const pid_t pid = m_program->Pid();
    // The chooser has the toolbar's title.
    const std::string toolbar = snaptest::WindowOf(pid, "Snapcrest");
    const std::string findChooser = "xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                    " --name '^Snapcrest$' | grep -vx " + toolbar + " | tail -n1";
    PressKeyIn("Create PDF", "Return", [&] { return !snaptest::FirstLinePrinted(findChooser).empty(); });
    snaptest::Screenshot("root", "session-end-pdf-file-chooser");
    EXPECT_TRUE(EndsWithTheSession(*m_program));
    EXPECT_TRUE(fs::exists(snap::NativePath(GetCollectionFolder().str()) + "ImageCache.bin"))
        << "saved at the end";
    EXPECT_TRUE(fs::is_empty(m_root / "out")) << "no PDF";
}
