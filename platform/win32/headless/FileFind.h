// FindFirstFileW / FindNextFileW / FindClose over a folder listing.
// The pattern is a path whose last component may hold the wildcards "*" (any run of
// characters) and "?" (one character), matched without case as Windows does; "*.*"
// matches every name, also one without a dot. Names come in the order the file system
// lists them; "." and ".." are not listed. Attributes: FILE_ATTRIBUTE_DIRECTORY for a
// folder, FILE_ATTRIBUTE_HIDDEN for a name starting with ".", FILE_ATTRIBUTE_SYSTEM for
// what is neither a file nor a folder (devices, sockets, pipes), FILE_ATTRIBUTE_READONLY
// when the owner may not write, FILE_ATTRIBUTE_NORMAL when none applies. Symbolic links
// are reported as what they point to. A failed search sets ERROR_FILE_NOT_FOUND (no
// match) or ERROR_PATH_NOT_FOUND (no such folder).
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string_view>

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

struct WIN32_FIND_DATAW
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};

// INVALID_HANDLE_VALUE when nothing matches.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
// FALSE with ERROR_NO_MORE_FILES (18) at the end.
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE search);
// The attributes of one path as above; INVALID_FILE_ATTRIBUTES when it does not exist.
DWORD GetFileAttributesW(LPCWSTR path);
// The current directory without a final "/"; the length, or the size needed with the
// terminator when the buffer is too small.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);

constexpr DWORD ERROR_NO_MORE_FILES = 18;

namespace snap
{
// Windows wildcard matching of one name, without case.
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern);
std::wstring GetCurrentFolder();
} // namespace snap
