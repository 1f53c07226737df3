/*
 * Ends running program instances in three passes: one enumeration fills a local window list, a
 * second loop opens the processes and posts the quit message, and a third waits and closes the
 * handles. No state outlives the call. The registry step comes last and runs whether or not a
 * window was found.
 */
#include "setup/Clearway.h"

#include "platform/msi/ActionWindows.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/WinReg.h"

#include <cstring>
#include <vector>

namespace
{
constexpr const char* kWindowTitle = "SnapcrestShellIconWND";
constexpr int kTitleBufferChars = 259;
constexpr DWORD kExitWaitMs = 10000;

BOOL CollectWindow(HWND window, LPARAM data)
{
    char title[kTitleBufferChars] = {};
    GetWindowTextA(window, title, kTitleBufferChars);
    // A longer title is truncated to 258 bytes, still more than the 21 characters compared, so
    // truncation cannot create a match.
    if (std::strcmp(title, kWindowTitle) == 0)
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}
} // namespace

BOOL DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

UINT ScreenCaptureUnInstall(MSIHANDLE)
{
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    // Each process is claimed before its window is told to quit, so that its end is seen
    // even when it comes at once.
    std::vector<HANDLE> processes;
    for (HWND window : windows)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        HANDLE process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
        // A handle joins the list when the post succeeded; otherwise it is closed at once, as no
        // quit is on its way to wait for.
        if (PostMessageA(window, WM_QUIT, 1, 0) && process)
            processes.push_back(process);
        else if (process)
            CloseHandle(process);
    }
    for (HANDLE process : processes)
    {
        WaitForSingleObject(process, kExitWaitMs);
        CloseHandle(process);
    }
    HKEY run = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_SET_VALUE, &run) == ERROR_SUCCESS)
    {
        RegDeleteValueW(run, L"Snapcrest");
        RegCloseKey(run);
    }
    return ERROR_SUCCESS;
}
