/*
 * Starts programs, opens documents and addresses, and looks up file associations through Win32
 * calls on a POSIX system. ShellExecuteA passes a "scheme:" target to xdg-open itself and sends
 * the rest through ShellExecuteExA to ShellExecuteExW, which runs an executable or, for the verb
 * "open", hands a document to xdg-open. ShellExecuteW sorts its target first: programs go to
 * ShellExecuteExW, documents and addresses to OpenWithDesktop, which judges by xdg-open's exit
 * status. Results travel as small numbers in an HINSTANCE, where a value above 32 means success.
 * AssocQueryStringA calls AssocQueryStringW twice, for the length and then for the text.
 */
#include "platform/win32/headless/Shell.h"

#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"

#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Wraps a plain result number in the pointer type; it is not a module handle. The numbers used are
// 33 for success and 2, 5 or 31 for file not found, access denied and no association.
HINSTANCE Code(uintptr_t code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

// Reads one text value under HKEY_CLASSES_ROOT. value changes only on success and after key was
// last used, so a caller may pass the same string for both. REG_EXPAND_SZ text comes back with its
// variables unexpanded.
bool ReadString(const std::wstring& key, const wchar_t* name, std::wstring& value)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    // The first query asks only for type and size in bytes, so a value of another type is refused
    // before its data is read.
    bool ok = RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    std::vector<BYTE> data(size + 2, 0);
    ok = ok && RegQueryValueExW(handle, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(handle);
    if (!ok)
        return false;
    value = snap::WideFromUtf16LeBytes(data.data(), size);
    // Registry text may count its terminating zero in the size; left in, it would end up inside
    // key paths joined from this value.
    while (!value.empty() && value.back() == 0)
        value.pop_back();
    return true;
}
} // namespace

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info)
{
    if (!info || !info->lpFile || !info->lpFile[0])
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cleared early so that the later failure returns leave no stale process handle with the
    // caller.
    info->hProcess = nullptr;
    const std::wstring verb = info->lpVerb ? info->lpVerb : L"";
    if (!verb.empty() && verb != L"open" && verb != L"edit")
    {
        info->hInstApp = Code(31);
        SetLastError(ERROR_NO_ASSOCIATION);
        return FALSE;
    }
    std::wstring program = info->lpFile;
    // The size test keeps a lone quote mark from counting as both ends. A quoted /opt/a b has 10
    // characters and becomes the 8 inside.
    if (program.size() >= 2 && program.front() == L'"' && program.back() == L'"')
        program = program.substr(1, program.size() - 2);
    // Only a bare name is searched on PATH; one with a slash already is a path. PathFindOnPathW
    // puts the full path into the same buffer, and a name too long to copy there is reported as
    // not found.
    if (program.find(L'/') == std::wstring::npos)
    {
        wchar_t found[MAX_PATH + 1] = {};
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
    std::wstring command;
    // Execute permission decides between program and document. The verb "edit" passes the check
    // above but ends here with no association when the file is a document.
    if (::access(snap::NativePath(program).c_str(), X_OK) != 0)
    {
        // A document named with the verb "open" goes to the desktop's opener as its one
        // argument; without a verb a document stays refused.
        wchar_t opener[MAX_PATH + 1] = L"xdg-open";
        if (verb != L"open" || !PathFindOnPathW(opener, nullptr))
        {
            info->hInstApp = Code(31);
            SetLastError(ERROR_NO_ASSOCIATION);
            return FALSE;
        }
        // The document's path must go into the command before program is overwritten with the
        // opener. lpParameters is not passed on for a document.
        command = snap::QuoteCommandLineArgument(opener) + L" " + snap::QuoteCommandLineArgument(program);
        program = opener;
    }
    else
    {
        // The program is quoted as argv[0], but lpParameters is joined as given, so the caller has
        // to quote arguments that contain spaces.
        command = snap::QuoteCommandLineArgument(program);
        if (info->lpParameters && info->lpParameters[0])
            command += L" " + std::wstring(info->lpParameters);
    }
    STARTUPINFOW startup{sizeof(startup), 0, 0};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        info->lpDirectory, &startup, &process))
    {
        // The last error stays as CreateProcessW set it. Only denied access has its own code;
        // other causes are reported as 2.
        info->hInstApp = Code(GetLastError() == ERROR_ACCESS_DENIED ? 5 : 2);
        return FALSE;
    }
    CloseHandle(process.hThread);
    // With SEE_MASK_NOCLOSEPROCESS the caller owns the process handle and has to close it.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = process.hProcess;
    else
        CloseHandle(process.hProcess);
    info->hInstApp = Code(33);
    return TRUE;
}

