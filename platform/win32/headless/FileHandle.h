// Files opened through handles, in the shape of the system's CreateFileW / WriteFile.
//
// A file handle is a kernel-object handle (platform/win32/headless/Handle.h): CloseHandle closes the
// file and answers FALSE, with the last error, when the system reports a failed close (data
// that could not be written back). Handles are not inherited by started programs.
//
// Sharing: dwShareMode 0 asks for the file to oneself. It is refused with
// ERROR_SHARING_VIOLATION while another handle of ours holds the file that way (an
// exclusive lock that lives as long as the handle), or while any process holds a record
// lock on it; any other share mode takes no lock. Programs that lock nothing are not seen.
//
// Access rights of files and folders created here: the default (null security attributes)
// is what the user's umask leaves of read and write for everybody; OwnerOnlyAccess() gives
// the owner alone access (0600 for files, 0700 for folders), set when the file is created,
// so that the file is never readable by others, not even for a moment.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
// Writes always go to the end of the file.
constexpr DWORD FILE_APPEND_DATA = 0x0004;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// Opens a symbolic link itself rather than what it points to: with it, a path that is a
// link fails (ERROR_CANT_ACCESS_FILE), so a planted link never redirects the write.
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;

constexpr DWORD ERROR_CANT_ACCESS_FILE = 1920;

namespace snap
{
// Security attributes that give the owner alone access. Valid for the whole run.
LPSECURITY_ATTRIBUTES OwnerOnlyAccess();

// Whether anything stands at path, a dangling symbolic link included.
bool PathEntryExists(std::wstring_view path);
} // namespace snap

// INVALID_HANDLE_VALUE with the last error on failure: ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_FILE_EXISTS (CREATE_NEW over anything, a link included),
// ERROR_ACCESS_DENIED (also for a folder), ERROR_SHARING_VIOLATION. Only the flags above are
// known; templateFile must be null.
HANDLE CreateFileW(LPCWSTR path, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Writes all bytes or fails: a short write of the system is continued. bytesWritten (may be
// null) tells how many went out, also on failure. overlapped must be null.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped);

// Makes a file of a new, unique name "<prefix><hex>.tmp" in folder (exclusively, owner-only
// access) and leaves it, empty, for the caller; name receives the path (MAX_PATH
// characters). unique must be 0. Returns the number used, 0 on failure with the last error.
UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT unique, LPWSTR name);
