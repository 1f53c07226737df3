// The fixture of the tests that run the real program as processes under Xvfb with openbox:
// folders of its own per test (the program inherits them), the first instance started and
// waited for, stopped outside a grab of the X server, boxes answered, the collection file.
#pragma once

#include "TestPaths.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"

#include "framework/Registry.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Version.h"
#include "platform/win32/headless/WinReg.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramWindows.h"
#include "tests/support/RootScreenshot.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace snaptest::program
{
using snaptest::kStateWaitMs;
inline const std::wstring kTitle = L"SnapcrestShellIconWND";

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Program : public ::testing::Test
{
protected:
    // Every test gets folders of its own, so no instance or collection of one test meets
    // another's; the program inherits them.
    void SetUp() override
    {
        static int counter = 0;
        static const std::string base = std::getenv("HOME");
        const std::string root = base + "/test" + std::to_string(++counter);
        ASSERT_EQ(std::system(("mkdir -p " + root + "/home " + root + "/config " + root + "/cache " + root +
                               "/data && mkdir -m 700 " + root + "/runtime")
                                  .c_str()),
                  0);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        // This process's registry follows the new folders too.
        snap::ResetRegistryForTesting();
        m_folder = root + "/images";
        ASSERT_EQ(std::system(("mkdir -p " + m_folder + " && convert -size 40x20 xc:red " + m_folder +
                               "/a.png && convert -size 30x30 xc:blue " + m_folder +
                               "/b.png && echo text > " + m_folder + "/notes.txt")
                                  .c_str()),
                  0);
    }

    void TearDown() override
    {
        for (pid_t pid : m_others)
            kill(pid, SIGKILL);
        if (m_first && m_first->WaitFor(0) == -2)
        {
            kill(m_first->Pid(), SIGKILL);
            m_first->Wait();
        }
    }

    static std::vector<std::string> Command(std::vector<std::string> args,
                                            const char* program = SNAPCREST_PROGRAM)
    {
        args.insert(args.begin(), program);
        return args;
    }

    // Starts the first instance and waits until its hidden window answers by title.
    void StartFirst(const char* program = SNAPCREST_PROGRAM)
    {
        m_first = std::make_unique<snaptest::ChildProcess>(Command({}, program));
        ASSERT_TRUE(m_first->Started());
        const HWND window = WaitForWindow(kStateWaitMs);
        ASSERT_NE(window, nullptr) << "the first instance made no window";
        // The window comes before the rest of the start (hot keys, options, the registry); a
        // message its loop answers comes after all of it.
        COPYDATASTRUCT data{0, 0, nullptr};
        DWORD_PTR result = 0;
        ASSERT_NE(SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                      SMTO_ABORTIFHUNG, kStateWaitMs, &result),
                  0)
            << "the first instance's loop does not answer";
    }

    // Stops the first instance where it holds no grab of the X server: stopped inside one (the
    // toolkit takes the server for a moment now and then), it would keep every other client,
    // the second start among them, from even connecting.
    void StopFirstOutsideAServerGrab()
    {
        const pid_t pid = m_first->Pid();
        const std::string state = "/proc/" + std::to_string(pid) + "/stat";
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            kill(pid, SIGSTOP);
            for (int waited = 0; waited < 5000; waited += 10)
            {
                std::ifstream in(state);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const size_t close = text.rfind(')');
                if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T')
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (std::system("timeout 2 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1") == 0)
                return;
            kill(pid, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        FAIL() << "the first instance never stopped outside a grab of the X server";
    }

    static HWND WaitForWindow(int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 50)
        {
            if (HWND window = FindWindowW(nullptr, kTitle.c_str()))
                return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }

    // Saves the screen under build/<preset>/screenshots/.
    static void Screenshot(const std::string& name) { snaptest::SaveRootScreenshot(name); }

    // In the background: once a box of the process shows, saves the screen and presses Return
    // (or the given key) in it until it is gone.
    static void AnswerBoxOf(pid_t pid, const std::string& screenshot, const std::string& key = "Return")
    {
        const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
        const std::string script =
            "mkdir -p " + folder +
            "; shot=; end=$(($(date +%s) + 90)); while [ $(date +%s) -lt $end ]; do "
            "  w=$(xdotool search --onlyvisible --pid " +
            std::to_string(pid) +
            " --name '^Snapcrest$' 2>/dev/null | head -n1); "
            "  if [ -z \"$w\" ]; then [ -n \"$shot\" ] && exit 0; sleep 0.1; continue; fi; "
            "  if [ -z \"$shot\" ]; then sleep 0.3; import -window root " +
            folder + "/" + screenshot +
            ".png; shot=1; fi; "
            "  xdotool windowactivate \"$w\" 2>/dev/null; sleep 0.2; xdotool key " +
            key +
            "; sleep 0.4; "
            "done";
        ASSERT_EQ(std::system(("(" + script + ") >/dev/null 2>&1 &").c_str()), 0);
    }

    // Starts the program with args as the first instance and ends it with WM_QUIT.
    void StartAndQuit(std::vector<std::string> args)
    {
        m_first = std::make_unique<snaptest::ChildProcess>(Command(std::move(args)));
        ASSERT_TRUE(m_first->Started());
        const HWND window = WaitForWindow(kStateWaitMs);
        ASSERT_NE(window, nullptr) << "the instance made no window";
        ASSERT_TRUE(PostMessageW(window, WM_QUIT, 0, 0));
        ASSERT_EQ(m_first->WaitFor(kStateWaitMs), 0);
    }

    std::string CollectionFile() const
    {
        return snap::NativePath(GetCollectionFolder().str()) + "ImageCache.bin";
    }

    std::unique_ptr<snaptest::ChildProcess> m_first;
    // Instances that are no child of the test (a restarted program), ended at tear-down.
    std::vector<pid_t> m_others;
    std::string m_folder;
};
} // namespace snaptest::program
