// File operations as the system's file functions answer them.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string_view>

// Removes the file (a symbolic link itself, never what it points to). A folder gives
// ERROR_ACCESS_DENIED, a missing file ERROR_FILE_NOT_FOUND. FALSE with the last error set
// on failure.
BOOL DeleteFileW(LPCWSTR path);

// Gives a file (or folder) another name on the same file system, as one step; an existing
// newName is never replaced: ERROR_ALREADY_EXISTS. FALSE with the last error set on failure.
BOOL MoveFileW(LPCWSTR existingName, LPCWSTR newName);

// The system's colour-profile folder without a trailing "/": $SNAPCREST_COLOR_DIR (the
// test seam, an absolute path), else /usr/share/color/icc.
// size: in, the buffer's length in bytes; out, the bytes the folder needs with its
// terminator. FALSE with ERROR_INSUFFICIENT_BUFFER when it does not fit.
BOOL GetColorDirectoryW(LPCWSTR machineName, LPWSTR buffer, DWORD* size);

namespace snap
{
// Lets everyone who may read the file run it too (a script handed to a file manager); the
// other permission bits stay. FALSE with the last error set on failure.
BOOL MakeFileExecutable(std::wstring_view path);
} // namespace snap
