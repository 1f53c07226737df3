/*
 * Works out where the program's and the user's folders are, from environment variables, the home
 * folder and the XDG user-dirs file. Most getters take an absolute path from their variable and
 * otherwise build a default, usually below GetHomeFolder. The temporary folder, and the runtime
 * folder when it falls back to the cache, also pass through EnsurePrivateFolder, so an empty
 * result from them means refusal. GetTempPathW and SHGetSpecialFolderPathW put these answers into
 * the caller's buffers in the Win32 manner.
 */
#include "platform/win32/headless/KnownFolders.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snap
{
namespace
{
// A relative value counts as unset, as the XDG rules ask, so callers need to test only for an
// empty string. Trailing slashes go, but a lone "/" stays: "/data//" gives "/data".
std::wstring EnvFolder(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || !*v || v[0] != '/')
        return std::wstring();
    std::wstring s = PathFromNative(v);
    while (s.size() > 1 && s.back() == L'/')
        s.pop_back();
    return s;
}

std::wstring ExecutableFolder()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::wstring();
    // readlink writes no terminator, so the length has to come from n.
    return PathFolder(PathFromNative(std::string(buf, static_cast<size_t>(n))));
}

// XDG_<NAME>_DIR from user-dirs.dirs ("$HOME/..." or an absolute path), else ~/<fallback>.
std::wstring UserDir(const char* key, const wchar_t* fallback)
{
    const std::wstring home = GetHomeFolder();
    std::ifstream in(NativePath(JoinPath(GetUserAppDataFolder(), L"user-dirs.dirs")));
    const std::string prefix = std::string(key) + "=\"";
    // The fallback stands when the file is missing, since getline then fails at once, and when no
    // line is usable.
    std::wstring named = JoinPath(home, fallback);
    for (std::string line; std::getline(in, line);)
    {
        // The prefix ends with the opening quote. The length test rejects a line that stops right
        // there, whose only quote would otherwise pass as the closing one and make the length
        // below wrap around.
        if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        // For XDG_PICTURES_DIR="$HOME/Bilder" this is $HOME/Bilder; the five characters of $HOME
        // are then cut and the rest is joined to the home folder.
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            named = JoinPath(home, PathFromNative(value.substr(5)));
        else if (!value.empty() && value[0] == '/')
            named = PathFromNative(value);
        else
            continue;
        // The first usable line wins; unusable ones were skipped by continue.
        break;
    }
    return named;
}

std::wstring CacheHome()
{
    std::wstring cache = EnvFolder("XDG_CACHE_HOME");
    return cache.empty() ? JoinPath(GetHomeFolder(), L".cache") : cache;
}

} // namespace

std::wstring GetHomeFolder()
{
    std::wstring home = EnvFolder("HOME");
    if (!home.empty())
        return home;
    // Without a usable HOME the password database decides, and "/" is the last resort, so the
    // result is not left empty for lack of an entry.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return PathFromNative(pw->pw_dir);
    return L"/";
}

std::wstring GetProgramFolder()
{
    std::wstring dir = EnvFolder("SNAPCREST_PROGRAM_DIR");
    if (!dir.empty())
        return dir;
    const std::wstring exeDir = ExecutableFolder();
    if (!exeDir.empty())
    {
        // An executable in /opt/app/bin looks for /opt/app/share/snapcrest.
        const std::wstring installed = JoinPath(PathFolder(exeDir), L"share/snapcrest");
        if (IsDirectory(installed))
            return installed;
    }
    return PathFromNative(SNAP_RESOURCE_DIR);
}

std::wstring GetUserAppDataFolder()
{
    std::wstring config = EnvFolder("XDG_CONFIG_HOME");
    return config.empty() ? JoinPath(GetHomeFolder(), L".config") : config;
}

std::wstring GetUserDataFolder()
{
    std::wstring data = EnvFolder("XDG_DATA_HOME");
    return data.empty() ? JoinPath(GetHomeFolder(), L".local/share") : data;
}

std::wstring GetCommonAppDataFolder()
{
    std::wstring dir = EnvFolder("SNAPCREST_COMMON_APPDATA");
    return dir.empty() ? std::wstring(L"/usr/share") : dir;
}

