// A program that no one here wrote, started as a program of the desktop, and its window, found
// by its title among the display's windows; the program is ended when the object goes.
// ZenityWindow: zenity, a GTK 3 program, showing a dialog with a text object: an entry
// (--entry), a text view (--text-info) or a password entry (--password).
// FindTextPoint walks down the middle of a window and stops at the first point where the
// layer reads a text object on the accessibility bus.
#pragma once

#include "platform/win32/display/AccessibleText.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WindowList.h"
#include "platform/win32/headless/TextConv.h"

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace snaptest
{
class ProgramWindow
{
public:
    // The window is waited for up to 20 seconds.
    ProgramWindow(const std::string& title, const std::vector<std::string>& argv) : m_title(title)
    {
        // As a program of the desktop, it sees the system's data (its icons' types).
        const char* dataDirs = std::getenv("XDG_DATA_DIRS");
        const std::string saved = dataDirs ? dataDirs : "";
        setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
        m_program = std::make_unique<ChildProcess>(argv);
        if (dataDirs)
            setenv("XDG_DATA_DIRS", saved.c_str(), 1);
        else
            unsetenv("XDG_DATA_DIRS");
        for (int waited = 0; m_program->Started() && waited < 20000 && !m_window; waited += 50)
        {
            m_window = Find(title);
            if (!m_window)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~ProgramWindow()
    {
        if (m_program->WaitFor(0) == -2)
        {
            kill(m_program->Pid(), SIGTERM);
            m_program->Wait();
        }
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    HWND Handle() const { return m_window; }
    pid_t Pid() const { return m_program->Pid(); }
    RECT Rect() const
    {
        RECT r{};
        GetWindowRect(m_window, &r);
        return r;
    }

    // The top-level window of that title, or nullptr.
    static HWND Find(const std::string& title)
    {
        struct Search
        {
            std::wstring title;
            HWND found;
        } search{snap::WideFromUtf8(title), nullptr};
        EnumWindows(
            [](HWND window, LPARAM data)
            {
                auto* s = reinterpret_cast<Search*>(data);
                wchar_t buffer[256] = {};
                GetWindowTextW(window, buffer, 256);
                if (IsWindowVisible(window) && s->title == buffer)
                {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

private:
    std::string m_title;
    std::unique_ptr<ChildProcess> m_program;
    HWND m_window = nullptr;
};

class ZenityWindow : public ProgramWindow
{
public:
    // arguments: zenity's, after the title.
    ZenityWindow(const std::string& title, const std::vector<std::string>& arguments)
        : ProgramWindow(title, Command(title, arguments))
    {
    }

private:
    static std::vector<std::string> Command(const std::string& title,
                                            const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{"/usr/bin/zenity", "--title=" + title};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
};

// The first point down the middle of the window's client area, every 4 pixels, where the
// layer reads a text, with that text; tried again for up to milliseconds while the program
// registers on the bus. False when no point gave text.
inline bool FindTextPoint(HWND window, POINT& at, std::wstring& text, int milliseconds = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        RECT r{};
        if (GetWindowRect(window, &r))
            for (LONG y = r.top; y < r.bottom; y += 4)
            {
                at = POINT{(r.left + r.right) / 2, y};
                if (snap::GetAccessibleText(window, at, text))
                    return true;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}
} // namespace snaptest
