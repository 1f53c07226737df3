/*
 * Renames a file out of the way under a time-stamped name beside its old one, trying numbered
 * variants while names are taken.
 */
#include "framework/KeptCopyName.h"

#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

#include <cstdio>
#include <string>

CString KeptCopyName(const CString& path, int attempt)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[40];
    // For "report.txt" the second attempt gives "report.damaged-YYYYMMDD-HHMMSS-2.txt"; the first
    // has no number.
    std::swprintf(stamp, 40, L".damaged-%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    std::wstring name = snap::PathWithoutExtension(path.str());
    const std::wstring extension = path.str().substr(name.size());
    name += stamp;
    if (attempt > 1)
        name += L"-" + std::to_wstring(attempt);
    return CString((name + extension).c_str());
}

CString SetFileAside(const CString& path)
{
    for (int attempt = 1; attempt < 100; ++attempt)
    {
        const CString name = KeptCopyName(path, attempt);
        if (MoveFileW(path, name))
            return name;
        // Only a taken name is worth another number; other errors end the loop, and the empty
        // result means the file was not moved.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return CString();
}
