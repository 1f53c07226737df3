/*
 * Runs a Win32 thread routine on a detached std::thread and lets a handle wait for its end and
 * read its result. CreateThread makes one ThreadState, shared by the running thread and the
 * ThreadObject behind the handle, so either may go first. The thread writes its result under the
 * state's lock and wakes the waiters; Wait and ExitCode read under the same lock.
 */
#include "platform/win32/headless/Thread.h"

#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/detail/KernelObject.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
// What the thread and its handle share: the handle may be closed before the thread ends.
struct ThreadState
{
    std::mutex lock;
    std::condition_variable ended;
    // Turns true once and is not reset, so a wait after the end returns at once.
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
};

class ThreadObject : public snap::kernel::WaitableObject
{
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}

    // The predicate covers spurious wake-ups and a thread that ended before the wait began; 0
    // milliseconds only polls.
    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock guard(m_state->lock);
        if (milliseconds == INFINITE)
        {
            m_state->ended.wait(guard, [this] { return m_state->done; });
            return WAIT_OBJECT_0;
        }
        return m_state->ended.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                       [this] { return m_state->done; })
                   ? WAIT_OBJECT_0
                   : WAIT_TIMEOUT;
    }

    DWORD ExitCode()
    {
        std::lock_guard guard(m_state->lock);
        return m_state->exitCode;
    }

private:
    std::shared_ptr<ThreadState> m_state;
};

std::atomic<DWORD> g_nextThreadId{1};
} // namespace

HANDLE CreateThread(const SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId)
{
    if (!start)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & CREATE_SUSPENDED)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    // The handle exists before the thread, so it has to be closed again if std::thread throws.
    const HANDLE handle = snap::kernel::Insert(std::make_unique<ThreadObject>(state));
    const DWORD id = g_nextThreadId++;
    try
    {
        std::thread(
            [state, start, parameter]
            {
                const DWORD code = start(parameter);
                // Taken only after start has returned; held earlier, it would block ExitCode
                // instead of letting it give STILL_ACTIVE.
                std::lock_guard guard(state->lock);
                state->exitCode = code;
                state->done = true;
                state->ended.notify_all();
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = id;
    return handle;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto* object = snap::kernel::FindAs<ThreadObject>(thread);
    if (!object || !exitCode)
    {
        // For an unknown handle the last error stays as FindAs left it.
        if (object)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}
