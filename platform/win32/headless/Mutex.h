// Named mutexes in their Win32 shape, as a single-instance test uses them: a named mutex
// exists while any handle to it is open in any process of the user.
//
// A name maps to a lock file in the user's runtime folder (GetRuntimeFolder:
// "mutex-<name>.lock", the name kept case-sensitive, characters other than letters, digits,
// ".", "-" and "_" written as %XX of their UTF-8 bytes). Every open handle holds a shared
// flock on that file; the existence test takes an exclusive flock without waiting, inside a
// short exclusive flock on a companion "mutex-<name>.guard" file so that two processes
// testing at once never both see themselves first. A process that ends, however it ends,
// lets go of its locks, so a crashed first instance never blocks the next start.
// Test seam: the runtime folder follows XDG_RUNTIME_DIR.
//
// Ownership and waiting are not supported: initial ownership gives ERROR_NOT_SUPPORTED,
// and ReleaseMutex fails with ERROR_NOT_OWNER, as it does on Windows for a mutex that the
// caller never owned. Thread-safe.
#pragma once

#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/WinTypes.h"

constexpr DWORD ERROR_NOT_OWNER = 288;

// A handle, with the last error ERROR_ALREADY_EXISTS when another handle to the named mutex
// was open before the call, else ERROR_SUCCESS. nullptr on failure (last error set).
// A null or empty name makes a mutex of this process alone.
HANDLE CreateMutexW(const SECURITY_ATTRIBUTES* security, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
