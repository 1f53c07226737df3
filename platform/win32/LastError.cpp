/*
 * Holds the last-error value behind GetLastError and SetLastError, and translates errno values
 * into Win32 codes. The translation only returns its code; a caller that wants it reported passes
 * it to SetLastError.
 */
#include "platform/win32/WinTypes.h"

#include <cerrno>

namespace
{
// One value for each thread, so a failure elsewhere cannot overwrite it and no lock is needed.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

namespace snap
{
DWORD Win32ErrorFromErrno(int err)
{
    switch (err)
    {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
        return ERROR_BUSY;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ELOOP:
        return ERROR_BAD_PATHNAME;
    case ENOSYS:
    // Linux gives ENOTSUP the same number, so it lands here too, and a case of its own would not
    // compile.
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case EIO:
        return ERROR_WRITE_FAULT;
    // An errno without a case still comes out as a failure, never as ERROR_SUCCESS.
    default:
        return ERROR_INVALID_FUNCTION;
    }
}
} // namespace snap
