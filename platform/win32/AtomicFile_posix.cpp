/*
 * Carries one write through a descriptor and a temporary path held by the object. Open creates
 * both, Write fills the file, and Commit renames it and gives both up. Abort releases whichever is
 * still held, so the destructor, a reopening and the error paths can all call it, even twice.
 */
#include "platform/win32/AtomicFile.h"

#include "platform/win32/Path.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snap
{
namespace
{
// Makes the rename itself durable. No result is reported, since the target has already been
// replaced by then.
void SyncFolder(const std::wstring& folder)
{
    const int fd =
        open(NativePath(folder.empty() ? L"." : folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}
} // namespace

CAtomicFile::~CAtomicFile()
{
    Abort();
}

BOOL CAtomicFile::Fail(DWORD error)
{
    m_error = error;
    SetLastError(error);
    return FALSE;
}

BOOL CAtomicFile::Open(std::wstring_view target)
{
    Abort();
    m_error = ERROR_SUCCESS;
    m_target = target;
    if (m_target.empty() || PathFileName(m_target).empty())
        return Fail(ERROR_INVALID_NAME);

    // mkostemp fills in the X's in place, so templ then holds the real name. Sharing the target's
    // folder keeps the rename within one file system.
    std::string templ = NativePath(m_target) + ".XXXXXX";
    m_fd = mkostemp(templ.data(), O_CLOEXEC);
    if (m_fd < 0)
        return Fail(Win32ErrorFromErrno(errno));
    m_tempPath = PathFromNative(templ);

    // The replacement takes the old file's permissions, or the usual ones of a new file.
    struct stat st;
    mode_t mode;
    if (stat(NativePath(m_target).c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else
    {
        const mode_t mask = umask(0);
        umask(mask);
        // With a umask of 022 this gives 0644; mkostemp alone would leave 0600.
        mode = 0666 & ~mask;
    }
    fchmod(m_fd, mode);
    return TRUE;
}

BOOL CAtomicFile::Write(const void* data, size_t size)
{
    // An earlier error is kept, not overwritten by ERROR_INVALID_HANDLE.
    if (m_fd < 0)
        return m_error ? FALSE : Fail(ERROR_INVALID_HANDLE);
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            // Taken before Abort, whose close and unlink can change errno.
            const DWORD e = Win32ErrorFromErrno(errno);
            Abort();
            return Fail(e);
        }
        // write may take less than asked: 4096 of 10000 bytes leaves 5904 for the next round.
        p += n;
        size -= static_cast<size_t>(n);
    }
    return TRUE;
}

BOOL CAtomicFile::Commit()
{
    if (m_fd < 0)
        return m_error ? FALSE : Fail(ERROR_INVALID_HANDLE);
    if (fsync(m_fd) != 0 || close(m_fd) != 0)
    {
        const DWORD e = Win32ErrorFromErrno(errno);
        m_fd = -1;
        Abort();
        return Fail(e);
    }
    m_fd = -1;
    if (rename(NativePath(m_tempPath).c_str(), NativePath(m_target).c_str()) != 0)
    {
        const DWORD e = Win32ErrorFromErrno(errno);
        Abort();
        return Fail(e);
    }
    // The temporary name is gone, so a later Abort must not unlink it.
    m_tempPath.clear();
    SyncFolder(PathFolder(m_target));
    return TRUE;
}

void CAtomicFile::Abort()
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty())
    {
        unlink(NativePath(m_tempPath).c_str());
        m_tempPath.clear();
    }
}

BOOL ReplaceFileContent(std::wstring_view path, const void* data, size_t size)
{
    CAtomicFile file;
    return file.Open(path) && file.Write(data, size) && file.Commit();
}
} // namespace snap
