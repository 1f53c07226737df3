#include "platform/win32/headless/AtomicFile.h"

#include "platform/win32/headless/Path.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snap
{
namespace
{
constexpr char kTempPrefix[] = ".snapcrest-";
constexpr char kTempSuffix[] = ".tmp";
constexpr size_t kTempRandomLength = 12;
constexpr int kMaxLinks = 40; // as the system's own limit on a chain of links
// A writer locks its temporary as soon as it has made it; the age only covers that moment.
constexpr time_t kStaleSeconds = 15 * 60;

std::atomic<FileSyncFunction> g_sync{nullptr};

int SyncDescriptor(int fd)
{
    const FileSyncFunction sync = g_sync.load();
    return sync ? sync(fd) : ::fsync(fd);
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomLetters()
{
    unsigned char bytes[kTempRandomLength];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    {
        // No entropy yet: O_EXCL still keeps names unique, only guessing gets easier.
        static std::atomic<uint64_t> counter{0};
        uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<uint64_t>(getpid()) << 40) ^ (counter++ * 0x9E3779B97F4A7C15ull);
        for (auto& b : bytes)
        {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string out;
    for (unsigned char b : bytes)
        out += kAlphabet[b % (sizeof kAlphabet - 1)];
    return out;
}

bool IsTemporaryName(const char* name)
{
    const size_t prefix = sizeof kTempPrefix - 1, suffix = sizeof kTempSuffix - 1;
    const size_t length = std::strlen(name);
    if (length != prefix + kTempRandomLength + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + kTempRandomLength, kTempSuffix) != 0)
        return false;
    for (size_t i = prefix; i < prefix + kTempRandomLength; ++i)
        if (!std::strchr(kAlphabet, name[i]))
            return false;
    return true;
}

// Removes the temporaries of interrupted writes from folder. The lock decides: a live
// writer holds its temporary's lock, so one that can be locked has no owner left.
void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir))
    {
        if (!IsTemporaryName(entry->d_name))
            continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st, again;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_mtime <= now &&
            now - st.st_mtime > kStaleSeconds && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == st.st_dev &&
            again.st_ino == st.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// The file that a write to path replaces: path itself, or where its chain of links ends.
bool FollowLinks(std::string& path, DWORD& error)
{
    for (int i = 0; i <= kMaxLinks; ++i)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
        {
            if (errno == ENOENT)
                return true; // a new file, or where a dangling link points
            error = Win32ErrorFromErrno(errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<size_t>(n) >= link.size())
        {
            error = n < 0 ? Win32ErrorFromErrno(errno) : ERROR_BAD_PATHNAME; // changed meanwhile
            return false;
        }
        link.resize(static_cast<size_t>(n));
        if (link.empty())
            break;
        if (link[0] != '/')
        {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                link = path.substr(0, slash + 1) + link;
        }
        path = std::move(link);
    }
    error = ERROR_BAD_PATHNAME;
    return false;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Flushes the folder's entries. A folder that may be written but not read cannot be
// opened for this, and some file systems cannot flush a folder: neither is a failure of
// the write. Any other error is.
DWORD SyncFolder(const std::string& folder)
{
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    DWORD result = ERROR_SUCCESS;
    if (SyncDescriptor(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
        result = Win32ErrorFromErrno(errno);
    close(fd);
    return result;
}
} // namespace

FileSyncFunction SetFileSyncForTesting(FileSyncFunction sync)
{
    return g_sync.exchange(sync);
}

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

BOOL CAtomicFile::Open(std::wstring_view target, FileAccess access)
{
    Abort();
    m_error = ERROR_SUCCESS;
    m_target = target;
    if (m_target.empty() || PathFileName(m_target).empty())
        return Fail(ERROR_INVALID_NAME);

    std::string path = NativePath(m_target);
    DWORD error = ERROR_SUCCESS;
    if (!FollowLinks(path, error))
        return Fail(error);
    m_target = PathFromNative(path);
    const std::string folder = FolderOf(path);
    RemoveStaleTemporaries(folder);

    // The replacement takes the old file's permissions; a new file is made with 0666 and
    // the system takes the umask off (the umask itself is process-wide and never touched).
    // Private data is made 0600 from the start, so it is never readable by others on the way.
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    const bool keepMode = exists && access == FileAccess::Usual;
    const std::string base = folder.empty() ? std::string() : (folder == "/" ? folder : folder + "/");
    std::string temp;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt)
    {
        temp = base + kTempPrefix + RandomLetters() + kTempSuffix;
        m_fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    exists || access == FileAccess::OwnerOnly ? 0600 : 0666);
        if (m_fd < 0 && errno != EEXIST)
            return Fail(Win32ErrorFromErrno(errno));
    }
    if (m_fd < 0)
        return Fail(ERROR_FILE_EXISTS);
    m_tempPath = PathFromNative(temp);
    // Marks the temporary as owned while this writer lives. File systems without locks
    // still write; their stale temporaries then stay, as they cannot be told from live ones.
    flock(m_fd, LOCK_EX | LOCK_NB);
    if (keepMode && fchmod(m_fd, st.st_mode & 07777) != 0)
    {
        const DWORD e = Win32ErrorFromErrno(errno);
        Abort();
        return Fail(e);
    }
    return TRUE;
}

BOOL CAtomicFile::Write(const void* data, size_t size)
{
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
            const DWORD e = Win32ErrorFromErrno(errno);
            Abort();
            return Fail(e);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return TRUE;
}

BOOL CAtomicFile::Commit()
{
    if (m_fd < 0)
        return m_error ? FALSE : Fail(ERROR_INVALID_HANDLE);
    if (SyncDescriptor(m_fd) != 0)
    {
        const DWORD e = Win32ErrorFromErrno(errno);
        Abort();
        return Fail(e);
    }
    if (rename(NativePath(m_tempPath).c_str(), NativePath(m_target).c_str()) != 0)
    {
        const DWORD e = Win32ErrorFromErrno(errno);
        Abort();
        return Fail(e);
    }
    // Closed only now: the lock keeps the temporary ours until it has the target's name.
    m_tempPath.clear();
    const int closed = close(m_fd);
    const int closeErrno = errno;
    m_fd = -1;
    if (closed != 0 && closeErrno != EINTR)
        return Fail(Win32ErrorFromErrno(closeErrno));
    if (const DWORD e = SyncFolder(FolderOf(NativePath(m_target))); e != ERROR_SUCCESS)
        return Fail(e);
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

BOOL ReplaceFileContent(std::wstring_view path, const void* data, size_t size, FileAccess access)
{
    CAtomicFile file;
    return file.Open(path, access) && file.Write(data, size) && file.Commit();
}
} // namespace snap
