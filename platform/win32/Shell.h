// ShellExecuteExW in the shape callers use to start a program with a file: the program of
// lpFile (a path, quotes at its ends removed; a bare name is searched along PATH) is started
// through CreateProcessW with lpParameters as its arguments, split by the Windows rules;
// no shell is involved. Only the verbs null, "open" and "edit" are known. A file that is not
// a program fails with ERROR_NO_ASSOCIATION: documents are opened through the class command
// their caller builds. With SEE_MASK_NOCLOSEPROCESS, hProcess is the started process
// (the caller closes it). hInstApp is 33 on success, else a number up to 32.
#pragma once

#include "WinTypes.h"

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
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
    void* lpIDList;   // not used
    LPCWSTR lpClass;  // not used
    HKEY hkeyClass;   // not used
    DWORD dwHotKey;   // not used
    HANDLE hIcon;     // not used
    HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);
