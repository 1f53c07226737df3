#include "capture/FileBytes.h"

#include "platform/win32/Path.h"

#include <algorithm>
#include <cstdio>

bool ReadFileBytes(const CString& path, size_t limit, std::vector<BYTE>& bytes)
{
    FILE* file = std::fopen(snap::NativePath(path.str()).c_str(), "rb");
    if (!file)
        return false;
    BYTE chunk[65536];
    bool failed = false;
    for (size_t taken = 0; taken < limit;)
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
    std::fclose(file);
    return !failed;
}
