// GetDiskFreeSpaceExW over statvfs: the bytes of the volume that holds path which the calling
// user may still use (f_bavail blocks of f_frsize bytes). Any path on the volume names it: a
// folder, or a file in it; there are no drive roots and no shares. FALSE with the last error
// (ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER for a null path) when
// the volume cannot be asked; the outputs are then untouched. Any output may be null.
//
// Test seam: SetFreeSpaceHandler takes every query instead of the system (nullptr asks the
// system again); the handler answers the free bytes for the path, or false for a failed
// query. Any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>

union ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes);

namespace snap
{
using FreeSpaceHandler = std::function<bool(const std::wstring& path, ULONGLONG& freeBytes)>;
void SetFreeSpaceHandler(FreeSpaceHandler handler);
} // namespace snap
