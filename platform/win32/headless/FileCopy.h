// CopyFileW: copies a file's content and last-write time, as the system's copy does. The
// new file is written through the atomic replacement (AtomicFile.h), so a failed copy
// leaves an existing target as it was; a target that exists keeps its permission bits.
// Only regular files are copied (a folder gives ERROR_ACCESS_DENIED).
#pragma once

#include "platform/win32/headless/WinTypes.h"

// failIfExists: ERROR_FILE_EXISTS when newFile exists (tested before the write; a file
// made in between is replaced). FALSE with the last error set on failure.
BOOL CopyFileW(LPCWSTR existingFile, LPCWSTR newFile, BOOL failIfExists);
