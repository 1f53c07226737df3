/*
 * Starts programs with posix_spawn and waits for them through handles kept by snap::kernel.
 * CreateProcessW turns the command line into argv and stores the new pid in a ProcessObject;
 * OpenProcess instead stores a pidfd in a WatchedProcessObject, as a process that is not a child
 * cannot be waited for by its pid. Waiting and reading the exit status look at an ended child
 * without reaping it; the object's destructor reaps it or, if it still runs, leaves it to
 * g_pending. The exit status must therefore be read before the handle is closed, as RunAndWait
 * does.
 */
#include "platform/win32/headless/Process.h"

#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/detail/KernelObject.h"
#include "platform/win32/headless/detail/ProcessWait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// Children whose handles were closed before they ended; each call that starts, waits for or
// closes a process reaps those that have ended since, without waiting for the others.
std::mutex g_pendingLock;
std::vector<pid_t> g_pending;

void ReapPending()
{
    std::lock_guard<std::mutex> lock(g_pendingLock);
    for (size_t i = 0; i < g_pending.size();)
    {
        const pid_t r = waitpid(g_pending[i], nullptr, WNOHANG);
        // A child still running gives 0 and stays listed; ECHILD means there is nothing left to
        // reap. After an erase the next pid has moved to i, so i stays.
        if (r == g_pending[i] || (r < 0 && errno == ECHILD))
            g_pending.erase(g_pending.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Holds the claim on one child. Until the child is reaped the system cannot give its pid to
// another process, so m_pid keeps naming it.
class ProcessObject : public snap::kernel::KernelObject
{
public:
    explicit ProcessObject(pid_t pid) : m_pid(pid) {}
    ~ProcessObject() override
    {
        // ReapPending takes g_pendingLock itself, so it must not be called with the lock held.
        ReapPending();
        if (waitpid(m_pid, nullptr, WNOHANG) == 0)
        {
            std::lock_guard<std::mutex> lock(g_pendingLock);
            g_pending.push_back(m_pid);
        }
    }

    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid;
};

// Holds no state; it only gives hThread a handle of its own to close.
class ThreadObject : public snap::kernel::KernelObject
{
};

// A process that is not our child, watched through its pidfd: readable once it has ended.
class WatchedProcessObject : public snap::kernel::KernelObject
{
public:
    explicit WatchedProcessObject(int fd) : m_fd(fd) {}
    ~WatchedProcessObject() override { ::close(m_fd); }
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

// Frees both spawn structures on every way out of CreateProcessW.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};
} // namespace

// The application name, when given, decides which file runs, while argv[0] still comes from the
// command line if there is one. A null processInformation is allowed and closes both handles at
// once.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, const SECURITY_ATTRIBUTES*,
                    const SECURITY_ATTRIBUTES*, BOOL, DWORD, LPVOID environment, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW, LPPROCESS_INFORMATION processInformation)
{
    ReapPending();
    if (environment)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::vector<std::wstring> args;
    if (commandLine && *commandLine)
        args = snap::SplitCommandLine(commandLine);
    const bool haveApplication = applicationName && *applicationName;
    if (args.empty() && haveApplication)
        args.push_back(applicationName);
    if (args.empty() || (!haveApplication && args[0].empty()))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring program = haveApplication ? std::wstring(applicationName) : args[0];
    const bool search = !haveApplication && program.find(L'/') == std::wstring::npos;

    std::vector<std::string> native;
    // All strings are in place before the first pointer is taken, because a growing vector moves
    // them and would leave argv pointing at old storage.
    for (const auto& a : args)
        native.push_back(snap::NativePath(a));
    std::vector<char*> argv;
    for (auto& a : native)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    sigset_t none, all;
    sigemptyset(&none);
    // Ignored signals would stay ignored in the new program, so every signal is set back to its
    // default. Neither this nor the mask takes effect without the flags below.
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // File actions run in the child, so this process keeps its own folder; a relative program path
    // with "/" is looked up from the new one.
    if (currentDirectory && *currentDirectory)
        posix_spawn_file_actions_addchdir_np(&setup.actions, snap::NativePath(currentDirectory).c_str());

    const std::string path = snap::NativePath(program);
    pid_t pid = 0;
    const int err = search
                        ? posix_spawnp(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(), environ)
                        : posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (err != 0)
    {
        SetLastError(snap::Win32ErrorFromErrno(err));
        return FALSE;
    }
    HANDLE process = snap::kernel::Insert(std::make_unique<ProcessObject>(pid));
    HANDLE thread = snap::kernel::Insert(std::make_unique<ThreadObject>());
    if (processInformation)
    {
        processInformation->hProcess = process;
        processInformation->hThread = thread;
        processInformation->dwProcessId = static_cast<DWORD>(pid);
        processInformation->dwThreadId = static_cast<DWORD>(pid);
    }
    else
    {
        CloseHandle(thread);
        CloseHandle(process);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

HANDLE OpenProcess(DWORD access, BOOL, DWORD processId)
{
    if (access != SYNCHRONIZE)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0));
    if (fd < 0)
    {
        // ESRCH says no such process and EINVAL no valid id, which both mean a bad processId to
        // the caller.
        SetLastError(errno == ESRCH || errno == EINVAL ? ERROR_INVALID_PARAMETER
                                                       : snap::Win32ErrorFromErrno(errno));
        return nullptr;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Waiting is a right over the process: another user's is not ours to watch.
    struct stat st
    {
    };
    const std::string proc = "/proc/" + std::to_string(processId);
    if (::stat(proc.c_str(), &st) != 0 || st.st_uid != ::getuid())
    {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return snap::kernel::Insert(std::make_unique<WatchedProcessObject>(fd));
}

// A waitable object waits by its own method, a watched process through poll on its pidfd, and a
// child by asking waitid every 5 ms.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    ReapPending();
    if (auto* waitable = dynamic_cast<snap::kernel::WaitableObject*>(snap::kernel::Find(handle)))
        return waitable->Wait(milliseconds);
    if (auto* watched = dynamic_cast<WatchedProcessObject*>(snap::kernel::Find(handle)))
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            int timeout = -1;
            if (milliseconds != INFINITE)
            {
                const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start);
                // The time left is worked out anew after each EINTR, so signals do not lengthen
                // the wait. It must not go below 0, as poll takes a negative timeout as endless.
                timeout = static_cast<int>(std::max<long long>(0, milliseconds - waited.count()));
            }
            pollfd p{watched->Fd(), POLLIN, 0};
            const int r = ::poll(&p, 1, timeout);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
            {
                SetLastError(snap::Win32ErrorFromErrno(errno));
                return WAIT_FAILED;
            }
            return r > 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        }
    }
    auto* process = snap::kernel::FindAs<ProcessObject>(handle);
    if (!process)
        return WAIT_FAILED;
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        siginfo_t info{};
        // WNOWAIT keeps the ended child for the handle's destructor to reap.
        const int r = waitid(P_PID, static_cast<id_t>(process->Pid()), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r < 0 && errno == EINTR)
            continue;
        // With WNOHANG a running child gives r == 0 and leaves si_pid at 0, so the pid shows
        // whether it ended.
        if (r < 0 || info.si_pid == process->Pid())
            return WAIT_OBJECT_0; // ended (or already reaped elsewhere: no longer running)
        const auto waited = std::chrono::steady_clock::now() - start;
        if (milliseconds != INFINITE && waited >= std::chrono::milliseconds(milliseconds))
            return WAIT_TIMEOUT;
        // A limit is noticed at the next look: a wait of 12 ms asks at about 0, 5, 10 and 15 ms
        // and then times out, and one of 0 ms asks once.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode)
{
    auto* process = snap::kernel::FindAs<ProcessObject>(handle);
    if (!process || !exitCode)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (;;)
    {
        siginfo_t info{};
        const int r = waitid(P_PID, static_cast<id_t>(process->Pid()), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Exit status 3 gives 3 and an end by signal 9 gives 137. Both kinds stay below 256 and
        // cannot be taken for STILL_ACTIVE, 259.
        if (info.si_pid != process->Pid())
            *exitCode = STILL_ACTIVE;
        else if (info.si_code == CLD_EXITED)
            *exitCode = static_cast<DWORD>(info.si_status);
        else
            *exitCode = static_cast<DWORD>(128 + info.si_status);
        return TRUE;
    }
}

// Returns a new descriptor that becomes readable when the process ends, or -1. It is separate from
// the handle, so each is closed on its own.
int snap::detail::DuplicateProcessWaitFd(HANDLE handle)
{
    if (auto* watched = dynamic_cast<WatchedProcessObject*>(snap::kernel::Find(handle)))
    {
        const int fd = ::fcntl(watched->Fd(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            SetLastError(snap::Win32ErrorFromErrno(errno));
        return fd;
    }
    auto* process = snap::kernel::FindAs<ProcessObject>(handle);
    if (!process)
        return -1;
    // Our own child is not reaped before its handle is closed, so its pid still names it,
    // also once it has ended; its pidfd is readable from then on.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, process->Pid(), 0));
    if (fd < 0)
    {
        SetLastError(snap::Win32ErrorFromErrno(errno));
        return -1;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

namespace snap
{
bool RunAndWait(const std::vector<std::wstring>& arguments, LPCWSTR directory, DWORD& status)
{
    if (arguments.empty())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The command line is split by the Windows rules, which the quoting undoes exactly.
    std::wstring command;
    for (const std::wstring& argument : arguments)
        command += (command.empty() ? L"" : L" ") + QuoteCommandLineArgument(argument);
    STARTUPINFOW startup{sizeof(startup), 0, 0};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(arguments.front().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    // 1 stands in when the program was started but its status could not be had; the result is
    // still true then.
    status = 1;
    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &status))
        status = 1;
    CloseHandle(process.hProcess);
    return true;
}
} // namespace snap
