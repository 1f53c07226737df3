/*
 * Drives a wait for changes to one file against real files, child processes and threads. The
 * fixture makes a new folder with one file in it; a test opens the wait on that file, makes
 * something happen while Wait runs on a second thread, and compares the Result that ends it. Open
 * has to come before the event, because what happens between Open and Wait must still be reported.
 * Stop is what ends a wait when nothing relevant happens.
 */
#include "platform/win32/headless/FileChangeWait.h"

#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Process.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using snap::CFileChangeWait;
using Result = CFileChangeWait::Result;

namespace
{
class FileChangeWaitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array.
        char folder[] = "/tmp/snapwatch.XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_dir = folder;
        m_file = m_dir / "capture one.png";
        Write(m_file, "old");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static void Write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::wstring File() const { return snap::PathFromNative(m_file.string()); }

    // A shell command started as a process of our own, its handle the caller's.
    static HANDLE Start(const std::string& script)
    {
        // The script is placed between double quotes, so it must not contain any itself; the
        // scripts below quote their paths with single quotes. CreateProcessW takes a modifiable
        // command line, hence the non-const string.
        std::wstring command = L"/bin/sh -c \"" + snap::PathFromNative(script) + L"\"";
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   nullptr, &pi));
        CloseHandle(pi.hThread);
        return pi.hProcess;
    }

    // The wait's result on another thread, or Stopped after a generous deadline.
    static Result WaitWithDeadline(CFileChangeWait& wait, const std::function<void()>& meanwhile)
    {
        // The action runs on the calling thread while Wait may or may not have started, so both
        // orders have to give the same result. After 10 seconds Stop turns a hang into Stopped,
        // which lets get() return and the test fail normally.
        auto result = std::async(std::launch::async, [&wait] { return wait.Wait(); });
        meanwhile();
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            wait.Stop();
        return result.get();
    }

    fs::path m_dir, m_file;
};
} // namespace

TEST_F(FileChangeWaitTest, WritesOfTheFileAreSeenAndOthersInTheFolderAreNot)
{
    const struct
    {
        const char* what;
        std::function<void(const fs::path& dir, const fs::path& file)> act;
        Result expected;
    } cases[] = {
        {"rewritten in place", [](const fs::path&, const fs::path& file) { Write(file, "new"); },
         Result::Written},
        {"saved as a new file renamed over it",
         [](const fs::path& dir, const fs::path& file)
         {
             // Only the rename touches the watched name; the write before it goes to a different
             // file in the same folder.
             Write(dir / ".save.tmp", "new");
             fs::rename(dir / ".save.tmp", file);
         },
         Result::Written},
        {"another file written, then nothing",
         [](const fs::path& dir, const fs::path&) { Write(dir / "capture one.png~", "x"); }, Result::Stopped},
        {"opened for reading only", [](const fs::path&, const fs::path& file) { std::ifstream in(file); },
         Result::Stopped},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CFileChangeWait wait;
        ASSERT_TRUE(wait.Open(File(), nullptr));
        const Result result =
            WaitWithDeadline(wait,
                             [&]
                             {
                                 c.act(m_dir, m_file);
                                 if (c.expected == Result::Stopped)
                                 {
                                     // The pause gives a wrong wake-up time to end the wait first.
                                     // Stopping at once could hide it behind the expected Stopped.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                     wait.Stop();
                                 }
                             });
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(FileChangeWaitTest, AProgramThatSavesAndQuitsAtOnceIsSeenSavingFirst)
{
    CFileChangeWait wait;
    // The program saves only once the wait is open, then quits at once.
    const fs::path go = m_dir / "go";
    // The loop keeps the process alive until the file "go" appears, so Open gets a running process
    // and the save cannot come before the watch. The single quotes keep the space in "capture
    // one.png" within one argument.
    const std::string script =
        "while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done; printf new > '" + m_file.string() + "'";
    HANDLE process = Start(script);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(wait.Open(File(), process));
    Write(go, "");
    // The handle is the caller's: the wait keeps its own claim on the process.
    ASSERT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    CloseHandle(process);
    // By now both the save and the exit have happened, before the first Wait. The save has to be
    // reported first and the exit by the next call, or a quick save-and-quit would be lost.
    EXPECT_EQ(WaitWithDeadline(wait, [] {}), Result::Written);
    EXPECT_EQ(WaitWithDeadline(wait, [] {}), Result::ProcessEnded);
}

TEST_F(FileChangeWaitTest, StopEndsEveryWaitAlsoOneThatHasNotBegun)
{
    CFileChangeWait wait;
    ASSERT_TRUE(wait.Open(File(), nullptr));
    // Stop comes before Wait and is not used up by it: the second call returns Stopped too.
    wait.Stop();
    EXPECT_EQ(wait.Wait(), Result::Stopped);
    EXPECT_EQ(wait.Wait(), Result::Stopped);
}

TEST_F(FileChangeWaitTest, PathsThatCannotBeWatchedFailToOpen)
{
    // Three kinds of path: a folder that does not exist, a folder with no file name after the
    // slash, and a bare name with no folder.
    for (const std::wstring& path : {snap::PathFromNative((m_dir / "gone/file.png").string()),
                                     snap::PathFromNative(m_dir.string()) + L"/", std::wstring(L"bare.png")})
    {
        CFileChangeWait wait;
        EXPECT_FALSE(wait.Open(path, nullptr)) << snap::NativePath(path);
        EXPECT_EQ(wait.Wait(), Result::Failed);
    }
    CFileChangeWait wait;
    // The path is good here, so the failure comes from the process handle, a made-up value.
    EXPECT_FALSE(wait.Open(File(), reinterpret_cast<HANDLE>(uintptr_t(12345))));
}

TEST_F(FileChangeWaitTest, TheFolderGoingAwayEndsTheWait)
{
    CFileChangeWait wait;
    ASSERT_TRUE(wait.Open(File(), nullptr));
    EXPECT_EQ(WaitWithDeadline(wait, [this] { fs::remove_all(m_dir); }), Result::Failed);
}

TEST_F(FileChangeWaitTest, AnIdleWaitUsesNoProcessorTime)
{
    CFileChangeWait wait;
    // The process outlives the 2 seconds of waiting, so its exit cannot end the wait before Stop
    // does.
    HANDLE process = Start("sleep 4");
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(wait.Open(File(), process));
    double used = -1;
    std::thread watcher(
        [&]
        {
            timespec before{}, after{};
            // This clock counts only the calling thread, so both readings have to be taken inside
            // the watcher, around Wait. The limit of 0.005 s over 2 s is 0.25 percent of a
            // processor, which a busy loop would far exceed.
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
            EXPECT_EQ(wait.Wait(), Result::Stopped);
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
            used = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
        });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    wait.Stop();
    watcher.join();
    EXPECT_GE(used, 0.0);
    EXPECT_LT(used, 0.005);
    CloseHandle(process);
}
