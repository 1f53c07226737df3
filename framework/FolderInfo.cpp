/*
 * Resolves the user's folders through the shell, the temporary path or a registry value, and
 * probes paths by actually opening or writing files. The folder getters find a path first and hand
 * it to TestedOrLong, which returns either the path or the outcome of a write test. The registry
 * value is kept in globals behind one mutex, so later calls need no registry access. Application
 * data prefers that value and falls back to the shell folder.
 */
#include "framework/FolderInfo.h"

#include "framework/AppFolders.h"
#include "framework/Registry.h"
#include "framework/SystemInfo.h"

#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/FileHandle.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"

#include <cstdlib>
#include <mutex>

namespace
{
std::mutex g_retargetLock;
bool g_retargetRead = false;
CString g_retargeted;

// The first root that yields the value ends the search, so a user's setting overrides the
// machine's. A key that does not open just moves the search on.
CString ReadRetargetedValue()
{
    IAppFolderHost* host = snap::GetAppFolderHost();
    if (!host)
        return CString();
    const CString key = host->GetProductKeyPath();
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    {
        CRegistry reg;
        reg.m_hRoot = root;
        CString value;
        if (reg.Open(key) && reg.GetStringValue(L"RetargetedAppData", value))
            return value;
    }
    return CString();
}

// An empty folder may be passed in: the write test answers "failed" for it and the plain form
// stays empty.
CString TestedOrLong(const CString& folder, bool test)
{
    return test ? IsFolderWritable(folder) : GetLongPath(folder);
}
} // namespace

namespace snap
{
void ResetRetargetedDataFolderForTesting()
{
    std::lock_guard<std::mutex> lock(g_retargetLock);
    g_retargetRead = false;
    g_retargeted.Empty();
}
} // namespace snap

BOOL IsPathAvailable(LPCWSTR path)
{
    if (!path || !*path)
        return FALSE;
    const DWORD attributes = GetFileAttributesW(path);
    // A missing file counts as available because its name is free; other errors, such as denied
    // access, do not.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? TRUE : FALSE;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TRUE;
    // Asking for the file to ourselves fails while anybody holds it.
    const HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    CloseHandle(file);
    return TRUE;
}

CString IsFolderWritable(LPCWSTR folder)
{
    if (!folder || !*folder)
        return L"failed";
    wchar_t probe[MAX_PATH];
    // With 0 as its number, GetTempFileNameW picks an unused name and creates the file, which is
    // why the open below truncates an existing file.
    if (!GetTempFileNameW(folder, L"testfile-", 0, probe))
        return L"failed";
    const HANDLE file = CreateFileW(probe, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    bool written = false;
    bool closed = false;
    if (file != INVALID_HANDLE_VALUE)
    {
        written = WriteFile(file, "test", 4, nullptr, nullptr) != FALSE;
        closed = CloseHandle(file) != FALSE;
    }
    DeleteFileW(probe);
    return written && closed ? L"ok" : L"failed";
}

CString GetLongPath(LPCWSTR path)
{
    return path ? CString(path) : CString();
}

CString GetSpecialFolder(int folderId, int secondId, LPCWSTR subfolder)
{
    wchar_t path[MAX_PATH];
    // The application-data folder is ours to make; the user's own folders are only found.
    if (!SHGetSpecialFolderPathW(nullptr, path, folderId, folderId == CSIDL_APPDATA) &&
        !SHGetSpecialFolderPathW(nullptr, path, secondId, secondId == CSIDL_APPDATA))
        return CString();
    if (subfolder && *subfolder)
        return CreateFolderIfMissing(path, subfolder);
    return CString(snap::PathWithTrailingSlash(path));
}

CString GetMyDocumentsFolder(LPCWSTR subfolder, bool test)
{
    return TestedOrLong(GetSpecialFolder(CSIDL_PERSONAL, CSIDL_DESKTOP, subfolder), test);
}

CString GetMyPicturesFolder(LPCWSTR subfolder, bool test)
{
    // The pictures folder of systems before the 5.0 shell lived in the documents; ours has
    // its own.
    return TestedOrLong(GetSpecialFolder(CSIDL_MYPICTURES, CSIDL_DESKTOP, subfolder), test);
}

CString GetTempFolder(bool test)
{
    wchar_t path[1024];
    const DWORD n = GetTempPathW(1024, path);
    // 0 is a failure; 1024 or more is the length a larger buffer would need, so path holds no
    // usable text.
    if (n == 0 || n >= 1024)
        return test ? CString(L"failed") : CString();
    return TestedOrLong(CString(snap::PathWithTrailingSlash(path)), test);
}

CString GetRetargetedDataFolder(LPCWSTR subfolder)
{
    CString folder;
    {
        std::lock_guard<std::mutex> lock(g_retargetLock);
        if (!g_retargetRead)
        {
            g_retargeted = ReadRetargetedValue();
            // Once a host exists the result is kept, even an empty one. Until then the flag stays
            // false, so an early call does not settle the folder as unset.
            g_retargetRead = snap::GetAppFolderHost() != nullptr;
        }
        // Copied under the lock so that the folder can be created below without holding it.
        folder = g_retargeted;
    }
    return folder.IsEmpty() ? CString() : CreateFolderIfMissing(folder, subfolder);
}

CString GetAppDataFolder(LPCWSTR subfolder, bool test)
{
    CString folder = GetRetargetedDataFolder(subfolder);
    if (folder.IsEmpty())
        folder = GetSpecialFolder(CSIDL_APPDATA, CSIDL_DESKTOP, subfolder);
    return TestedOrLong(folder, test);
}
