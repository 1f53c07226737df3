/*
 * Starts real programs through the Win32-style process and module calls and checks the outcome
 * with POSIX means such as waitpid and /proc. The process tests start a child, let it leave its
 * traces in a temporary folder or in its exit status, and reap it before looking at them. Two
 * helpers read the state letter of a process, which tells a running child, a zombie and a reaped
 * one apart. The module tests look up the running executable and install a table of exports under
 * a module name, then remove it again.
 */
#include "platform/win32/headless/Process.h"

#include "TestPaths.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace snap;

namespace
{
class Process : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snapproc.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    // A file that does not exist gives an empty list, so a child that wrote nothing shows up as a
    // failed comparison in the caller.
    std::vector<std::string> Lines(const std::string& file)
    {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // Reaps the child with waitpid before closing the handles, so its output is complete when the
    // caller reads it. It asks only for a normal exit, not for status 0, and closes both handles
    // that CreateProcessW handed out.
    static void WaitFor(const PROCESS_INFORMATION& pi)
    {
        int status = 0;
        ASSERT_EQ(waitpid(static_cast<pid_t>(pi.dwProcessId), &status, 0),
                  static_cast<pid_t>(pi.dwProcessId));
        EXPECT_TRUE(WIFEXITED(status));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    std::string m_dir;
};
} // namespace

TEST_F(Process, CommandLineBecomesTheArgumentVectorWithoutAShell)
{
    const std::string out = m_dir + "/args.txt";
    const std::wstring helper = PathFromNative(SNAP_PLATFORM_HELPER);
    // By the Windows quoting rules this splits into eight arguments: the helper, args, the output
    // path, two words as one, $(touch, the path with /pwned) at its end, ;echo and q"uote, where
    // the backslash keeps the inner quote.
    std::wstring command = L"\"" + helper + L"\" args " + PathFromNative(out) + L" \"two words\" $(touch " +
                           PathFromNative(m_dir) + L"/pwned) ;echo \"q\\\"uote\"";
    STARTUPINFOW si{sizeof(STARTUPINFOW), 0, 0};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               PathFromNative(m_dir).c_str(), &si, &pi));
    WaitFor(pi);

    const auto lines = Lines(out);
    // The first line is the folder passed as the current directory; the eight arguments follow.
    const std::vector<std::string> expected = {
        m_dir,     Utf8FromWide(helper), "args",  out,      "two words",
        "$(touch", m_dir + "/pwned)",    ";echo", "q\"uote"};
    EXPECT_EQ(lines, expected);
    // A shell would have run the touch in $(...) and left this file behind.
    EXPECT_FALSE(PathExists(PathFromNative(m_dir + "/pwned")));
}

