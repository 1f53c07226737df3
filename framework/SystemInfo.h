// System-information helpers: free functions about files and the user's folders.
// Folders are returned with a trailing "/", the form the callers join names to.
// Main thread or any thread: they keep no state.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

// TRUE when something exists at the path (a symbolic link counts by what it points to).
BOOL FileExists(LPCWSTR path);

// Last-write time of a minus that of b: positive when a is newer, negative when it is
// older, 0 when they are equal or either file's time cannot be read.
int CompareFileTimes(LPCWSTR a, LPCWSTR b);

// folder joined with subfolder (which may hold several levels), created (0700) when
// missing; returned with a trailing "/" when it is a folder afterwards, else empty.
CString CreateFolderIfMissing(LPCWSTR folder, LPCWSTR subfolder);
