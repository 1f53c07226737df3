// A CUPS scheduler of the test process's own (tests/support/private-cupsd), with the
// CUPS-PDF queues "SnapcrestPDF" (default, A4, no margins) and "SnapcrestMargins" (a quarter
// inch unprintable on every side). Started on first use, CUPS_SERVER pointed at it before
// any CUPS call, stopped and removed when the process ends. Where it cannot run (not
// installed, not root) its tests are skipped, except under CI as root, where they must run.
#pragma once

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace snaptest
{
class PrivateCups
{
public:
    static PrivateCups& Get()
    {
        static PrivateCups* cups = new PrivateCups;
        return *cups;
    }

    bool Running() const { return m_running; }
    bool MustRun() const { return std::getenv("CI") && geteuid() == 0; }
    const std::string& Reason() const { return m_reason; }
    std::string OutFolder() const { return m_folder + "/out"; }
    std::string PageLog() const { return Read(m_folder + "/log/page_log"); }
    std::string ErrorLog() const { return Read(m_folder + "/log/error_log"); }
    // The document of the newest job as the program handed it to the spooler, which keeps it
    // after the job ("d<job>-001"); empty when there is none.
    std::string LastJobDocument() const
    {
        std::string newest;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder + "/spool", error))
        {
            const std::string name = entry.path().filename().string();
            if (name.size() > 5 && name[0] == 'd' && name.compare(name.size() - 4, 4, "-001") == 0 &&
                (newest.empty() || name > std::filesystem::path(newest).filename().string()))
                newest = entry.path().string();
        }
        return newest;
    }

    // The two queues again, as they were at the start (after a test took them away).
    bool RestoreQueues() const
    {
        return Admin(std::string(SNAP_TEST_FIXTURES) + "/../support/private-cupsd queues " + m_folder) == 0;
    }

    // A CUPS command line (lpadmin, cupsreject, ...) against this server; its exit status.
    static int Admin(const std::string& command)
    {
        return Status(std::system((command + " >/dev/null 2>&1").c_str()));
    }

    // The text of a file, empty when it cannot be read.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The first PDF that appears in the output folder whose name holds part, within the
    // deadline; empty when none did.
    std::string WaitForOutput(const std::string& part,
                              std::chrono::seconds deadline = std::chrono::seconds(60)) const
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end)
        {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(OutFolder(), error))
            {
                const std::string name = entry.path().filename().string();
                // CUPS-PDF writes the file, then hands it over: a size that stays put is done.
                if (name.find(part) != std::string::npos && name.size() > 4 &&
                    name.compare(name.size() - 4, 4, ".pdf") == 0)
                {
                    const auto size = std::filesystem::file_size(entry.path(), error);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    if (!error && size > 0 && size == std::filesystem::file_size(entry.path(), error))
                        return entry.path().string();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    // Waits until the queue has no job left (done or stopped) within the deadline.
    static bool WaitIdle(const std::string& queue, std::chrono::seconds deadline = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end)
        {
            if (Output("lpstat -o " + queue).empty())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // What a command printed on its standard output.
    static std::string Output(const std::string& command)
    {
        std::string out;
        if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r"))
        {
            char buffer[512];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }

private:
    PrivateCups()
    {
        char folder[] = "/tmp/snapcrest-cups-XXXXXX";
        if (!mkdtemp(folder))
        {
            m_reason = "no folder for the scheduler";
            return;
        }
        m_folder = folder;
        const std::string script = std::string(SNAP_TEST_FIXTURES) + "/../support/private-cupsd";
        // The scheduler follows this process: a test that dies leaves no scheduler behind.
        const std::string out = Output(script + " start " + m_folder + " " + std::to_string(getpid()) +
                                       " 2>" + m_folder + ".err; echo status=$?");
        const size_t at = out.find("status=");
        const int status = at == std::string::npos ? 1 : std::atoi(out.c_str() + at + 7);
        const std::string err = Read(m_folder + ".err");
        std::remove((m_folder + ".err").c_str());
        if (status != 0)
        {
            m_reason = err.empty() ? "the scheduler did not start" : err;
            if (status != 3)
                m_reason = "the scheduler should have started: " + m_reason;
            Stop();
            return;
        }
        setenv("CUPS_SERVER", (m_folder + "/cups.sock").c_str(), 1);
        m_running = true;
        std::atexit([] { Get().Stop(); });
    }

    void Stop()
    {
        if (m_folder.empty())
            return;
        const std::string script = std::string(SNAP_TEST_FIXTURES) + "/../support/private-cupsd";
        Admin(script + " stop " + m_folder);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
        m_folder.clear();
        m_running = false;
    }

    static int Status(int raw) { return raw >= 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

    std::string m_folder;
    std::string m_reason;
    bool m_running = false;
};
} // namespace snaptest

// At the start of a test that prints: skips it where the scheduler cannot run, fails it
// where it must.
#define SNAP_REQUIRE_CUPS()                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        auto& cups_ = snaptest::PrivateCups::Get();                                                          \
        if (!cups_.Running())                                                                                \
        {                                                                                                    \
            if (cups_.MustRun())                                                                             \
                FAIL() << cups_.Reason();                                                                    \
            GTEST_SKIP() << cups_.Reason();                                                                  \
        }                                                                                                    \
    } while (0)
