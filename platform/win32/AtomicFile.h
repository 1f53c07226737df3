// Atomic replacement of a file: the new content goes to a temporary file in the target's
// folder, is flushed to disk and renamed over the target. Until Commit succeeds the old
// file is untouched; a failed or abandoned write removes the temporary file and leaves
// the old one as it was. A target that exists keeps its permission bits.
// Errors are Win32 codes (GetLastError after a FALSE, or the error() member).
// Not thread-safe per object; different objects may write different files at once.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace snap
{
class CAtomicFile
{
public:
    CAtomicFile() = default;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    // Abandons an uncommitted write.
    ~CAtomicFile();

    // Creates the temporary file next to target.
    BOOL Open(std::wstring_view target);
    // Appends bytes; after a failure every later Write and Commit fail too.
    BOOL Write(const void* data, size_t size);
    // Flushes, renames over the target and flushes the folder. FALSE keeps the old file.
    BOOL Commit();
    // Removes the temporary file; the target stays as it was.
    void Abort();

    DWORD error() const { return m_error; }
    const std::wstring& temporaryPath() const { return m_tempPath; }

private:
    BOOL Fail(DWORD error);

    int m_fd = -1;
    std::wstring m_target;
    std::wstring m_tempPath;
    DWORD m_error = ERROR_SUCCESS;
};

// Writes the whole content to path atomically. FALSE (last error set) keeps the old file.
BOOL ReplaceFileContent(std::wstring_view path, const void* data, size_t size);
inline BOOL ReplaceFileContent(std::wstring_view path, std::string_view bytes)
{
    return ReplaceFileContent(path, bytes.data(), bytes.size());
}
} // namespace snap
