/*
 * Carries out Win32 file calls with POSIX ones: wide paths become native ones, and the errno of a
 * failed system call becomes the last error. The functions share no state and need no order of
 * calls. Since errno is read only when the last error is set, no other system call may slip in
 * between unless errno is saved first.
 */
#include "platform/win32/headless/FileOps.h"

#include "platform/win32/headless/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

BOOL DeleteFileW(LPCWSTR path)
{
    if (!path || !*path)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string native = snap::NativePath(path);
    struct stat st;
    // lstat looks at the link itself, so a link to a folder passes this test and is unlinked. If
    // lstat fails, unlink meets the same path and supplies the error.
    if (lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(native.c_str()) != 0)
    {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : snap::Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingName, LPCWSTR newName)
{
    if (!existingName || !*existingName || !newName || !*newName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string from = snap::NativePath(existingName), to = snap::NativePath(newName);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    // A file system without the no-replace rename: a second link cannot replace either.
    if (errno == EINVAL || errno == ENOSYS)
    {
        struct stat st;
        // link fails with EEXIST when the new name is taken, which keeps the no-replace rule.
        // Folders cannot be hard linked, so their move fails here.
        if (lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && link(from.c_str(), to.c_str()) == 0)
        {
            if (unlink(from.c_str()) == 0)
                return TRUE;
            // Undoing the new link may change errno, so the reason the old name stayed is kept
            // across it.
            const int error = errno;
            unlink(to.c_str());
            errno = error;
        }
    }
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : snap::Win32ErrorFromErrno(errno));
    return FALSE;
}

BOOL GetColorDirectoryW(LPCWSTR /*machineName*/, LPWSTR buffer, DWORD* size)
{
    if (!size)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring folder = L"/usr/share/color/icc";
    if (const char* seam = std::getenv("SNAPCREST_COLOR_DIR"); seam && seam[0] == '/')
    {
        folder = snap::PathFromNative(seam);
        while (folder.size() > 1 && folder.back() == L'/')
            folder.pop_back();
    }
    const DWORD needed = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
    // Must be read before *size is overwritten. The default folder has 20 characters, so with a
    // 4-byte WCHAR needed is 21 * 4 = 84.
    const DWORD given = *size;
    *size = needed;
    if (!buffer || given < needed)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::wmemcpy(buffer, folder.c_str(), folder.size() + 1);
    return TRUE;
}

namespace snap
{
BOOL MakeFileExecutable(std::wstring_view path)
{
    const std::string native = NativePath(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (!S_ISREG(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Execute bits follow the read bits: who may read the script may run it.
    const mode_t mode = st.st_mode | ((st.st_mode & 0444) >> 2);
    // 0640 becomes 0750 here; the mask drops the file-type bits that st_mode also carries.
    if (chmod(native.c_str(), mode & 07777) != 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
} // namespace snap
