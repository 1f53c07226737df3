// ShellExecuteExW in the shape callers use to start a program with a file: the program of
// lpFile (a path, quotes at its ends removed; a bare name is searched along PATH) is started
// through CreateProcessW with lpParameters as its arguments, split by the Windows rules;
// no shell is involved. Only the verbs null, "open" and "edit" are known. A file that is not
// a program fails with ERROR_NO_ASSOCIATION (documents are opened through the class command
// their caller builds), except with the verb "open": that file is handed to the desktop's
// opener, xdg-open, as its one argument (lpParameters unused; without xdg-open on PATH the
// call fails with ERROR_NO_ASSOCIATION); the process is then xdg-open's. With SEE_MASK_NOCLOSEPROCESS,
// hProcess is the started process (the caller closes it). hInstApp is 33 on success, else a number up to 32.
#pragma once

#include "platform/win32/headless/ShowCommands.h"
#include "platform/win32/headless/WinTypes.h"

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
// Accepted for the callers that pass it; there is no DDE conversation to wait for.
constexpr ULONG SEE_MASK_FLAG_DDEWAIT = 0x00000100;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

struct SHELLEXECUTEINFOW
{
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;  // not used
    LPCWSTR lpClass; // not used
    HKEY hkeyClass;  // not used
    DWORD dwHotKey;  // not used
    HANDLE hIcon;    // not used
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);

// The narrow form: every text is UTF-8 (the ANSI code page here), otherwise as above.
struct SHELLEXECUTEINFOA
{
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList; // not used
    LPCSTR lpClass; // not used
    HKEY hkeyClass; // not used
    DWORD dwHotKey; // not used
    HANDLE hIcon;   // not used
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFOA = SHELLEXECUTEINFOA*;

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info);

// AssocQueryStringW over the classes root: assoc is an extension (".png") or a class, extra
// the verb (null: "open"). ASSOCSTR_COMMAND gives the verb's command, ASSOCSTR_EXECUTABLE its
// program (quotes removed), ASSOCSTR_FRIENDLYAPPNAME the class's "FriendlyCache" (else the
// program's file name). The text goes into out (*outLength characters with the zero; the
// length needed is stored back): S_OK, E_POINTER when it does not fit (or out is null and
// *outLength is not 0, S_FALSE then with the length), HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION)
// when there is no such association, E_INVALIDARG for other strings or missing arguments.
enum ASSOCSTR
{
    ASSOCSTR_COMMAND = 1,
    ASSOCSTR_EXECUTABLE = 2,
    ASSOCSTR_FRIENDLYDOCNAME = 3,
    ASSOCSTR_FRIENDLYAPPNAME = 4,
};
HRESULT AssocQueryStringW(DWORD flags, ASSOCSTR str, LPCWSTR assoc, LPCWSTR extra, LPWSTR out,
                          DWORD* outLength);

// The narrow forms (UTF-8). AssocQueryStringA: *outLength counts bytes, as above.
HRESULT AssocQueryStringA(DWORD flags, ASSOCSTR str, LPCSTR assoc, LPCSTR extra, LPSTR out, DWORD* outLength);
// ShellExecuteA: a program as file is started as ShellExecuteExA starts it. An address with a
// scheme ("https://...", "file:...") is handed to the desktop's opener, xdg-open, as its one
// argument. The result is above 32 on success, else the error as ShellExecuteExW gives it
// (2 for a file that is neither, 31 for an unknown verb).
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show);

// ShellExecuteW with the verbs null and "open" ("edit" for programs): a program as file
// (quotes at its ends removed, a bare name searched along PATH) is started as
// ShellExecuteExW starts it, with parameters as its arguments. Anything else - an address
// with a scheme ("https:", "mailto:"), or a document that exists - is handed to the
// desktop's opener, xdg-open, as its one argument, without a shell, and the call waits for
// it: exit status 0 is success (33); another status is SE_ERR_NOASSOC (31); no xdg-open on
// PATH, or no such document, is ERROR_FILE_NOT_FOUND (2). Blocking: call it off the GUI
// thread when the opener may take long (the link opener does).
constexpr uintptr_t SE_ERR_NOASSOC = 31;
HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show);
