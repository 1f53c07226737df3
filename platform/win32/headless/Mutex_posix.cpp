/*
 * Keeps a named mutex alive as a shared flock on an open file, whose descriptor is owned by the
 * kernel object behind the handle. CreateMutexW opens the guard and lock files, tests for other
 * holders under the guard, and passes the descriptor on only once the shared lock is held.
 * ReleaseMutex never succeeds, since no handle ever carries ownership.
 */
#include "platform/win32/headless/Mutex.h"

#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/detail/KernelObject.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
class MutexObject : public snap::kernel::KernelObject
{
public:
    explicit MutexObject(int fd) : m_fd(fd) {}
    ~MutexObject() override
    {
        if (m_fd >= 0)
            close(m_fd); // drops the shared lock
    }

private:
    // -1 for an unnamed mutex, which has no file behind it.
    int m_fd;
};

int OpenLockFile(const std::string& path)
{
    // Without O_CLOEXEC a program started by this process would inherit the descriptor and keep
    // the lock alive after the handle is closed.
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int FlockRetrying(int fd, int operation)
{
    int r;
    do
        r = flock(fd, operation);
    while (r != 0 && errno == EINTR);
    return r;
}
} // namespace

HANDLE CreateMutexW(const SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCWSTR name)
{
    if (initialOwner)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (!name || !*name)
    {
        HANDLE h = snap::kernel::Insert(std::make_unique<MutexObject>(-1));
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    const std::string escaped = snap::EscapedFileName(snap::Utf8FromWide(name));
    // Escaping can triple the length, so the check comes after it: 67 slashes become 201 bytes and
    // are refused.
    if (escaped.size() > 200)
    {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    const std::wstring folder = snap::GetRuntimeFolder();
    if (folder.empty())
        return nullptr; // last error set by the folder check
    const std::string base =
        snap::NativePath(snap::JoinPath(folder, snap::PathFromNative("mutex-" + escaped)));

    const int guard = OpenLockFile(base + ".guard");
    if (guard < 0)
    {
        SetLastError(snap::Win32ErrorFromErrno(errno));
        return nullptr;
    }
    // A flock belongs to the open file description, and each open makes a new one, so a second
    // handle in the same process also finds the first.
    const int fd = OpenLockFile(base + ".lock");
    if (fd < 0 || FlockRetrying(guard, LOCK_EX) != 0)
    {
        // errno is read before the close calls, which could overwrite it.
        SetLastError(snap::Win32ErrorFromErrno(errno));
        if (fd >= 0)
            close(fd);
        close(guard);
        return nullptr;
    }
    // Nobody else converts a lock while the guard is held, so the exclusive test and the
    // step down to shared cannot be overtaken by another process's test.
    const bool first = flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int err = FlockRetrying(fd, LOCK_SH) == 0 ? 0 : errno;
    close(guard);
    if (err != 0)
    {
        close(fd);
        SetLastError(snap::Win32ErrorFromErrno(err));
        return nullptr;
    }
    HANDLE h = snap::kernel::Insert(std::make_unique<MutexObject>(fd));
    SetLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return h;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    if (snap::kernel::FindAs<MutexObject>(mutex))
        SetLastError(ERROR_NOT_OWNER);
    return FALSE;
}
