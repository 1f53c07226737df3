// The known folders of the program, from the XDG base directories. Test seam: every folder
// follows its environment variable (SNAPCREST_PROGRAM_DIR, SNAPCREST_COMMON_APPDATA,
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR, HOME and the XDG user-dirs file), read
// on every call.
// Folders are returned without a trailing "/" and are not created, except the private
// ones, which are made 0700 on demand and checked on every call.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <string_view>

namespace snap
{
// The program folder with the shipped data: $SNAPCREST_PROGRAM_DIR, else the installed
// share folder next to the executable ("../share/snapcrest"), else the build tree's resources.
std::wstring GetProgramFolder();
// Per-user application data: $XDG_CONFIG_HOME, else ~/.config.
std::wstring GetUserAppDataFolder();
// Per-user data files that are the user's own (not made again when lost): $XDG_DATA_HOME,
// else ~/.local/share.
std::wstring GetUserDataFolder();
// Application data shared by all users, where installed packages put theirs:
// $SNAPCREST_COMMON_APPDATA, else /usr/share.
std::wstring GetCommonAppDataFolder();
// XDG user folders ("user-dirs.dirs"), else ~/Documents, ~/Pictures and ~/Desktop; a desktop
// folder that is not there is the home folder (as xdg-user-dir answers), so that the
// desktop, which stands in for a missing documents or pictures folder, is always there.
std::wstring GetDocumentsFolder();
std::wstring GetPicturesFolder();
std::wstring GetDesktopFolder();
std::wstring GetHomeFolder();
// The private, persistent per-user temporary folder: $XDG_CACHE_HOME/snapcrest/temp,
// 0700, owned by the user, not a symbolic link. Empty (and GetLastError set) when it
// cannot be made safe: a link, another owner, or not a folder.
std::wstring GetPrivateTempFolder();
// The per-user runtime folder for locks and sockets: $XDG_RUNTIME_DIR when it is a
// private folder of the user, else $XDG_CACHE_HOME/snapcrest/runtime (made private).
std::wstring GetRuntimeFolder();

// Makes path a private folder of the user: creates what is missing (parents 0700 too),
// refuses a symbolic link or a folder of another user, and removes group and other
// access from a folder of the user. FALSE with the last error set on refusal.
BOOL EnsurePrivateFolder(std::wstring_view path);
} // namespace snap

// The shell's folders by CSIDL, as SHGetSpecialFolderPathW answers for the ones our code
// asks for: the desktop, the documents and pictures folders (XDG user folders), the
// per-user and the shared application data. A folder counts when it exists; with create it is made first
// (0700). path takes MAX_PATH characters; the folder comes without a trailing "/". FALSE
// for another id, a folder that is not there or one whose path does not fit.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_MYPICTURES = 0x0027;
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create);

// The temporary folder with a trailing "/", as GetTempPathW gives it: the private folder.
// Returns the length written, or the size needed (with terminator) when the buffer is too
// small, 0 on failure.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
