// FormatMessage in the shape the program's error reports use it: the system's text of an
// error code, from the layer's own table of the codes that its functions set. Texts end with
// "\r\n", as the system's do. Codes the table does not know give 0 with
// ERROR_MR_MID_NOT_FOUND; a buffer too small for the text gives 0 with
// ERROR_INSUFFICIENT_BUFFER and an empty buffer. Only FORMAT_MESSAGE_FROM_SYSTEM (with
// FORMAT_MESSAGE_IGNORE_INSERTS) is taken; the language (MAKELANGID of Locale.h) is not
// looked at: every text is English. Any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
// The layer's own code (bit 29, the application range): no mail program (xdg-email of the
// xdg-utils) is on PATH, so the mail library cannot be loaded.
constexpr DWORD ERROR_SNAP_NO_MAIL_PROGRAM = 0x20000001;

// The number of characters written without the terminator.
DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* arguments);
// The same in UTF-8 (the ANSI code page here); size and the result count bytes.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments);
