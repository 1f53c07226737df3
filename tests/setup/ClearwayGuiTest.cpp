// The uninstall action under Xvfb: programs of ours with the tray window's title, and the real
// program with a collection, each ended through the host; the Run value and its autostart file.
#include "TestPaths.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"
#include "tests/support/ShellCommand.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using snap::test::ReadFile;

const std::string kHost = std::string(SNAP_SETUP_FOLDER) + "/snapcrest-setup";
const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Runs each test in a folder tree of its own. The environment set here is inherited by the windows
// and the host that the tests start, so this process and its children work on the same registry
// and data.
class Clearway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        // Read once, because HOME is overwritten below: a later test in the same process would
        // otherwise nest its root inside the one before.
        static const std::string base = std::getenv("HOME");
        m_root = base + "/clearway" + std::to_string(++counter);
        // The runtime folder is made without -p: it gets mode 700, as the XDG rules ask, and the
        // step fails if a folder from an earlier run is still there.
        ASSERT_EQ(std::system(("mkdir -p " + m_root + "/home " + m_root + "/config " + m_root + "/cache " +
                               m_root + "/data && mkdir -m 700 " + m_root + "/runtime")
                                  .c_str()),
                  0);
        setenv("HOME", (m_root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/runtime").c_str(), 1);
        // Comes after the variables are set, so that the next registry access starts from this
        // test's folders.
        snap::ResetRegistryForTesting();
    }

    // The host's output; the action is timed into m_took.
    std::string Uninstall()
    {
        // The measured time runs from the start of the host to its exit, as pclose waits for the
        // process. If the pipe cannot be opened, the output stays empty and the caller's
        // comparison fails.
        const auto start = std::chrono::steady_clock::now();
        std::string out;
        if (FILE* pipe = popen((kHost + " clearway ScreenCaptureUnInstall").c_str(), "r"))
        {
            char buffer[512];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        m_took = std::chrono::steady_clock::now() - start;
        // The host changed the registry from another process; the reset makes later queries here
        // read its result.
        snap::ResetRegistryForTesting();
        return out;
    }

    // saveMs: how long the program takes over its exit.
    std::unique_ptr<snaptest::ChildProcess> StartWindow(const std::string& title, const std::string& report,
                                                        int saveMs = 0)
    {
        auto child = std::make_unique<snaptest::ChildProcess>(
            std::vector<std::string>{SNAP_HIDDEN_WINDOW, title, report, std::to_string(saveMs)});
        EXPECT_TRUE(child->Started());
        // Waiting for this line keeps the action from searching before the child is up. The checks
        // are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(child->ReadLine(), "ready") << title;
        return child;
    }

    static void SetRunValue(const std::wstring& command)
    {
        HKEY run = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_WRITE, &run), ERROR_SUCCESS);
        auto bytes = snap::Utf16LeBytesFromWide(command);
        // A REG_SZ value is UTF-16 with a terminator, here two zero bytes, and the size passed
        // below counts them.
        bytes.insert(bytes.end(), {0, 0});
        ASSERT_EQ(
            RegSetValueExW(run, L"Snapcrest", 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
        RegCloseKey(run);
    }

    // Asks only whether the value exists, hence the null pointers for type, data and size. A key
    // that cannot be opened counts as no value.
    static bool HasRunValue()
    {
        HKEY run = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &run) != ERROR_SUCCESS)
            return false;
        const bool has =
            RegQueryValueExW(run, L"Snapcrest", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(run);
        return has;
    }

    // Setting the Run value makes this file appear, and the action has to remove both.
    std::string AutostartFile() const { return m_root + "/config/autostart/snapcrest-run-snapcrest.desktop"; }

    std::string m_root;
    std::chrono::steady_clock::duration m_took{};
};
} // namespace

