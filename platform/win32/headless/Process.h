// Starting programs in the Win32 shape: CreateProcessW over posix_spawn. No shell is ever
// involved: the command line is split into an argument vector by the Windows rules
// (CommandLineText.h) and handed to the program as it is, so no character in it can run
// another command.
//
// The program is the application name when one is given (a path, not searched for);
// otherwise the command line's first argument, searched along PATH when it holds no "/".
// The command line's arguments become argv; without a command line argv is the
// application name alone. The new process inherits the environment, gets default signal
// handling and an empty signal mask, and starts in currentDirectory when one is given.
// Only descriptors without close-on-exec pass to it (the layer opens all of its own with
// close-on-exec), whatever inheritHandles says.
// A custom environment block is not supported (ERROR_NOT_SUPPORTED); creation flags and
// the start-up information are accepted and not used.
//
// The process handle is the parent's claim on the child: closing it reaps an ended child at
// once; one still running then is reaped by the next CreateProcessW, WaitForSingleObject or
// closing of a process handle after it has ended. None of these waits for it. The thread
// handle only needs closing. Thread-safe.
#pragma once

#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

struct STARTUPINFOW
{
    DWORD cb;
    DWORD dwFlags;
    WORD wShowWindow;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION
{
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// FALSE with the last error (ERROR_FILE_NOT_FOUND for a program that does not exist,
// ERROR_ACCESS_DENIED for one that may not be run, ERROR_INVALID_PARAMETER without any
// program) when the program could not be started.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, const SECURITY_ATTRIBUTES* processAttributes,
                    const SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);

constexpr DWORD SYNCHRONIZE = 0x00100000;

// A handle to wait for any process of this user to end (only SYNCHRONIZE is granted; the
// process is watched through a pidfd, so a process id that is later reused is never
// mistaken for it). nullptr with the last error: ERROR_INVALID_PARAMETER for a
// process that has already ended or never was, ERROR_ACCESS_DENIED for another access or
// another user's process.
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);

// Waits for the process of a handle from CreateProcessW or OpenProcess, or the thread of one from
// CreateThread (Thread.h), to end: WAIT_OBJECT_0 once it has ended, WAIT_TIMEOUT when it still runs after
// milliseconds (INFINITE waits for good), WAIT_FAILED with ERROR_INVALID_HANDLE for anything but an open
// process or thread handle. The ended child stays the handle's until CloseHandle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

constexpr DWORD STILL_ACTIVE = 259;
// The exit status of an ended child of CreateProcessW (a program ended by a signal gives 128
// plus the signal's number, as a shell reports it), STILL_ACTIVE while it runs. FALSE with
// ERROR_INVALID_HANDLE for anything but such a process handle.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

namespace snap
{
// Runs the program arguments[0] (a path) with that argument vector, each argument reaching
// it exactly as given, in directory (null: this one), and waits for it to end. True with its
// exit status; false, with CreateProcessW's error, when it could not be started.
bool RunAndWait(const std::vector<std::wstring>& arguments, LPCWSTR directory, DWORD& status);
} // namespace snap
