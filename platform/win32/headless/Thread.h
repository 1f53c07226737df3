// Threads in their Win32 shape: CreateThread runs the routine on a new thread of the process
// and gives a handle that WaitForSingleObject (Process.h) waits on until the routine has
// returned, and that GetExitCodeThread reads the routine's result from (STILL_ACTIVE while
// it runs). The thread runs on whether or not the handle is closed; closing it only gives up
// the claim to wait. The stack size, the security attributes and the creation flags are
// accepted and not used (CREATE_SUSPENDED is not supported: ERROR_NOT_SUPPORTED).
// Thread-safe.
#pragma once

#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/WinTypes.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// nullptr with the last error when no thread could be started (the routine then never runs);
// threadId, when given, receives a number that tells the thread apart from the others.
HANDLE CreateThread(const SECURITY_ATTRIBUTES* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// FALSE with ERROR_INVALID_HANDLE for anything but a thread handle.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
