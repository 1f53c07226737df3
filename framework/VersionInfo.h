// Version texts of program files, from their version records (platform/win32/headless/Version.h).
// A file without a record gives empty texts, 0 or FALSE. Any thread.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/Version.h"

// TRUE when the file has a version record; fixed receives its fixed part.
BOOL GetFileFixedVersion(LPCWSTR path, VS_FIXEDFILEINFO& fixed);
// The file version as "%ld.%ld.%ld.%ld", or with shortForm "%ld.%ld   Build %03ld" (major,
// minor, third part), copied into buffer up to length - 1 characters and terminated.
// Returns the whole text's length; 0, with the buffer untouched, without a record.
int GetModuleVersion(LPCWSTR path, wchar_t* buffer, int length, bool shortForm);
// The dot-separated decimal parts of text: (first << 16) + second, or with secondHalf the
// third and fourth the same way. Missing parts count 0; reading stops at the first
// character that does not fit. Computed in 64 bits, so no part can overflow into another.
ULONGLONG ParseVersionNumber(LPCWSTR text, bool secondHalf);
// b − a on the first two parts, else on the last two: positive when b is newer.
LONGLONG CompareVersionTexts(LPCWSTR a, LPCWSTR b);
// "FileDescription" of the first translation, copied as GetModuleVersion copies; returns
// its length.
int GetModuleDescription(LPCWSTR path, wchar_t* buffer, int length);
// "ProductName" (of the last translation that has one), replaced by the value of key in the
// last translation when that has it.
CString GetProductVersionText(LPCWSTR path, LPCWSTR key);
// "FileDescription" + "  (" + "FileVersion" + ")", each of the last translation that has
// it; empty when there is no description.
CString GetFileDescriptionText(LPCWSTR path);
// The same with "ProductName" in place of "FileDescription".
CString GetProductNameVersionText(LPCWSTR path);
// The short version text of the running program's own file; the text of "{version}".
CString GetVersionText();
