/*
 * Win32 file calls carried out with POSIX ones, reporting failure as FALSE plus a last-error code.
 */
#include "FileOps.h"

#include "Path.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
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
    // lstat doesn't follow links, so a symbolic link to a directory passes this test and the link
    // itself is removed.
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

BOOL GetColorDirectoryW(LPCWSTR /*machineName*/, LPWSTR buffer, DWORD* size)
{
    if (!size)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring folder = L"/usr/share/color/icc";
    // An override counts only when absolute; otherwise the default folder stays.
    if (const char* seam = std::getenv("SNAPCREST_COLOR_DIR"); seam && seam[0] == '/')
    {
        folder = snap::PathFromNative(seam);
        // Stops at one character so that "/" survives.
        while (folder.size() > 1 && folder.back() == L'/')
            folder.pop_back();
    }
    // In bytes, terminator included: the default folder's 20 characters need 21 * sizeof(WCHAR).
    // The caller gets this figure on success and failure alike, so a null buffer serves as a size
    // query.
    const DWORD needed = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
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
