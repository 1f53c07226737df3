#include "framework/FolderInfo.h"

#include "framework/LWApp.h"
#include "framework/Registry.h"
#include "framework/SystemInfo.h"

#include "platform/win32/KnownFolders.h"
#include "platform/win32/Path.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::mutex g_retargetLock;
bool g_retargetRead = false;
CString g_retargeted;

CString ReadRetargetedValue()
{
    CLWApp* app = GetLWApp();
    if (!app)
        return CString();
    const CString key = L"Software\\" + app->GetCompanyFolderName() + L"\\" + app->GetProductName(true);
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
    const std::string native = snap::NativePath(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
        return errno == ENOENT ? TRUE : FALSE;
    if (S_ISDIR(st.st_mode))
        return TRUE;
    const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free)
    {
        struct flock probe
        {
        };
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // A record lock of any other process or open file shows as a conflict.
        free = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
    }
    close(fd);
    return free ? TRUE : FALSE;
}

CString IsFolderWritable(LPCWSTR folder)
{
    if (!folder || !*folder)
        return L"failed";
    std::string probe = snap::NativePath(snap::JoinPath(folder, L"testfile-XXXXXX.tst"));
    const int fd = mkstemps(probe.data(), 4);
    if (fd < 0)
        return L"failed";
    const bool written = write(fd, "test", 4) == 4;
    const bool closed = close(fd) == 0;
    unlink(probe.c_str());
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
            g_retargetRead = GetLWApp() != nullptr;
        }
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
