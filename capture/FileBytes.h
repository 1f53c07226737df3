// Reading a whole file into memory, bounded.
#pragma once

#include "platform/win32/CString.h"
#include "platform/win32/LargeMemory.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>

// Appends at most limit bytes of the file at path to bytes; false when it cannot be opened
// or a read fails. A large file goes into large memory.
bool ReadFileBytes(const CString& path, size_t limit, snap::LargeBytes& bytes);
