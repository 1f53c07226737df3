// Reading INI files ("private profiles") with GetPrivateProfileStringW's rules:
// "[section]" lines open sections and "key=value" lines give values; section and key
// names compare without case and without their surrounding blanks; a value loses its
// surrounding blanks and then one pair of matching double or single quotes around it;
// lines starting with ";" are comments; the first section of a name and the first key of a
// name in it count. The file may be UTF-16LE with its byte-order mark, UTF-8 with or without
// one; it is read in whole on every call and must not exceed 1 MiB.
// Listing sections or keys (a null section or key) is not supported. Thread-safe.
//
// Writing (WritePrivateProfileStringA) keeps every other line of the file as it was and
// replaces the file atomically (AtomicFile.h), lines ending in CRLF; the file keeps a UTF-16LE
// byte-order mark when it had one, else it is UTF-8.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

// Copies the value, or the default (null: empty; trailing blanks removed) when the file,
// the section or the key is missing, into the buffer and returns the length copied. A value
// longer than size - 1 is cut to fit and the result is size - 1. The last error is
// ERROR_SUCCESS when the key was found, else ERROR_FILE_NOT_FOUND (file or key missing) or
// ERROR_INVALID_DATA (file too large); ERROR_NOT_SUPPORTED for a null section or key.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);

// Sets key in section to value (narrow texts are UTF-8): the first line of the key in the
// first section of the name is replaced, else the key is added at the end of that section,
// else the section is added at the end of the file; a missing file is created. A null value
// removes the key, a null key the whole section. FALSE with the last error when the file
// cannot be read (ERROR_INVALID_DATA when it is over 1 MiB) or written; it is then unchanged.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

namespace snap::profile
{
// The file's bytes as text by the encodings above.
std::wstring DecodeText(const std::vector<uint8_t>& bytes);
// The value of key in section of the text; false when there is none.
bool FindValue(std::wstring_view text, std::wstring_view section, std::wstring_view key, std::wstring& value);
// The text with key of section set to value as WritePrivateProfileStringA says (null value:
// the key removed; null key: the section removed), its lines ending in CRLF.
std::wstring SetValue(std::wstring_view text, std::wstring_view section, const wchar_t* key,
                      const wchar_t* value);
} // namespace snap::profile
