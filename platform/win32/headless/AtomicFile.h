// Atomic replacement of a file: the new content goes to a temporary file in the target's
// folder, is flushed to disk and renamed over the target. Until Commit succeeds the old
// file is untouched; a failed or abandoned write removes the temporary file and leaves
// the old one as it was. A target that exists keeps its permission bits; a new one gets
// the usual ones of a new file (0666 less the umask, applied by the system as the file is
// made). Private data (FileAccess::OwnerOnly) is 0600 whatever the target had, so an old
// file readable by others is tightened by its next write. A target that is a symbolic link stays one: the
// file it leads to (through any chain of links; a link to nothing names the file to make) is the one
// replaced, as a careful editor does. A chain of more than 40 links, or a loop, fails at Open with
// ERROR_BAD_PATHNAME.
//
// Temporary files are named ".snapcrest-" + 12 letters or digits + ".tmp" and are locked
// (flock) by their writer while it lives. When a folder is next written, the temporaries
// of that pattern left there by writes that were cut off (the process ended before Commit
// or Abort) are removed: a regular file of this user, unlocked, and last written more than
// 15 minutes ago. Nothing else in the folder is touched.
//
// Errors are Win32 codes (GetLastError after a FALSE, or the error() member).
// Not thread-safe per object; different objects may write different files at once.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace snap
{
enum class FileAccess
{
    Usual,     // the target's permission bits, or those of a new file
    OwnerOnly, // 0600: only this user may read or write it
};

class CAtomicFile
{
public:
    CAtomicFile() = default;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    // Abandons an uncommitted write.
    ~CAtomicFile();

    // Creates the temporary file next to target (next to the file a link leads to).
    BOOL Open(std::wstring_view target, FileAccess access = FileAccess::Usual);
    // Appends bytes; after a failure every later Write and Commit fail too.
    BOOL Write(const void* data, size_t size);
    // Flushes, renames over the target and flushes the folder. FALSE before the rename keeps
    // the old file; FALSE after it (the folder could not be flushed) means the new content
    // is in place but may not survive a crash of the system.
    BOOL Commit();
    // Removes the temporary file; the target stays as it was.
    void Abort();

    DWORD error() const { return m_error; }
    const std::wstring& temporaryPath() const { return m_tempPath; }

private:
    BOOL Fail(DWORD error);

    int m_fd = -1;
    std::wstring m_target; // the file that is replaced, links followed
    std::wstring m_tempPath;
    DWORD m_error = ERROR_SUCCESS;
};

// Writes the whole content to path atomically. FALSE (last error set) as Commit says.
BOOL ReplaceFileContent(std::wstring_view path, const void* data, size_t size,
                        FileAccess access = FileAccess::Usual);
inline BOOL ReplaceFileContent(std::wstring_view path, std::string_view bytes,
                               FileAccess access = FileAccess::Usual)
{
    return ReplaceFileContent(path, bytes.data(), bytes.size(), access);
}

// Test seam for fault tests: the call that flushes a file or folder descriptor to disk
// (fsync unless set). Null restores fsync; the previous function is returned.
using FileSyncFunction = int (*)(int fd);
FileSyncFunction SetFileSyncForTesting(FileSyncFunction sync);
} // namespace snap