std::wstring GetDocumentsFolder()
{
    return UserDir("XDG_DOCUMENTS_DIR", L"Documents");
}

std::wstring GetPicturesFolder()
{
    return UserDir("XDG_PICTURES_DIR", L"Pictures");
}

std::wstring GetDesktopFolder()
{
    // A desktop that is not there is the home folder, as xdg-user-dir answers; the other user
    // folders fall back to the desktop (SHGetSpecialFolderPathW's callers ask for it next).
    const std::wstring desktop = UserDir("XDG_DESKTOP_DIR", L"Desktop");
    return IsDirectory(desktop) ? desktop : GetHomeFolder();
}

BOOL EnsurePrivateFolder(std::wstring_view path)
{
    const std::string native = NativePath(path);
    if (native.empty() || native[0] != '/')
    {
        SetLastError(ERROR_BAD_PATHNAME);
        return FALSE;
    }
    if (!MakeFolders(path, 0700))
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    struct stat st;
    // Checked after the folders are made, so that a folder that was already there is examined too.
    // lstat does not follow a link in the last place, which therefore fails the folder test below.
    if (lstat(native.c_str(), &st) != 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Only group and other bits matter: 0755 & 077 is 055, so the mode is set to 0700, while 0700
    // is left as it is.
    if ((st.st_mode & 077) != 0 && chmod(native.c_str(), 0700) != 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

std::wstring GetPrivateTempFolder()
{
    const std::wstring dir = JoinPath(CacheHome(), L"snapcrest/temp");
    return EnsurePrivateFolder(dir) ? dir : std::wstring();
}

std::wstring GetRuntimeFolder()
{
    const std::wstring runtime = EnvFolder("XDG_RUNTIME_DIR");
    if (!runtime.empty())
    {
        struct stat st;
        // This folder is only tested, not repaired: one with mode 0755 is passed over for the
        // cache folder, where EnsurePrivateFolder would have tightened it.
        if (lstat(NativePath(runtime).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
            (st.st_mode & 077) == 0)
            return runtime;
    }
    const std::wstring dir = JoinPath(CacheHome(), L"snapcrest/runtime");
    return EnsurePrivateFolder(dir) ? dir : std::wstring();
}
} // namespace snap

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer)
{
    const std::wstring dir = snap::GetPrivateTempFolder();
    if (dir.empty())
        return 0;
    const std::wstring withSlash = snap::PathWithTrailingSlash(dir);
    // The two results can be told apart by size. For "/home/a/.cache/snapcrest/temp/", 30
    // characters long, a buffer of 31 gets the text and 30 is returned; a smaller or null one gets
    // 31 and is left untouched.
    if (!buffer || bufferLength < withSlash.size() + 1)
        return static_cast<DWORD>(withSlash.size() + 1);
    std::wmemcpy(buffer, withSlash.c_str(), withSlash.size() + 1);
    return static_cast<DWORD>(withSlash.size());
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int folder, BOOL create)
{
    std::wstring dir;
    switch (folder)
    {
    case CSIDL_DESKTOP:
        // GetDesktopFolder has already replaced a missing desktop by the home folder, so create
        // does not make the desktop folder.
        dir = snap::GetDesktopFolder();
        break;
    case CSIDL_PERSONAL:
        dir = snap::GetDocumentsFolder();
        break;
    case CSIDL_APPDATA:
        dir = snap::GetUserAppDataFolder();
        break;
    case CSIDL_MYPICTURES:
        dir = snap::GetPicturesFolder();
        break;
    case CSIDL_COMMON_APPDATA:
        dir = snap::GetCommonAppDataFolder();
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The result of making the folder is not needed, as the test that follows decides by whether
    // it is there.
    if (create && !snap::IsDirectory(dir))
        snap::MakeFolders(dir, 0700);
    if (!path || !snap::IsDirectory(dir))
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // The terminator must fit as well, so the longest folder accepted has MAX_PATH - 1 characters.
    if (dir.size() >= MAX_PATH)
    {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::wmemcpy(path, dir.c_str(), dir.size() + 1);
    return TRUE;
}
