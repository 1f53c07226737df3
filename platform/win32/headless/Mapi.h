// Simple MAPI over the desktop's mail opener, xdg-email (xdg-utils).
//
// The mail library is loaded by name: LoadLibraryA("MAPI32.DLL") (Module.h) succeeds while
// xdg-email is on PATH and fails otherwise with ERROR_SNAP_NO_MAIL_PROGRAM
// (ErrorMessage.h), whose system text says that xdg-email was not found; GetProcAddress of
// its handle gives "MAPISendMail".
//
// MAPISendMail starts xdg-email with an argument vector, never through a shell: "--utf8"
// (the texts are in the ANSI code page, which is UTF-8 here), "--subject" and the subject,
// "--body" and the note text (each only when given), one "--attach" and the path per file
// record, then the address of every MAPI_TO recipient (its address without a leading
// "SMTP:" in any case, else its name; none without recipients: the mail program asks).
// It waits for xdg-email: exit status 0 is SUCCESS_SUCCESS (the compose window of the user's
// mail program is open); any other status, or a program that cannot be started, is
// MAPI_E_FAILURE; a null message is MAPI_E_FAILURE too. The session, the window and the
// flags are accepted and not used: the compose window is always shown. Blocking: callers run
// it on a thread of their own. Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

using LHANDLE = ULONG_PTR;
using FLAGS = ULONG;

constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_TO = 1;
constexpr FLAGS MAPI_LOGON_UI = 0x00000001;
constexpr FLAGS MAPI_NEW_SESSION = 0x00000002;
constexpr FLAGS MAPI_DIALOG = 0x00000008;

struct MapiRecipDesc
{
    ULONG ulReserved;
    ULONG ulRecipClass;
    LPSTR lpszName;
    LPSTR lpszAddress;
    ULONG ulEIDSize;
    LPVOID lpEntryID;
};

struct MapiFileDesc
{
    ULONG ulReserved;
    ULONG flFlags;
    ULONG nPosition;
    LPSTR lpszPathName;
    LPSTR lpszFileName;
    LPVOID lpFileType;
};

struct MapiMessage
{
    ULONG ulReserved;
    LPSTR lpszSubject;
    LPSTR lpszNoteText;
    LPSTR lpszMessageType;
    LPSTR lpszDateReceived;
    LPSTR lpszConversationID;
    FLAGS flFlags;
    MapiRecipDesc* lpOriginator;
    ULONG nRecipCount;
    MapiRecipDesc* lpRecips;
    ULONG nFileCount;
    MapiFileDesc* lpFiles;
};

using LPMAPISENDMAIL = ULONG (*)(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags,
                                 ULONG reserved);

ULONG MAPISendMail(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message, FLAGS flags, ULONG reserved);
