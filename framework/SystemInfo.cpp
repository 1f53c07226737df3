#include "framework/SystemInfo.h"

#include "platform/win32/KnownFolders.h"
#include "platform/win32/Path.h"
#include "platform/win32/Time.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool MakeFolders(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT)
        return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    return MakeFolders(path.substr(0, slash)) && (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
}
} // namespace

BOOL FileExists(LPCWSTR path)
{
    if (!path || !*path)
        return FALSE;
    return access(snap::NativePath(path).c_str(), F_OK) == 0 ? TRUE : FALSE;
}

int CompareFileTimes(LPCWSTR a, LPCWSTR b)
{
    FILETIME ta, tb;
    if (!a || !b || !snap::GetFileLastWriteTime(a, &ta) || !snap::GetFileLastWriteTime(b, &tb))
        return 0;
    if (ta.dwHighDateTime != tb.dwHighDateTime)
        return ta.dwHighDateTime > tb.dwHighDateTime ? 1 : -1;
    if (ta.dwLowDateTime != tb.dwLowDateTime)
        return ta.dwLowDateTime > tb.dwLowDateTime ? 1 : -1;
    return 0;
}

CString CreateFolderIfMissing(LPCWSTR folder, LPCWSTR subfolder)
{
    if (!folder || !*folder)
        return CString();
    const std::wstring path = snap::JoinPath(folder, subfolder ? subfolder : L"");
    if (!snap::IsDirectory(path) && !MakeFolders(snap::NativePath(path)))
        return CString();
    if (!snap::IsDirectory(path))
        return CString();
    return CString(snap::PathWithTrailingSlash(path));
}