BOOL ShellExecuteExA(LPSHELLEXECUTEINFOA info)
{
    if (!info)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Keeps null apart from an empty string. The returned pointer points into out, so the four
    // strings below must outlive the ShellExecuteExW call.
    const auto wide = [](LPCSTR text, std::wstring& out) -> LPCWSTR
    {
        if (!text)
            return nullptr;
        out = snap::WideFromUtf8(text);
        return out.c_str();
    };
    std::wstring verb, file, parameters, directory;
    SHELLEXECUTEINFOW w{};
    w.cbSize = sizeof w;
    w.fMask = info->fMask;
    w.hwnd = info->hwnd;
    w.lpVerb = wide(info->lpVerb, verb);
    w.lpFile = wide(info->lpFile, file);
    w.lpParameters = wide(info->lpParameters, parameters);
    w.lpDirectory = wide(info->lpDirectory, directory);
    w.nShow = info->nShow;
    const BOOL started = ShellExecuteExW(&w);
    info->hInstApp = w.hInstApp;
    info->hProcess = w.hProcess;
    return started;
}

// An extension takes two steps: the default value of ".txt" names a class such as "txtfile", and
// the command is then read from txtfile\shell\open\command. A name without a leading dot is taken
// as the class itself. outLength counts characters with the terminating zero; it goes in as the
// capacity and comes out as the size needed or written.
HRESULT AssocQueryStringW(DWORD, ASSOCSTR str, LPCWSTR assoc, LPCWSTR extra, LPWSTR out, DWORD* outLength)
{
    if (!assoc || !assoc[0] || !outLength ||
        (str != ASSOCSTR_COMMAND && str != ASSOCSTR_EXECUTABLE && str != ASSOCSTR_FRIENDLYAPPNAME))
        return E_INVALIDARG;
    std::wstring className = assoc;
    if (className[0] == L'.' && !ReadString(className, L"", className))
        return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    const std::wstring verb = extra && extra[0] ? extra : L"open";
    std::wstring command;
    if (!ReadString(className + L"\\shell\\" + verb + L"\\command", L"", command) || command.empty())
        return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    std::wstring result = command;
    if (str != ASSOCSTR_COMMAND)
    {
        // The executable is the command's first argument: "/usr/bin/view %1" gives /usr/bin/view,
        // which needs 14 characters with the zero.
        const auto argv = snap::SplitCommandLine(command);
        const std::wstring program = argv.empty() ? std::wstring() : argv.front();
        result = program;
        // A FriendlyCache text under the class's shell key wins; when it is absent or empty, the
        // program's file name serves instead.
        if (str == ASSOCSTR_FRIENDLYAPPNAME &&
            (!ReadString(className + L"\\shell", L"FriendlyCache", result) || result.empty()))
            result = snap::PathFileName(program);
    }
    const DWORD needed = static_cast<DWORD>(result.size() + 1);
    if (!out)
    {
        // A null buffer with length 0 is a question for the size; a null buffer that claims room
        // is an error, though the size is still given.
        const bool sizeOnly = *outLength == 0;
        *outLength = needed;
        return sizeOnly ? S_FALSE : E_POINTER;
    }
    if (*outLength < needed)
    {
        *outLength = needed;
        return E_POINTER;
    }
    std::wmemcpy(out, result.c_str(), needed);
    *outLength = needed;
    return S_OK;
}

HRESULT AssocQueryStringA(DWORD flags, ASSOCSTR str, LPCSTR assoc, LPCSTR extra, LPSTR out, DWORD* outLength)
{
    if (!assoc || !outLength)
        return E_INVALIDARG;
    const std::wstring wideAssoc = snap::WideFromUtf8(assoc);
    const std::wstring wideExtra = extra ? snap::WideFromUtf8(extra) : std::wstring();
    DWORD length = 0;
    // No buffer and length 0 make this the size question, so S_FALSE is the good answer here and
    // any other result is passed on as the error.
    HRESULT hr = AssocQueryStringW(flags, str, wideAssoc.c_str(), extra ? wideExtra.c_str() : nullptr,
                                   nullptr, &length);
    if (hr != S_FALSE)
        return hr;
    std::wstring wide(length, L'\0');
    hr = AssocQueryStringW(flags, str, wideAssoc.c_str(), extra ? wideExtra.c_str() : nullptr, wide.data(),
                           &length);
    if (hr != S_OK)
        return hr;
    wide.resize(std::wcslen(wide.c_str()));
    // Sized from the converted text: one character may take several bytes.
    const std::string narrow = snap::Utf8FromWide(wide);
    // A single "é" is one wide character but two bytes, so needed is 3 here where the wide query
    // asked for 2.
    const DWORD needed = static_cast<DWORD>(narrow.size() + 1);
    if (!out)
    {
        const bool sizeOnly = *outLength == 0;
        *outLength = needed;
        return sizeOnly ? S_FALSE : E_POINTER;
    }
    if (*outLength < needed)
    {
        *outLength = needed;
        return E_POINTER;
    }
    std::memcpy(out, narrow.c_str(), needed);
    *outLength = needed;
    return S_OK;
}

