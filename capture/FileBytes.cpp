#include "capture/FileBytes.h"

#include "platform/win32/headless/Path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace
{
bool Fail(DWORD error)
{
    SetLastError(error);
    return false;
}

DWORD ReadError(int err)
{
    return err == EIO ? ERROR_READ_FAULT : snap::Win32ErrorFromErrno(err);
}
} // namespace

bool ReadFileBytes(const CString& path, size_t limit, snap::LargeBytes& bytes)
{
    // Opening a pipe would wait for a writer; reading a folder fails only later.
    if (snap::PathExists(path.str()) && !snap::IsRegularFile(path.str()))
        return Fail(ERROR_ACCESS_DENIED);
    FILE* file = std::fopen(snap::NativePath(path.str()).c_str(), "rb");
    if (!file)
        return Fail(snap::Win32ErrorFromErrno(errno));
    // The size the file has now is read in one piece: a vector grown chunk by chunk copies a
    // large collection file several times over. A file that grows meanwhile goes on below.
    bool failed = false;
    size_t taken = 0;
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::rewind(file);
    if (size > 0)
    {
        const size_t start = bytes.size(), want = std::min(size_t(size), limit);
        bytes.resize(start + want);
        taken = std::fread(bytes.data() + start, 1, want, file);
        bytes.resize(start + taken);
        if (taken < want)
        {
            failed = std::ferror(file) != 0;
            const int err = errno;
            std::fclose(file);
            return !failed || Fail(ReadError(err));
        }
    }
    BYTE chunk[65536];
    while (taken < limit)
    {
        const size_t want = std::min(sizeof chunk, limit - taken);
        const size_t got = std::fread(chunk, 1, want, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        taken += got;
        if (got < want)
        {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    const int err = errno;
    std::fclose(file);
    return !failed || Fail(ReadError(err));
}
