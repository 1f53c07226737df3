// printf-style formatting with Windows semantics, for CString::Format and the swprintf
// family of the layer: %s and %c take wide arguments (wchar_t* / wchar_t), %S, %hs and %hc
// narrow ones (UTF-8), %ls/%ws wide; size prefixes h, hh, l, ll, I32, I64, I, z, j, t, L.
// Each argument is read as the type its conversion names, as printf does: %ld takes a
// long (64-bit here, unlike Windows), so a 32-bit LONG or DWORD goes with %d or %u.
// Numbers are written in the "C" locale whatever the user's locale is. %n is not
// supported and writes nothing. A null string argument prints "(null)".
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdarg>
#include <string>

namespace snap
{
std::wstring FormatWinV(const wchar_t* format, va_list args);
std::wstring FormatWin(const wchar_t* format, ...);
} // namespace snap

// Bounded forms: write at most count characters including the terminator. They return the
// number of characters written without the terminator, or -1 when the text was cut (the
// buffer then holds the cut text, terminated).
int swprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, ...);
int _snwprintf_s(wchar_t* buffer, size_t count, size_t maxCount, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
