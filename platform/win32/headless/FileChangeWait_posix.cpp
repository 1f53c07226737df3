// inotify on the folder (a file is watched through its folder: an editor that saves by
// writing a new file and renaming it over the old one replaces the inode a watch on the file
// would follow), a pidfd of the process and an eventfd for the stop request, all in one poll.
#include "platform/win32/headless/FileChangeWait.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/detail/ProcessWait.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace snap
{
// The counter starts at 0, which is not readable. Being non-blocking, it cannot make Stop hang,
// even when the counter is full.
CFileChangeWait::CFileChangeWait() : m_stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CFileChangeWait::~CFileChangeWait()
{
    for (int fd : {m_notify, m_process, m_stop})
        if (fd >= 0)
            ::close(fd);
}

BOOL CFileChangeWait::Open(const std::wstring& path, HANDLE process)
{
    const std::wstring name = PathFileName(path);
    const std::wstring folder = PathFolder(path);
    // A path without a folder part is refused too, as is a wait whose stop signal could not be
    // made.
    if (!IsPlainFileName(name) || folder.empty() || m_stop < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (process)
    {
        m_process = detail::DuplicateProcessWaitFd(process);
        if (m_process < 0)
            return FALSE;
    }
    // Non-blocking, because Wait reads until the queue is empty and must then get an error instead
    // of sleeping in read, where Stop could not wake it.
    m_notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_notify < 0 || ::inotify_add_watch(m_notify, NativePath(folder).c_str(),
                                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0)
    {
        // Saved before close, which may change errno.
        const int error = errno;
        if (m_notify >= 0)
            ::close(m_notify);
        m_notify = -1;
        SetLastError(Win32ErrorFromErrno(error));
        return FALSE;
    }
    m_name = NativePath(name);
    return TRUE;
}

void CFileChangeWait::Stop()
{
    // Adds 1 to a counter that nothing reads back to 0, so the descriptor stays readable for good.
    // The result can be dropped: a write refused because the counter is full leaves it readable as
    // well.
    const uint64_t one = 1;
    if (m_stop >= 0)
        (void)!::write(m_stop, &one, sizeof one);
}

CFileChangeWait::Result CFileChangeWait::Wait()
{
    if (m_notify < 0)
        return Result::Failed;
    for (;;)
    {
        // poll skips a negative descriptor, so without a process, or once its end was reported,
        // the third entry stays silent. The descriptor of an ended process stays readable; without
        // this, a later Wait would report ProcessEnded again instead of waiting for writes.
        pollfd fds[3] = {
            {m_stop, POLLIN, 0}, {m_notify, POLLIN, 0}, {m_processEnded ? -1 : m_process, POLLIN, 0}};
        const int ready = ::poll(fds, 3, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Result::Failed;
        // The stop request is not consumed: every later wait sees it too.
        if (fds[0].revents & POLLIN)
            return Result::Stopped;
        if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))
            return Result::Failed;
        if (fds[1].revents & POLLIN)
        {
            bool written = false;
            alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + 256)];
            for (;;)
            {
                const ssize_t got = ::read(m_notify, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;)
                {
                    inotify_event event;
                    std::memcpy(&event, buffer + at, sizeof event);
                    const char* name = buffer + at + sizeof(inotify_event);
                    // The kernel sends IN_IGNORED when the watch is gone, for instance with its
                    // folder; no further event would come.
                    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT))
                        return Result::Failed;
                    // The kernel pads the name with zero bytes and counts them in len, so the
                    // comparison stops at the first one: "a.txt" may come with len 16, and the
                    // next event is then 32 bytes on.
                    if (event.len > 0 && at + ssize_t(sizeof(inotify_event) + event.len) <= got &&
                        m_name == std::string(name, strnlen(name, event.len)))
                        written = true;
                    at += ssize_t(sizeof(inotify_event) + event.len);
                }
            }
            // Tested after the queue is drained, so several writes waiting together give one
            // Written.
            if (written)
                return Result::Written;
            continue;
        }
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)))
        {
            m_processEnded = true;
            return Result::ProcessEnded;
        }
    }
}
} // namespace snap
