/*
 * Opens, writes and creates files through kernel-object handles. CreateFileW turns the Win32
 * arguments into open flags, opens the path and then checks the opened descriptor itself, first
 * for a folder and then for sharing, before a FileObject takes it over; until then a failed check
 * has to close it by hand. WriteFile finds the object by its handle and writes through its
 * descriptor. GetTempFileNameW is built on CreateFileW and relies on its ERROR_FILE_EXISTS answer
 * to try another name.
 */
#include "platform/win32/headless/FileHandle.h"

#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/detail/KernelObject.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Serves as a marker: CreateFileW compares its address and does not read the contents, so a copy
// of it would give the default access.
SECURITY_ATTRIBUTES g_ownerOnly{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};

class FileObject : public snap::kernel::KernelObject
{
public:
    explicit FileObject(int fd) : m_fd(fd) {}
    ~FileObject() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Close() override
    {
        // m_fd is cleared first, so the destructor does not close the number a second time, when
        // it may already belong to another file. EINTR counts as closed, because Linux has
        // released the descriptor by then.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
        {
            SetLastError(snap::Win32ErrorFromErrno(errno));
            return false;
        }
        return true;
    }
    int Descriptor() const { return m_fd; }

private:
    int m_fd;
};

// Whether some process holds a record lock on the file: a lock of another open file shows
// as a conflict of an open-file-description lock.
bool RecordLocked(int fd)
{
    // Zeroed, since start 0 and length 0 mean the whole file and the open-file-description
    // commands require l_pid to be 0.
    struct flock probe
    {
    };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    // A query that fails counts as locked, so the open is refused rather than granted unchecked.
    return fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

int OpenFlags(DWORD access, DWORD disposition, DWORD flags, bool* ok)
{
    *ok = true;
    int result = O_CLOEXEC | O_NONBLOCK;
    const bool read = access & GENERIC_READ;
    const bool write = access & (GENERIC_WRITE | FILE_APPEND_DATA);
    // Append access counts as writing: GENERIC_READ with FILE_APPEND_DATA gives O_RDWR and
    // O_APPEND, while no access bit at all gives O_RDONLY.
    result |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    if (access & FILE_APPEND_DATA)
        result |= O_APPEND;
    if (flags & FILE_FLAG_OPEN_REPARSE_POINT)
        result |= O_NOFOLLOW;
    switch (disposition)
    {
    case CREATE_NEW:
        return result | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
        return result | O_CREAT | O_TRUNC;
    case OPEN_EXISTING:
        return result;
    case OPEN_ALWAYS:
        return result | O_CREAT;
    case TRUNCATE_EXISTING:
        return result | O_TRUNC;
    default:
        *ok = false;
        return 0;
    }
}

DWORD OpenError(int err, DWORD disposition)
{
    switch (err)
    {
    case ENOENT:
        // With O_CREAT a missing file is no error, so ENOENT is taken as a missing folder on the
        // way; without it, the file itself is reported as missing.
        return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS
                   ? ERROR_PATH_NOT_FOUND
                   : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ELOOP:
        return ERROR_CANT_ACCESS_FILE;
    // Comes from opening a folder for writing; one opened for reading gets through open and is
    // caught by the fstat test in CreateFileW.
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    default:
        return snap::Win32ErrorFromErrno(err);
    }
}
} // namespace

namespace snap
{
LPSECURITY_ATTRIBUTES OwnerOnlyAccess()
{
    return &g_ownerOnly;
}

bool PathEntryExists(std::wstring_view path)
{
    struct stat st;
    return !path.empty() && lstat(NativePath(path).c_str(), &st) == 0;
}
} // namespace snap

HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    bool known = false;
    const int flags = OpenFlags(desiredAccess, creationDisposition, flagsAndAttributes, &known);
    if (!path || !*path || !known || templateFile)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // The mode matters when open creates the file; an existing one keeps its bits.
    const mode_t mode = security == &g_ownerOnly ? 0600 : 0666;
    const int fd = ::open(snap::NativePath(path).c_str(), flags, mode);
    if (fd < 0)
    {
        SetLastError(OpenError(errno, creationDisposition));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Opened without blocking so that a FIFO planted at the path cannot hang the caller;
    // reads and writes of a regular file then block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The flock belongs to this one open, so a second handle of the same process conflicts too,
    // and closing the descriptor frees it. LOCK_NB makes a conflict fail at once instead of
    // waiting.
    if (shareMode == 0 && (flock(fd, LOCK_EX | LOCK_NB) != 0 || RecordLocked(fd)))
    {
        ::close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return snap::kernel::Insert(std::make_unique<FileObject>(fd));
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped)
{
    if (bytesWritten)
        *bytesWritten = 0;
    FileObject* object = snap::kernel::FindAs<FileObject>(file);
    if (!object)
        return FALSE;
    if (overlapped || (!buffer && bytesToWrite))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    // The system may take less than asked, and Linux caps one call just below 2 GiB, so the rest
    // is sent from done on. With bytesToWrite 0 the loop is skipped and the call succeeds, even
    // with a null buffer.
    while (done < bytesToWrite)
    {
        const ssize_t n = ::write(object->Descriptor(), bytes + done, bytesToWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            SetLastError(n < 0 ? snap::Win32ErrorFromErrno(errno) : ERROR_DISK_FULL);
            if (bytesWritten)
                *bytesWritten = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name)
{
    if (!folder || !*folder || !name || unique != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::random_device seed;
    std::mt19937 numbers(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // The low bit keeps the number from being 0, which means failure to the caller: a drawn
        // 0x1a2b3c4c becomes 0x1a2b3c4d.
        const UINT number = numbers() | 1;
        wchar_t file[32];
        std::swprintf(file, 32, L"%ls%08x.tmp", prefix ? prefix : L"", number);
        const std::wstring path = snap::JoinPath(folder, file);
        if (path.size() >= MAX_PATH)
        {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                          snap::OwnerOnlyAccess(), CREATE_NEW, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
        {
            CloseHandle(handle);
            std::wmemcpy(name, path.c_str(), path.size() + 1);
            return number;
        }
        // A taken name is worth another draw. Other errors, such as a missing folder, would most
        // likely repeat, so they end the search with the last error of CreateFileW left in place.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
