// Kernel-object handles (mutexes, processes, threads) in their Win32 shape. A handle is a
// key into the layer's table of kernel objects; CloseHandle releases the object behind it.
// A handle that was never issued or is already closed gives FALSE with ERROR_INVALID_HANDLE.
// Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

BOOL CloseHandle(HANDLE handle);