namespace
{
// "scheme:" at the start, as RFC 3986 spells a scheme; a drive-less path never has one.
bool HasScheme(const std::string& text)
{
    const size_t colon = text.find(':');
    // A colon before index 2 is no scheme: in "C:\a" it sits at 1, so a drive letter is not
    // mistaken for one.
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A slash fails here, so "dir/a:b" counts as a path despite its colon.
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}
} // namespace

HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show)
{
    // An address has to branch off here because ShellExecuteExW would look for a file of that
    // name. parameters is not used, and 33 means only that xdg-open was started, not that it
    // opened the target.
    if (file && HasScheme(file))
    {
        const std::string v = verb ? verb : "";
        if (!v.empty() && v != "open")
        {
            SetLastError(ERROR_NO_ASSOCIATION);
            return Code(31);
        }
        std::wstring command = L"xdg-open " + snap::QuoteCommandLineArgument(snap::WideFromUtf8(file));
        STARTUPINFOW startup{sizeof(startup), 0, 0};
        PROCESS_INFORMATION process{};
        const std::wstring folder = directory ? snap::WideFromUtf8(directory) : std::wstring();
        // Without an application name CreateProcessW takes the program from the first word of the
        // command.
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            directory ? folder.c_str() : nullptr, &startup, &process))
            return Code(GetLastError() == ERROR_ACCESS_DENIED ? 5 : 2);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return Code(33);
    }
    // Zeroing matters: for a null or empty file ShellExecuteExW returns before it sets hInstApp,
    // and the 0 that comes back reads as failure.
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = window;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteExA(&info);
    return info.hInstApp;
}

namespace
{
// Tells whether file names something executable, and gives its full path when a bare name was
// found on PATH. program is written on failure too, so use it only after true.
bool IsProgramFile(const std::wstring& file, std::wstring& program)
{
    program = file;
    if (program.find(L'/') == std::wstring::npos)
    {
        wchar_t found[MAX_PATH + 1] = {};
        if (program.size() >= MAX_PATH)
            return false;
        std::wcscpy(found, program.c_str());
        if (!PathFindOnPathW(found, nullptr))
            return false;
        program = found;
    }
    return snap::IsRegularFile(program) && ::access(snap::NativePath(program).c_str(), X_OK) == 0;
}

// xdg-open with the one argument; the result as ShellExecuteW gives it.
HINSTANCE OpenWithDesktop(const std::wstring& target, LPCWSTR directory)
{
    wchar_t opener[MAX_PATH + 1] = L"xdg-open";
    if (!PathFindOnPathW(opener, nullptr))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Code(2);
    }
    // Starts non-zero so that a status left unset is not taken for success.
    DWORD status = 1;
    if (!snap::RunAndWait({opener, target}, directory, status))
        return Code(GetLastError() == ERROR_ACCESS_DENIED ? 5 : 2);
    if (status != 0)
    {
        SetLastError(ERROR_NO_ASSOCIATION);
        return Code(SE_ERR_NOASSOC);
    }
    return Code(33);
}
} // namespace

// Programs are tried first, so an executable found on PATH wins over a document with the same bare
// name. Unlike in ShellExecuteExW, an empty verb opens a document too; parameters reach programs
// only.
HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int show)
{
    if (!file || !file[0])
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Code(2);
    }
    const std::wstring v = verb ? verb : L"";
    std::wstring target = file;
    if (target.size() >= 2 && target.front() == L'"' && target.back() == L'"')
        target = target.substr(1, target.size() - 2);
    std::wstring program;
    if (IsProgramFile(target, program))
    {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = window;
        info.lpVerb = verb;
        info.lpFile = program.c_str();
        info.lpParameters = parameters;
        info.lpDirectory = directory;
        info.nShow = show;
        ShellExecuteExW(&info);
        return info.hInstApp;
    }
    if (!v.empty() && v != L"open")
    {
        SetLastError(ERROR_NO_ASSOCIATION);
        return Code(SE_ERR_NOASSOC);
    }
    // An address has no file to look for, so only a target without a scheme must exist.
    if (!HasScheme(snap::Utf8FromWide(target)) && !snap::PathExists(target))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return Code(2);
    }
    return OpenWithDesktop(target, directory);
}
