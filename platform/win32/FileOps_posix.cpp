#include "platform/win32/FileOps.h"

#include "platform/win32/Path.h"

#include <cerrno>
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
    static const wchar_t folder[] = L"/usr/share/color/icc";
    if (!size)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(sizeof(folder) / sizeof(wchar_t) * sizeof(WCHAR));
    const DWORD given = *size;
    *size = needed;
    if (!buffer || given < needed)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::wmemcpy(buffer, folder, sizeof(folder) / sizeof(wchar_t));
    return TRUE;
}
