// Reading a whole file into memory, bounded.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/LargeMemory.h"
#include "platform/win32/headless/WinTypes.h"

#include <cstddef>

// Appends at most limit bytes of the file at path to bytes; false, with the last error set,
// when it cannot be opened or a read fails: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when
// nothing is there, ERROR_ACCESS_DENIED for what is no regular file (a folder, a pipe: never
// waited on), ERROR_READ_FAULT for an I/O error. A large file goes into large memory.
bool ReadFileBytes(const CString& path, size_t limit, snap::LargeBytes& bytes);
