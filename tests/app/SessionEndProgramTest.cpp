// The session's end (SIGTERM) while the real program runs a modal loop of each kind: a capture
// window's own loop (the layer's), the capture's folder dialog (a common dialog), a
// dialog of ours (wx's loop) and a message box (GTK's loop). Each ends
// as cancelled and the program ends as it does without them, saving its collection. The
// dialogs are the real ones (no answer file, no box log).
#include "tests/app/ProgramFixture.h"

#include "tests/support/ShellCommand.h"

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
            ASSERT_EQ(second.WaitFor(30000), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        const std::string before = c.keys ? Dialogs() : std::string();
        if (c.keys)
            Succeeds(std::string("xdotool key --delay 100 ") + c.keys);
        const bool shown = c.picker ? WaitFor(ScreenSelectionShown, 10000)
                                    : WaitFor([&] { return NewDialogShown(before); }, 10000);
        ASSERT_TRUE(shown) << c.what << " did not show";
        Screenshot(std::string("session-end-") + std::to_string(&c - cases));
        kill(m_first->Pid(), SIGTERM);
        const int status = m_first->WaitFor(20000);
        EXPECT_EQ(status, 0) << c.what << (status == -2 ? "\n" + m_first->Stacks() : "");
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
    ASSERT_TRUE(WaitFor([&] { return NewDialogShown(""); }, 20000)) << "the start's box shows";
    Screenshot("session-end-start-box");
    kill(m_first->Pid(), SIGTERM);
    const int status = m_first->WaitFor(20000);
    EXPECT_EQ(status, 0) << (status == -2 ? "\n" + m_first->Stacks() : "");
    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 1u);
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"a");
}