// The reports tell how each program ended: "quit 1" for those the action reached and "quit 0" for
// the one ended by SIGTERM. The action must go through all the windows with the title, not stop at
// the first.
TEST_F(Clearway, EveryWindowOfTheTitleGetsWmQuitAndHasEndedWhenTheActionReturns)
{
    // The first takes a while over its exit: the action waits for it.
    auto first = StartWindow("SnapcrestShellIconWND", m_root + "/first", 1500);
    auto second = StartWindow("SnapcrestShellIconWND", m_root + "/second");
    auto other = StartWindow("snapcrestShellIconWND", m_root + "/other");
    SetRunValue(L"/usr/bin/snapcrest -autostart");
    // Checked beforehand, as otherwise its absence at the end would prove nothing.
    ASSERT_EQ(access(AutostartFile().c_str(), F_OK), 0);

    EXPECT_EQ(Uninstall(), "result 0\nreboot-at-end no\n");
    // Both instances ran their normal exit and were gone before the action returned.
    EXPECT_EQ(first->WaitFor(0), 0);
    EXPECT_EQ(second->WaitFor(0), 0);
    EXPECT_EQ(ReadFile(m_root + "/first"), "quit 1\n");
    EXPECT_EQ(ReadFile(m_root + "/second"), "quit 1\n");
    // A title that differs in case only is not the program's.
    EXPECT_EQ(other->WaitFor(0), -2);
    // No report yet, so the other program has not even begun its exit.
    EXPECT_NE(access((m_root + "/other").c_str(), F_OK), 0);
    kill(other->Pid(), SIGTERM);
    EXPECT_EQ(other->WaitFor(10000), 0);
    EXPECT_EQ(ReadFile(m_root + "/other"), "quit 0\n");

    EXPECT_FALSE(HasRunValue());
    EXPECT_NE(access(AutostartFile().c_str(), F_OK), 0);
}

TEST_F(Clearway, WithNothingToEndAndNoRunValueTheActionStillReturnsZero)
{
    EXPECT_EQ(Uninstall(), "result 0\nreboot-at-end no\n");
    // With no window to wait for, the action must not sit out its ten-second limit.
    EXPECT_LT(m_took, std::chrono::seconds(5));
}

// The program needs 14 seconds for its exit. At least 9.5 seconds shows that the action really
// waited, and less than 13 that it gave up before the program was done. The result is still 0.
TEST_F(Clearway, AnInstanceThatTakesLongerIsWaitedForAtMostTenSeconds)
{
    auto slow = StartWindow("SnapcrestShellIconWND", m_root + "/slow", 14000);
    EXPECT_EQ(Uninstall(), "result 0\nreboot-at-end no\n");
    EXPECT_GE(m_took, std::chrono::milliseconds(9500));
    EXPECT_LT(m_took, std::chrono::milliseconds(13000));
    EXPECT_EQ(slow->WaitFor(0), -2);
    // About four seconds of the exit remain. Status 0 and the report "quit 1" show that the
    // program was left to finish, not killed at the limit.
    EXPECT_EQ(slow->WaitFor(10000), 0);
    EXPECT_EQ(ReadFile(m_root + "/slow"), "quit 1\n");
}

TEST_F(Clearway, TheRealProgramExitsWithItsCollectionSaved)
{
    const std::string images = m_root + "/images";
    // Uses ImageMagick's convert; the file names a and b come back below as the texts of the
    // items.
    ASSERT_EQ(std::system(("mkdir -p " + images + " && convert -size 40x20 xc:red " + images +
                           "/a.png && convert -size 30x30 xc:blue " + images + "/b.png")
                              .c_str()),
              0);
    snaptest::ChildProcess program({SNAPCREST_PROGRAM});
    ASSERT_TRUE(program.Started());
    HWND window = nullptr;
    // Polls for up to 20 seconds, since the program prints no line to wait for as the test windows
    // do.
    for (int waited = 0; waited < 20000 && !window; waited += 50)
    {
        window = FindWindowW(nullptr, L"SnapcrestShellIconWND");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, nullptr) << "the program made no window";
    // A second start with the files ends by itself with status 0, while the first process keeps
    // running until the uninstall.
    snaptest::ChildProcess second({SNAPCREST_PROGRAM, "-i", images + "/a.png", images + "/b.png"});
    ASSERT_EQ(second.WaitFor(20000), 0);
    // The second process may end before the first has dealt with the images, so they get half a
    // second to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string shots = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
    // The picture is for people to look at; its result is ignored, so the test does not depend on
    // it.
    std::system(("mkdir -p " + shots + " && import -window root " + shots + "/clearway-before-uninstall.png")
                    .c_str());

    EXPECT_EQ(Uninstall(), "result 0\nreboot-at-end no\n");
    // Ended, with WM_QUIT's wParam as its exit status, as a Windows program returns it.
    EXPECT_EQ(program.WaitFor(0), 1) << "still running when the action returned";

    // Loaded afresh in this process, so the two items can only come from what was saved on disk.
    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 2u);
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"a");
    EXPECT_EQ(collection.GetItems()[1]->GetText(), L"b");
    EXPECT_EQ(access((snap::NativePath(GetCollectionFolder().str()) + "ImageCache.bin").c_str(), F_OK), 0);
}
