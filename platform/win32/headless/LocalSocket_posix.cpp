/*
 * Stream connections between processes of one user over Unix socket files, with deadlines on
 * sockets that never block by themselves. Listen claims a path and fills a Listening, which
 * CloseListening later gives back; Connect returns a descriptor that SendAll and ReadAll move
 * whole messages over. Claiming and removing a path both happen under a lock on its folder, so
 * that two processes cannot replace each other's socket file halfway. Setup failures go to the
 * last error, while transfers report an IoResult.
 */
#include "platform/win32/headless/detail/LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace snap::localsocket
{
namespace
{
// Blocks in poll until the descriptor is ready, the wake descriptor reports something or the
// deadline passes. A negative wakeFd means there is none, and then only the first entry is polled.
IoResult Wait(int fd, short events, const Deadline& deadline, int wakeFd)
{
    for (;;)
    {
        pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        // The remaining time is computed anew on each round, so a signal that interrupts poll does
        // not extend the deadline.
        const int r = ::poll(p, wakeFd >= 0 ? 2 : 1, deadline.RemainingMs());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return IoResult::Closed;
        if (r == 0)
            return IoResult::TimedOut;
        // Looked at before the socket, so a stop request wins even when data is ready too.
        if (wakeFd >= 0 && p[1].revents)
            return IoResult::Stopped;
        // A hang-up still lets the bytes before it be read; recv then reports the end.
        return IoResult::Ok;
    }
}

bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    // The path needs its terminator inside sun_path: with the 108 bytes of Linux, 107 characters
    // fit and 108 are refused. An empty path gets the same error.
    if (path.empty() || path.size() >= sizeof(addr.sun_path))
    {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int NewSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// For example "/run/app/s" gives "/run/app", and "/s" gives "/".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Holds an exclusive flock on a folder while it lives.
class FolderGuard
{
public:
    // Waits as long as another process holds the lock. O_NOFOLLOW refuses a folder path that ends
    // in a symbolic link, and O_CLOEXEC keeps an executed child from inheriting the descriptor and
    // with it the lock. Callers must ask Held(), since a failure only leaves m_fd at -1.
    explicit FolderGuard(const std::string& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW))
    {
        if (m_fd < 0)
            return;
        int r;
        do
            r = ::flock(m_fd, LOCK_EX);
        while (r != 0 && errno == EINTR);
        if (r != 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderGuard()
    {
        // Closing the only descriptor of the open folder also drops its flock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Callers fill st with lstat, so a symbolic link is judged as a link and refused, even if it
// points to a socket.
bool IsSocketOfUser(const struct stat& st)
{
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

// 0: connected; else the errno of the connect (EAGAIN: the listener's queue is full).
int TryConnect(int fd, const sockaddr_un& addr)
{
    int r;
    do
        r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
}
} // namespace

Deadline Deadline::After(DWORD ms)
{
    Deadline d;
    if (ms != INFINITE)
    {
        // INFINITE skips this and leaves the object as constructed.
        d.m_never = false;
        d.m_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    }
    return d;
}

// Gives poll its timeout: -1 waits without end, 0 means expired. Rounding up matters: 0.4 ms left
// gives 1, where rounding down would give 0 and end the wait early. The cap keeps the value within
// int.
int Deadline::RemainingMs() const
{
    if (m_never)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_at - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1 << 30)) : 0;
}

// Sends first and polls only when the socket buffer is full. Size 0 succeeds at once. After any
// other result than Ok a part may already have been sent, so the stream no longer stands at a
// message boundary.
IoResult SendAll(int fd, const void* data, size_t size, const Deadline& deadline)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size)
    {
        // MSG_NOSIGNAL makes a vanished peer an error return instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            const IoResult r = Wait(fd, POLLOUT, deadline, -1);
            if (r != IoResult::Ok)
                return r;
            continue;
        }
        if (n <= 0)
            return IoResult::Closed;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return IoResult::Ok;
}

// Polls before each recv, unlike SendAll, so that wakeFd can stop it even while bytes are waiting.
// A request for 10 bytes that first gets 4 goes on with the remaining 6; if the peer closes then,
// the result is Closed and the 4 bytes stay in the buffer.
IoResult ReadAll(int fd, void* data, size_t size, const Deadline& deadline, int wakeFd)
{
    auto* p = static_cast<uint8_t*>(data);
    while (size)
    {
        const IoResult r = Wait(fd, POLLIN, deadline, wakeFd);
        if (r != IoResult::Ok)
            return r;
        const ssize_t n = ::recv(fd, p, size, MSG_DONTWAIT);
        // Readiness is only a hint; a recv that finds nothing goes back to the wait, still under
        // the same deadline.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return IoResult::Closed;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return IoResult::Ok;
}

// Asks the kernel for the peer's credentials, so the answer does not depend on anything the peer
// sends.
bool PeerIsSameUser(int fd)
{
    ucred peer{};
    socklen_t len = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && len == sizeof(peer) &&
           peer.uid == ::geteuid();
}

BOOL Listen(const std::string& path, int backlog, Listening& out)
{
    out = Listening{};
    sockaddr_un addr;
    if (!MakeAddress(path, addr))
        return FALSE;
    // Held until the function returns, so the probe, the unlink and the bind are one step for
    // others that take this lock.
    const FolderGuard guard(FolderOf(path));
    if (!guard.Held())
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) == 0)
    {
        if (!IsSocketOfUser(st))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A socket file outlives its process. A trial connect tells the cases apart: only
        // ECONNREFUSED, where nobody listens, lets the old file be removed; bind would fail with
        // EADDRINUSE while it exists.
        const int probe = NewSocket();
        if (probe < 0)
        {
            SetLastError(Win32ErrorFromErrno(errno));
            return FALSE;
        }
        const int err = TryConnect(probe, addr);
        ::close(probe);
        if (err != ECONNREFUSED)
        {
            // Connected, or a full queue (EAGAIN): someone listens there.
            SetLastError(err == 0 || err == EAGAIN ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(err));
            return FALSE;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        {
            SetLastError(Win32ErrorFromErrno(errno));
            return FALSE;
        }
    }
    const int fd = NewSocket();
    if (fd < 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(fd, backlog) != 0 || ::lstat(path.c_str(), &st) != 0)
    {
        // Saved first, because close may change errno.
        const int err = errno;
        ::close(fd);
        SetLastError(err == EADDRINUSE ? ERROR_ALREADY_EXISTS : Win32ErrorFromErrno(err));
        return FALSE;
    }
    // bind applies the umask; the folder is private already, the file follows it.
    ::chmod(path.c_str(), 0600);
    out.fd = fd;
    out.path = path;
    // Device and inode identify the file just created; CloseListening compares them before it
    // deletes anything.
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return TRUE;
}

// Does nothing for a Listening that is already closed, as the reset at the end sets it back to its
// initial state.
void CloseListening(Listening& listening)
{
    if (listening.fd < 0)
        return;
    {
        const FolderGuard guard(FolderOf(listening.path));
        struct stat st
        {
        };
        // The path may by now belong to another listener's socket; only the same file is unlinked.
        // Without the lock the file stays, and a later Listen can remove it as stale.
        if (guard.Held() && ::lstat(listening.path.c_str(), &st) == 0 && st.st_dev == listening.device &&
            st.st_ino == listening.inode)
            ::unlink(listening.path.c_str());
    }
    ::close(listening.fd);
    listening = Listening{};
}

// Returns a connected non-blocking descriptor that the caller must close, or -1 with the last
// error set.
int Connect(const std::string& path, const Deadline& deadline)
{
    sockaddr_un addr;
    if (!MakeAddress(path, addr))
        return -1;
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
    {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
        return -1;
    }
    if (!IsSocketOfUser(st))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    const int fd = NewSocket();
    if (fd < 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return -1;
    }
    for (;;)
    {
        const int err = TryConnect(fd, addr);
        if (err == 0)
            break;
        // Only a full queue is worth a retry. An infinite deadline gives -1 here, so it retries
        // until there is room.
        if (err == EAGAIN && deadline.RemainingMs() != 0)
        {
            // A Unix socket never completes a refused non-blocking connect later: try again.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ::close(fd);
        SetLastError(err == ECONNREFUSED || err == ENOENT ? ERROR_FILE_NOT_FOUND
                     : err == EAGAIN                      ? ERROR_TIMEOUT
                                                          : Win32ErrorFromErrno(err));
        return -1;
    }
    // The file check and the connect are separate steps, and the file could be replaced between
    // them; this checks the process actually reached.
    if (!PeerIsSameUser(fd))
    {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}
} // namespace snap::localsocket
