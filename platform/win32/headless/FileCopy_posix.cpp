/*
 * Copies one regular file by reading it in blocks and writing them to an atomic replacement of the
 * target. The steps share one error value: a failure sets it and the later steps are skipped, so
 * the source is closed in one place and the replacement is either committed or aborted. The
 * last-write time is set after the commit, on the file that then stands at the target path.
 */
#include "platform/win32/headless/FileCopy.h"

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

BOOL CopyFileW(LPCWSTR existingFile, LPCWSTR newFile, BOOL failIfExists)
{
    if (!existingFile || !newFile || !*existingFile || !*newFile)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int fd = open(snap::NativePath(existingFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        SetLastError(snap::Win32ErrorFromErrno(errno));
        return FALSE;
    }
    struct stat st;
    DWORD error = ERROR_SUCCESS;
    if (fstat(fd, &st) != 0)
        error = snap::Win32ErrorFromErrno(errno);
    else if (!S_ISREG(st.st_mode))
        error = ERROR_ACCESS_DENIED;
    else if (failIfExists && snap::PathExists(newFile))
        error = ERROR_FILE_EXISTS;

    snap::CAtomicFile out;
    if (error == ERROR_SUCCESS && !out.Open(newFile))
        error = out.error();
    char buffer[65536];
    // A file of 150000 bytes normally goes through as 65536, 65536 and 18928 bytes, and a read of
    // 0 ends the loop; an empty file gets there at once and is still committed.
    while (error == ERROR_SUCCESS)
    {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = snap::Win32ErrorFromErrno(errno);
        else if (n == 0)
            break;
        else if (!out.Write(buffer, static_cast<size_t>(n)))
            error = out.error();
    }
    close(fd);
    if (error == ERROR_SUCCESS && !out.Commit())
        error = out.error();
    if (error != ERROR_SUCCESS)
    {
        // Also reached when the replacement was never opened, so Abort has to accept that state.
        out.Abort();
        SetLastError(error);
        return FALSE;
    }
    // The copy carries the source's time, so a later comparison of the two sees them equal.
    snap::SetFileLastWriteTime(newFile, snap::FileTimeFromU64(snap::FileTimeFromTimespec(st.st_mtim)));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
