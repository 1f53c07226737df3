// The running program as a module: its file from /proc/self/exe (the real path, with
// symbolic links resolved, as the kernel reports it) and its arguments from
// /proc/self/cmdline. The program is the one module: GetModuleHandleW(nullptr) gives its
// handle, and GetModuleFileNameW answers for that handle or nullptr; any other module
// handle gives ERROR_MOD_NOT_FOUND.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <utility>
#include <vector>

namespace snap
{
// Empty when the kernel does not tell (no /proc).
std::wstring GetExecutablePath();
// argv of this process, argv[0] included; arguments are UTF-8 on the command line.
std::vector<std::wstring> GetProcessArguments();
// The file of the loaded module (the program or a shared library) that holds address,
// with symbolic links resolved; empty when the loader does not know it. A library finds
// its own file through the address of one of its functions.
std::wstring GetModulePathOf(const void* address);
} // namespace snap

// Only nullptr (the program itself) is known.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// The length copied without the terminator; when the buffer is too small the path is cut
// to size - 1 characters and terminated, the result is size and the last error
// ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// Libraries by name (compared without case). The system libraries whose work the layer itself
// does are known modules: "RICHED20.DLL" (the rich-edit control class "RICHEDIT20W" of the
// dialogs) loads as a handle that only FreeLibrary takes; "MAPI32.DLL" (Simple MAPI,
// Mapi.h) loads while its mail program is there, else fails with the error that says
// which is missing (ERROR_SNAP_NO_MAIL_PROGRAM), and its handle gives "MAPISendMail" to
// GetProcAddress. Any other name fails with ERROR_MOD_NOT_FOUND: no code is loaded from a
// name (test seam: snap::InstallModule). Each load counts; FreeLibrary or GetProcAddress of
// a handle not loaded, or loaded and freed as often, fails with ERROR_INVALID_HANDLE; an
// unknown procedure name gives nullptr with ERROR_PROC_NOT_FOUND.
using FARPROC = INT_PTR (*)();
HMODULE LoadLibraryW(LPCWSTR name);
// The name in UTF-8 (the ANSI code page here).
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

namespace snap
{
// Test seam: LoadLibraryW loads a library of this name (compared without case) with these
// exports from now on; installing a name again replaces its exports, no exports removes it
// (handles already loaded then export nothing).
void InstallModule(const std::wstring& name, const std::vector<std::pair<std::string, FARPROC>>& exports);
} // namespace snap
