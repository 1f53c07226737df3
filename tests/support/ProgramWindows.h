// Driving the real program's windows from a test process, as a person would: waiting for a
// condition, finding the program's visible window by its title (xdotool), showing the
// toolbar with its hot key, pressing keys in a dialog until they take, reading a log that the
// program writes a line at a time (the box log).
#pragma once

#include "tests/support/ShellCommand.h"
#include "tests/support/StateWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace snaptest
{
// Waits until condition holds, up to milliseconds; false when it never did.
template <class Condition> bool WaitFor(Condition condition, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The first line that the shell command prints (at most 63 bytes), without its end.
inline std::string FirstLinePrinted(const std::string& command)
{
    std::string line;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[64] = {};
        if (fgets(buffer, sizeof buffer, pipe))
            line = buffer;
        pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// The id of the program's visible window of that exact title, or empty. xdotool's search
// ends on an X error when a window goes while it walks the tree (any window of any program):
// then it is asked again, so that a window that stays is never reported gone.
inline std::string WindowOf(pid_t pid, const std::string& title)
{
    const std::string command =
        "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '^" + title + "$'";
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        std::string printed = snap::test::Shell(command).text;
        if (printed.find("X Error") != std::string::npos)
            continue;
        while (!printed.empty() && printed.back() == '\n')
            printed.pop_back();
        return printed.substr(printed.find_last_of('\n') + 1);
    }
    return {};
}

// The window that the window manager says is active.
inline std::string ActiveWindow()
{
    return FirstLinePrinted("xdotool getactivewindow 2>/dev/null");
}

// Shows the program's toolbar (Ctrl+Shift+T, the toolbar hot key, once the program takes
// it); the toolbar's window, or empty when it never showed.
inline std::string ShowToolbar(pid_t pid)
{
    std::string toolbar;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            if ((toolbar = WindowOf(pid, "Snapcrest")).empty())
                std::system("xdotool key ctrl+shift+t");
            return !(toolbar = WindowOf(pid, "Snapcrest")).empty();
        },
        kStateWaitMs))
        << "the toolbar shows";
    return toolbar;
}

// A key in the program's dialog of that title, pressed again until done holds (by default:
// the dialog has gone): a dialog just mapped may not take keys yet.
inline void PressKeyIn(pid_t pid, const std::string& title, const std::string& key = "Return",
                       std::function<bool()> done = nullptr)
{
    if (!done)
        done = [pid, title] { return WindowOf(pid, title).empty(); };
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = WindowOf(pid, title)).empty(); }, kStateWaitMs)) << title;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            std::system(
                ("xdotool windowactivate --sync " + window + " 2>/dev/null && xdotool key " + key).c_str());
            return WaitFor(done, 3000);
        },
        kStateWaitMs))
        << key << " in " << title;
}

// A key pressed once in the program's window of that title, when the window manager has made
// it the active window: for keys that must not reach the window twice (a second Return in a
// dialog that stays open starts its command again).
inline void PressKeyOnceIn(pid_t pid, const std::string& title, const std::string& key = "Return")
{
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = WindowOf(pid, title)).empty(); }, kStateWaitMs)) << title;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            if (ActiveWindow() == window)
                return true;
            std::system(("xdotool windowactivate --sync " + window + " 2>/dev/null").c_str());
            return WaitFor([&] { return ActiveWindow() == window; }, 1000);
        },
        kStateWaitMs))
        << title << " becomes the active window";
    std::system(("xdotool key " + key).c_str());
}

// The lines of a file, none when it cannot be read.
inline std::vector<std::string> LinesOf(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace snaptest
