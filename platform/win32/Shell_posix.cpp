/*
 * Turns lpFile into the path of an executable and starts it. The checks run in order: verb, search
 * along PATH, regular file, execute permission; each refusal sets both the last error and a
 * hInstApp code. Missing input sets the last error alone.
 */
#include "Shell.h"

#include "CommandLineText.h"
#include "Path.h"
#include "Process.h"
#include "TextConv.h"

#include <cwchar>
#include <string>
#include <unistd.h>

namespace
{
HINSTANCE Code(uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); }
} // namespace

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info)
{
    if (!info || !info->lpFile || !info->lpFile[0])
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    const std::wstring verb = info->lpVerb ? info->lpVerb : L"";
    if (!verb.empty() && verb != L"open" && verb != L"edit")
    {
        info->hInstApp = Code(31);
        SetLastError(ERROR_NO_ASSOCIATION);
        return FALSE;
    }
    std::wstring program = info->lpFile;
    // The size check keeps a lone quote from counting as both ends.
    if (program.size() >= 2 && program.front() == L'"' && program.back() == L'"')
        program = program.substr(1, program.size() - 2);
    if (program.find(L'/') == std::wstring::npos)
    {
        wchar_t found[MAX_PATH + 1] = {};
        // The length is tested before copying; PathFindOnPathW then replaces the name in the
        // buffer with the full path.
        if (program.size() < MAX_PATH)
            std::wcscpy(found, program.c_str());
        if (program.size() >= MAX_PATH || !PathFindOnPathW(found, nullptr))
        {
            info->hInstApp = Code(2);
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        program = found;
    }
    if (!snap::IsRegularFile(program))
    {
        info->hInstApp = Code(2);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (::access(snap::NativePath(program).c_str(), X_OK) != 0)
    {
        info->hInstApp = Code(31);
        SetLastError(ERROR_NO_ASSOCIATION);
        return FALSE;
    }
    // Quoted so that a path with spaces stays one argument; the parameters are appended as they
    // are, being command line text already.
    std::wstring command = snap::QuoteCommandLineArgument(program);
    if (info->lpParameters && info->lpParameters[0])
        command += L" " + std::wstring(info->lpParameters);
    STARTUPINFOW startup{sizeof(startup), 0, 0};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, info->lpDirectory,
                        &startup, &process))
    {
        // The last error stays as CreateProcessW set it.
        info->hInstApp = Code(GetLastError() == ERROR_ACCESS_DENIED ? 5 : 2);
        return FALSE;
    }
    // The caller is never given the thread handle, so it is closed here in either case.
    CloseHandle(process.hThread);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = process.hProcess;
    else
        CloseHandle(process.hProcess);
    info->hInstApp = Code(33);
    return TRUE;
}
