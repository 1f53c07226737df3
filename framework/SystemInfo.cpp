/*
 * Answers simple questions about files and creates folders, reporting failure through FALSE, 0 or
 * an empty string.
 */
#include "framework/SystemInfo.h"

#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

// A folder counts too, since only the attributes are asked for.
BOOL FileExists(LPCWSTR path)
{
    if (!path || !*path)
        return FALSE;
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

int CompareFileTimes(LPCWSTR a, LPCWSTR b)
{
    FILETIME ta, tb;
    if (!a || !b || !snap::GetFileLastWriteTime(a, &ta) || !snap::GetFileLastWriteTime(b, &tb))
        return 0;
    // The high halves decide first; the low halves count only when those are equal.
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
    // An existing folder is left alone and keeps its permissions.
    if (!snap::IsDirectory(path) && !snap::MakeFolders(path, 0700))
        return CString();
    // Checked again, so a path is returned only for a folder that is there.
    if (!snap::IsDirectory(path))
        return CString();
    return CString(snap::PathWithTrailingSlash(path));
}
