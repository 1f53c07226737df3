// The byte buffer under the PDF writer's output stream. It writes a new file through an
// atomic replacement (platform/win32/headless/AtomicFile.h): the bytes go to a temporary file next
// to the target, which only Commit renames over it, so a failed write leaves the user's
// previous file as it was and removes the temporary file.
//
// Text mode stores every LF as CR LF; binary mode (stream data) stores bytes as they are.
// Tell counts the bytes as stored. A write error (disk full) fails every later write, so
// the output stream over the buffer turns bad and stays bad.
// Not thread-safe; one buffer writes one file at a time.
#pragma once

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>

namespace PDFExport
{
class CPdfFilebufExp : public std::streambuf
{
public:
    CPdfFilebufExp() = default;
    // Abandons a file that was not committed.
    ~CPdfFilebufExp() override;

    // Starts the replacement of path, in text or binary mode. Null when a file is already
    // open here or the temporary file cannot be made (GetError says why).
    CPdfFilebufExp* Open(std::wstring_view path, bool binary);
    bool IsOpen() const { return m_open; }
    void SetBinary(bool binary) { m_binary = binary; }
    bool IsBinary() const { return m_binary; }
    // Offset of the next byte in the file.
    uint64_t Tell() const { return m_stored + m_pending.size(); }

    // Writes what is pending, flushes and renames over the target. False keeps the old
    // file; the temporary file is gone either way and the buffer is closed.
    bool Commit();
    // Drops the temporary file; the target stays as it was.
    void Abort();
    // Win32 code of the first failure, ERROR_SUCCESS while there was none.
    DWORD GetError() const { return m_error; }

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool Put(const char* bytes, size_t count);
    bool Drain();
    bool Fail(DWORD error);

    snap::CAtomicFile m_file;
    std::string m_pending;
    uint64_t m_stored = 0;
    bool m_open = false;
    bool m_binary = false;
    DWORD m_error = ERROR_SUCCESS;
};
} // namespace PDFExport
