/*
 * Keeps a Win32-style last error for each thread and turns error codes into text. Failing POSIX
 * calls elsewhere pass their errno through Win32ErrorFromErrno and store the result with
 * SetLastError, and callers read it back with GetLastError. The two FormatMessage functions look a
 * code up in one fixed table; the narrow one calls the wide one and converts its text to UTF-8.
 * Their own failures are reported through the same last error.
 */
#include "platform/win32/headless/WinTypes.h"

#include "platform/win32/headless/ErrorMessage.h"
#include "platform/win32/headless/TextConv.h"

#include <cerrno>
#include <cstring>
#include <cwchar>

namespace
{
// One value per thread, so a failure on one thread does not overwrite the error another thread is
// about to read.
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
// Several errno values share one Win32 code, so the mapping cannot be reversed. EAGAIN is not
// listed and would end in the default; callers that give it a meaning must test it first.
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
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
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
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    // EIO does not tell reading from writing; both directions get the write code here.
    case EIO:
        return ERROR_WRITE_FAULT;
    // An unlisted errno still gives a nonzero code, so a failure cannot read as ERROR_SUCCESS.
    default:
        return ERROR_INVALID_FUNCTION;
    }
}
} // namespace snap

namespace
{
// Returns a string literal that callers must not free, or nullptr for a code outside the table.
// The texts end in CR LF, as Windows system messages do.
const wchar_t* SystemText(DWORD code)
{
    switch (code)
    {
    case ERROR_SUCCESS:
        return L"The operation completed successfully.\r\n";
    case ERROR_FILE_NOT_FOUND:
        return L"The system cannot find the file specified.\r\n";
    case ERROR_PATH_NOT_FOUND:
        return L"The system cannot find the path specified.\r\n";
    case ERROR_ACCESS_DENIED:
        return L"Access is denied.\r\n";
    case ERROR_INVALID_HANDLE:
        return L"The handle is invalid.\r\n";
    case ERROR_INVALID_DATA:
        return L"The data is invalid.\r\n";
    case ERROR_OUTOFMEMORY:
        return L"Not enough memory resources are available to complete this operation.\r\n";
    case ERROR_WRITE_PROTECT:
        return L"The file system is read-only.\r\n";
    case ERROR_WRITE_FAULT:
        return L"The system cannot write to the specified device.\r\n";
    case ERROR_READ_FAULT:
        return L"The system cannot read from the specified device.\r\n";
    case ERROR_NOT_SUPPORTED:
        return L"The request is not supported.\r\n";
    case ERROR_DISK_FULL:
        return L"There is not enough space on the disk.\r\n";
    case ERROR_NOT_ENOUGH_MEMORY:
        return L"Not enough memory resources are available to process this command.\r\n";
    case ERROR_INVALID_PARAMETER:
        return L"The parameter is incorrect.\r\n";
    case ERROR_MOD_NOT_FOUND:
        return L"The specified module could not be found.\r\n";
    case ERROR_PROC_NOT_FOUND:
        return L"The specified procedure could not be found.\r\n";
    case ERROR_SNAP_NO_MAIL_PROGRAM:
        return L"The mail program xdg-email (package xdg-utils) was not found on PATH.\r\n";
    default:
        return nullptr;
    }
}
} // namespace

// Other flags, the language and the arguments have no effect: the text goes into the caller's
// buffer without inserts.
DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const wchar_t* text = SystemText(messageId);
    if (!text)
    {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const size_t length = std::wcslen(text);
    // The size counts characters and must leave room for the terminator: "Access is denied." with
    // its CR LF has 19 characters, so size 19 fails and size 20 succeeds.
    if (length >= size)
    {
        if (size)
            buffer[0] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(buffer, text, length + 1);
    return static_cast<DWORD>(length);
}

DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments)
{
    wchar_t wide[512];
    // When the wide call fails, its last error stays; only a null buffer, which skips that call,
    // needs one set here.
    if (!buffer || !FormatMessageW(flags, source, messageId, languageId, wide, 512, arguments))
    {
        if (!buffer)
            SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string bytes = snap::Utf8FromWide(wide);
    // Measured after the conversion, because UTF-8 can need more bytes than the text has wide
    // characters.
    if (bytes.size() >= size)
    {
        if (size)
            buffer[0] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return static_cast<DWORD>(bytes.size());
}
