// The process environment in the Win32 shape. Names and values are UTF-8 in the environment
// and wide here. Thread-safe as long as nothing changes the environment meanwhile (nothing in
// the program does).
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>

constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;

// The value of name into buffer (size characters with the terminator): the length written
// without the terminator; when it does not fit, the size needed with the terminator (buffer
// untouched); 0 with ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);

// Replaces each %NAME% of source by the variable's value in one pass (a value is not expanded
// again); a name that is not set, an empty name and an unmatched "%" stay as they are. Returns
// the characters the result needs with the terminator; the result is written only when it fits
// in size characters.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

namespace snap
{
// The value of name, empty when it is not set.
std::wstring GetEnvironmentText(const std::wstring& name);
} // namespace snap