TEST_F(Process, ApplicationNameAloneIsTheOnlyArgument)
{
    // The helper with no mode exits with 2; what matters is that it ran as argv[0] alone.
    const std::wstring helper = PathFromNative(SNAP_PLATFORM_HELPER);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(helper.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    int status = 0;
    ASSERT_EQ(waitpid(static_cast<pid_t>(pi.dwProcessId), &status, 0), static_cast<pid_t>(pi.dwProcessId));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
}

TEST_F(Process, FailuresAreReported)
{
    std::wstring missing = PathFromNative(m_dir) + L"/no-such-program";
    EXPECT_FALSE(CreateProcessW(missing.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    const std::string plain = m_dir + "/not-executable";
    // The temporary stream closes at the end of the statement, and a file made this way has no
    // execute permission, which is what the call has to report.
    std::ofstream(plain) << "#!/bin/sh\n";
    const std::wstring wplain = PathFromNative(plain);
    EXPECT_FALSE(CreateProcessW(wplain.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_FALSE(
        CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    std::wstring viaPath = L"snapcrest-surely-not-on-path --x";
    EXPECT_FALSE(CreateProcessW(nullptr, viaPath.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Process, ProgramWithoutFolderIsFoundAlongPath)
{
    const std::string out = m_dir + "/true.txt";
    // The redirection works because sh is the program asked for; the quoted part reaches it as the
    // single argument after -c.
    std::wstring command = L"sh -c \"echo ran > " + PathFromNative(out) + L"\"";
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    WaitFor(pi);
    EXPECT_EQ(Lines(out), std::vector<std::string>{"ran"});
}

// A process that is no child of ours (here: a grandchild) is watched until it ends.
TEST(OpenProcess, WaitsForAnyProcessOfThisUserToEnd)
{
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    // The test needs the id of a process it did not fork itself. The middle process forks it,
    // sends its id through the pipe and exits, and waitpid then reaps only the middle one.
    const pid_t middle = fork();
    ASSERT_GE(middle, 0);
    if (middle == 0)
    {
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            // Long enough for the 50 ms wait below to time out, and well within the 5000 ms one.
            usleep(400000);
            // _exit keeps the forked copy from running the rest of the tests and the exit
            // handlers.
            _exit(0);
        }
        (void)!write(pipefd[1], &grandchild, sizeof grandchild);
        _exit(0);
    }
    pid_t grandchild = 0;
    ASSERT_EQ(read(pipefd[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
    close(pipefd[0]);
    close(pipefd[1]);
    waitpid(middle, nullptr, 0);

    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(grandchild));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 50), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(process));

    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, 0x7FFFFFFF), nullptr) << "no such process";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // An access mask without SYNCHRONIZE is refused, even for the calling process itself.
    EXPECT_EQ(OpenProcess(0x0001, FALSE, static_cast<DWORD>(getpid())), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

namespace
{
// The state letter of a process in /proc ('Z' for a zombie), 0 once it is gone.
char StateOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last ')'
    // is the one to search for: in "7 (a) b) S 1" it is the one before S, two characters on. A
    // line cut short gives 0.
    if (!std::getline(in, line) || line.rfind(')') == std::string::npos || line.rfind(')') + 2 >= line.size())
        return 0;
    return line[line.rfind(')') + 2];
}

// Polls every 20 ms, at most 250 times, so for about 5 seconds, and returns the last state seen
// whether or not it is the one wanted.
char StateAfterWaiting(pid_t pid, char until)
{
    char state = StateOf(pid);
    for (int i = 0; i < 250 && state != until; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state = StateOf(pid);
    }
    return state;
}
} // namespace

// A child whose handle was closed while it ran must not stay a zombie until the next start:
// the next wait or close of another process reaps it, and closing an ended child reaps it.
TEST_F(Process, ClosedChildrenAreReapedByTheNextWaitOrCloseWithoutWaitingForThem)
{
    std::wstring shortOne = L"sleep 0.2", longOne = L"sleep 30";
    PROCESS_INFORMATION closedEarly{}, other{};
    ASSERT_TRUE(CreateProcessW(nullptr, shortOne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &closedEarly));
    ASSERT_TRUE(CreateProcessW(nullptr, longOne.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                               &other));
    const pid_t early = static_cast<pid_t>(closedEarly.dwProcessId);
    const auto closing = std::chrono::steady_clock::now();
    EXPECT_TRUE(CloseHandle(closedEarly.hThread));
    EXPECT_TRUE(CloseHandle(closedEarly.hProcess));
    // The child sleeps for 200 ms, so a close that takes under 100 ms cannot have waited for its
    // end.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::milliseconds(100)) << "closing waited";
    // Nothing has reaped the child yet, so it must first be seen as a zombie; otherwise the check
    // after the wait would prove nothing.
    ASSERT_EQ(StateAfterWaiting(early, 'Z'), 'Z');

    // A wait of 0 ms on the other child, which is still running, is enough to collect the first
    // one.
    EXPECT_EQ(WaitForSingleObject(other.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(StateOf(early), 0) << "the wait left the ended child a zombie";

    // An ended child whose handle is closed goes at once.
    const pid_t later = static_cast<pid_t>(other.dwProcessId);
    kill(later, SIGTERM);
    ASSERT_EQ(WaitForSingleObject(other.hProcess, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(StateOf(later), 'Z') << "the ended child stays the handle's until it is closed";
    EXPECT_TRUE(CloseHandle(other.hThread));
    EXPECT_TRUE(CloseHandle(other.hProcess));
    EXPECT_EQ(StateOf(later), 0);
}

TEST(Module, FileNameIsTheRealExecutable)
{
    char real[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", real), nullptr);
    const std::wstring expected = PathFromNative(real);

    wchar_t buffer[1024];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
    EXPECT_EQ(std::wstring(buffer, n), expected);
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), buffer, 1024), n);

    wchar_t small[5];
    // Five places hold four characters and the terminator. The return value is the buffer size,
    // not the length needed, and the last error tells of the cut.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(small), expected.substr(0, 4));

    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), buffer, 1024), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Module, ProcessArgumentsComeFromTheKernel)
{
    const auto args = GetProcessArguments();
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(PathFileName(args[0]), L"test_platform_win32");
}

namespace
{
int g_calls = 0;
INT_PTR CountCall()
{
    return ++g_calls;
}
} // namespace

// No code is loaded by name; a module a test installs loads and exports what it was given,
// and once removed loads no more while handles already loaded export nothing.
TEST(Module, InstalledModulesAreTheOnlyOnesWithExports)
{
    EXPECT_EQ(LoadLibraryW(L"oleacc.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    HMODULE riched = LoadLibraryW(L"RICHED20.DLL");
    ASSERT_NE(riched, nullptr);
    EXPECT_EQ(GetProcAddress(riched, "CreateTextServices"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(riched));

    // The name is installed in capitals and loaded in mixed case, so the lookup must ignore case.
    snap::InstallModule(L"OLEACC.DLL", {{"ObjectFromLresult", &CountCall}});
    HMODULE module = LoadLibraryW(L"oleacc.DLL");
    ASSERT_NE(module, nullptr);
    FARPROC proc = GetProcAddress(module, "ObjectFromLresult");
    ASSERT_NE(proc, nullptr);
    proc();
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(GetProcAddress(module, "AccessibleObjectFromWindow"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // An empty table removes the module. The handle from before stays valid until FreeLibrary but
    // finds no export; after that it is invalid and a second free fails.
    snap::InstallModule(L"OLEACC.DLL", {});
    EXPECT_EQ(LoadLibraryW(L"OLEACC.DLL"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "ObjectFromLresult"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(module, "ObjectFromLresult"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
