/*
 * Works out from the classes root which program opens a file class, how to start it with a given
 * file, and which name and identity to show for it. A class name leads to a command through
 * GetClassCommand; FindProgramEnd then splits that command into program and arguments, and the
 * path, name and command-line functions build on this split. The lookups write their steps to one
 * process-wide trace file, which has to be opened first, otherwise the trace calls do nothing.
 */
#include "framework/OpenWithCommand.h"

#include "framework/FolderInfo.h"
#include "framework/Registry.h"
#include "framework/VersionInfo.h"

#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/Environment.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/FileHandle.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinFormat.h"
#include "platform/win32/headless/WinReg.h"

#include <cwchar>
#include <mutex>
#include <vector>

namespace
{
// Guards g_trace. It is not recursive, so code that runs while it is held must not call
// OpenWithTrace.
std::mutex g_traceMutex;
HANDLE g_trace = INVALID_HANDLE_VALUE;

CString FileNamePart(const CString& path)
{
    const std::wstring& s = path.str();
    const size_t slash = s.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : CString(s.substr(slash + 1));
}

// A key of the classes root open for reading while the object lives. The open-with scans
// read thousands of keys: the bare calls spare what CRegistry reads besides (the key's
// statistics at every open).
class ClassKey
{
public:
    explicit ClassKey(const CString& path)
    {
        // A null m_key stands for a key that could not be opened; the readers then report no
        // value.
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~ClassKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    ClassKey(const ClassKey&) = delete;
    ClassKey& operator=(const ClassKey&) = delete;

    explicit operator bool() const { return m_key != nullptr; }
    bool HasValue(const wchar_t* name) const
    {
        // Without a data buffer the call only tells whether the value exists, so a value of any
        // type or content counts, even an empty one.
        DWORD type = 0, size = 0;
        return m_key && RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    }
    // A REG_SZ or REG_EXPAND_SZ value up to its first zero, as CRegistry::GetStringValue
    // reads it; value is emptied when there is none.
    bool GetString(const wchar_t* name, CString& value) const
    {
        value.Empty();
        if (!m_key)
            return false;
        // 512 bytes hold 256 UTF-16 units, so shorter values need a single call and no heap
        // buffer.
        BYTE small[512];
        DWORD type = 0, size = sizeof small;
        LONG result = RegQueryValueExW(m_key, name, nullptr, &type, small, &size);
        std::vector<BYTE> large;
        const BYTE* data = small;
        // A value that grows between the calls is sized again.
        for (int attempt = 0; attempt < 8 && result == ERROR_MORE_DATA; ++attempt)
        {
            // The failed call has left the needed number of bytes in size.
            large.resize(size);
            result = RegQueryValueExW(m_key, name, nullptr, &type, large.data(), &size);
            data = large.data();
        }
        // A value still too large after the eighth attempt ends here as not found.
        if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return false;
        std::wstring text = snap::WideFromUtf16LeBytes(data, size);
        // The byte count includes a stored terminator, which would otherwise remain inside the
        // text.
        text.resize(std::wcslen(text.c_str()));
        value = CString(std::move(text));
        return true;
    }

private:
    HKEY m_key = nullptr;
};

CString ReadDefault(const CString& key)
{
    CString value;
    ClassKey(key).GetString(L"", value);
    return value;
}
} // namespace

CString ExpandEnvironmentVariables(const CString& text)
{
    // The first call returns the needed length with the terminator, which the last resize drops
    // again. If the text has outgrown the buffer by the second call, the result is empty.
    std::wstring out(ExpandEnvironmentStringsW(text.GetString(), nullptr, 0), L'\0');
    const DWORD written = ExpandEnvironmentStringsW(text.GetString(), out.data(), DWORD(out.size()));
    out.resize(written > 0 && written <= out.size() ? written - 1 : 0);
    return CString(std::move(out));
}

int FindProgramEnd(const CString& command)
{
    // The result is the offset just past the program, closing quote included: "C:\a b\x.exe" %1
    // gives 14. An empty command or an opening quote that is never closed gives -1.
    const std::wstring& s = command.str();
    if (!s.empty() && s[0] == L'"')
    {
        const size_t quote = s.find(L'"', 1);
        return quote == std::wstring::npos ? -1 : static_cast<int>(quote + 1);
    }
    // The first argument of the command as it is split: up to a blank outside quotes. A
    // ".exe" is no end here: it may stand anywhere in a folder's name.
    bool quoted = false;
    // C:\a\x.exe /n ends at the blank, offset 10; without such a blank the whole command is the
    // program.
    for (size_t at = 0; at < s.size(); ++at)
    {
        if (s[at] == L'"')
            quoted = !quoted;
        else if (!quoted && (s[at] == L' ' || s[at] == L'\t'))
            return static_cast<int>(at);
    }
    return s.empty() ? -1 : static_cast<int>(s.size());
}

CString GetArgsFromCommand(const CString& command)
{
    const CString expanded = ExpandEnvironmentVariables(command);
    const int end = FindProgramEnd(expanded);
    // The blank before the arguments stays: x.exe %1 gives " %1". When no program end is found,
    // the whole command comes back.
    return end >= 0 ? expanded.Mid(end) : expanded;
}

CString GetExePathFromCommand(const CString& command)
{
    CString path = ExpandEnvironmentVariables(command);
    const int end = FindProgramEnd(path);
    if (end >= 0)
        path = path.Left(end);
    // Cuts off a placeholder attached to the program. The quoted form goes first: x.exe"%1"
    // becomes x.exe, while cutting at the bare %1 would leave a stray quote.
    for (const wchar_t* cut : {L"\"%1\"", L"%1", L" /"})
    {
        const int at = path.Find(cut);
        if (at >= 0)
            path = path.Left(at);
    }
    return NormalizeQuotes(path);
}

CString GetExeNameFromCommand(const CString& command)
{
    // The name of a quoted path still carries the closing quote, which the trim removes.
    CString name = FileNamePart(GetExePathFromCommand(command));
    name.TrimRight(L" \"");
    return name;
}

CString NormalizeQuotes(const CString& path)
{
    CString p(path);
    p.Trim(L' ');
    // Quotes are kept or added only where a blank needs them: C:\a b\x.exe gains them,
    // "C:\a\x.exe" loses them. A path with a blank and any quote already in it is left as it is.
    const bool blank = p.Find(L' ') >= 0;
    if (blank && p.Find(L'"') < 0)
        p = L"\"" + p + L"\"";
    else if (!blank)
        p.Trim(L'"');
    return p;
}

CString ReplaceFileInArguments(const CString& arguments, const CString& file)
{
    // The splitter treats its first token as the program; a stand-in program keeps the
    // arguments under the rules that apply to arguments.
    std::vector<std::wstring> parts = snap::SplitCommandLine(L"x " + arguments.str());
    parts.erase(parts.begin());
    for (std::wstring& part : parts)
    {
        // The search resumes behind the inserted name, so a file called a%1.txt is not expanded
        // again, which would never end.
        for (size_t at = part.find(L"%1"); at != std::wstring::npos;
             at = part.find(L"%1", at + file.str().size()))
            part.replace(at, 2, file.str());
    }
    // Joined as arguments, each quoted on its own: the first is not a program here.
    std::wstring joined;
    // Quoting comes after the replacement, so a file with blanks stays one argument even where %1
    // stood unquoted. The leading blank lets the result follow the program directly.
    for (const std::wstring& part : parts)
        joined += L" " + snap::QuoteCommandLineArgument(part);
    return CString(std::move(joined));
}

CString GetClassCommand(const CString& className)
{
    // An empty key name would open the classes root itself.
    if (className.IsEmpty())
        return CString();
    {
        const ClassKey cls(className);
        // The mere presence of NoOpenWith rules the class out, whatever its value holds.
        if (!cls || cls.HasValue(L"NoOpenWith"))
            return CString();
    }
    CString command;
    const CString key = className + L"\\shell\\open\\command";
    // The edit verb is asked only when open has no default string; an open default that exists but
    // is empty counts as found and gives an empty command.
    if (ClassKey(key).GetString(L"", command))
        snap::OpenWithTrace(L"  Found: HKCR\\%s", key);
    else
        command = ReadDefault(className + L"\\shell\\edit\\command");
    snap::OpenWithTrace(L"  Found: Default: %s", command);
    return ExpandEnvironmentVariables(command);
}

// TRUE does not mean that a program was found: for a class without a command, program is empty and
// parameters holds just the quoted file.
BOOL BuildCommandLine(const CString& className, const CString& file, CString& program, CString& parameters)
{
    parameters = file;
    const CString command = GetClassCommand(className);
    program = GetExePathFromCommand(command);
    // When no program end is found, this is the whole command, so the test below asks for the end
    // as well and does not take the command for arguments.
    const CString arguments = GetArgsFromCommand(command);
    // A program named without arguments is given the file alone.
    if (!arguments.IsEmpty() && FindProgramEnd(ExpandEnvironmentVariables(command)) >= 0)
        parameters = ReplaceFileInArguments(arguments, file);
    else
        parameters = CString(snap::QuoteCommandLineArgument(file.str()));
    return TRUE;
}

CString FindFriendlyNameByPath(const CString& command)
{
    // The result is a path, possibly quoted, not a name. For a rundll command it is the library
    // before the first comma: rundll32.exe C:\a\v.dll,Show gives C:\a\v.dll, and without a comma
    // it is empty.
    CString path = GetExePathFromCommand(command);
    snap::OpenWithTrace(L" FindFriendlyName: FilePath: %s", path);
    CString name = FileNamePart(path);
    name.Trim(L'"');
    snap::OpenWithTrace(L"    filename: %s", name);
    CString lower(name);
    lower.MakeLower();
    if (lower.Find(L"rundll") >= 0)
    {
        CString args = GetArgsFromCommand(command);
        args.TrimLeft(L' ');
        snap::OpenWithTrace(L" FindFriendlyName: RunDll args are: %s", args);
        const int comma = args.Find(L',');
        path = comma >= 0 ? args.Left(comma) : CString();
    }
    return path;
}

CString FindFriendlyName(const CString& className)
{
    snap::OpenWithTrace(L"  FindFriendlyName: ClassName: %s", className);
    // Callers that already hold the command can use the other overload and spare this registry
    // lookup.
    return FindFriendlyName(className, GetClassCommand(className));
}

CString FindFriendlyName(const CString& className, const CString& command)
{
    if (command.IsEmpty())
        return CString();
    auto friendlyCache = [](const CString& key)
    {
        CString value;
        ClassKey(key).GetString(L"FriendlyCache", value);
        return value;
    };
    // Sources are tried in order until one gives a text: the class's FriendlyCache, that of the
    // program's Applications key, the description in the program file, and last the file name
    // without its extension.
    CString name = friendlyCache(className + L"\\shell");
    snap::OpenWithTrace(L"    Found: FriendlyCache: %s", name);
    if (name.IsEmpty())
    {
        snap::OpenWithTrace(L" FindFriendlyName: Command: %s", command);
        CString path = FindFriendlyNameByPath(command);
        CString file = FileNamePart(path);
        // A closing quote left on the name would make the registry key below miss.
        file.TrimRight(L" \"");
        snap::OpenWithTrace(L"    filename: %s", file);
        const CString key = L"Applications\\" + file + L"\\shell";
        snap::OpenWithTrace(L"    Found: HKCR\\%s", key);
        name = friendlyCache(key);
        snap::OpenWithTrace(L"    Found: FriendlyCache: %s", name);
        if (name.IsEmpty())
        {
            path.Trim(L'"');
            wchar_t description[261] = {};
            if (!path.IsEmpty() && GetModuleDescription(path, description, 260) > 0)
                name = description;
        }
        if (name.IsEmpty())
            name = CString(snap::PathWithoutExtension(file.str()));
    }
    // These comparisons ignore case but need the whole name: IEXPLORE.EXE is replaced, a longer
    // text containing it is not.
    if (snap::CompareNoCase(name.str(), L"iexplore.exe") == 0)
        return L"Internet Explorer";
    if (snap::CompareNoCase(name.str(), L"mspview.exe") == 0)
        return L"Microsoft Office Document Imaging";
    if (snap::CompareNoCase(name.str(), L"winword.exe") == 0)
        return L"Microsoft Word";
    return name;
}

namespace snap
{
CString OpenWithTracePath(const CString& extension)
{
    CString name(extension);
    // With the separators gone the extension cannot lead into another folder: "..\x" becomes
    // "..x". The extension ".txt" gives a file named ".txtlog.txt".
    for (const wchar_t* separator : {L"/", L"\\"})
        name.Replace(separator, L"");
    if (name == L"." || name == L"..")
        name.Empty();
    return GetTempFolder(false) + name + L"log.txt";
}

void OpenOpenWithTrace(const CString& extension)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    if (g_trace != INVALID_HANDLE_VALUE)
        CloseHandle(g_trace);
    // Cleared before the early return, so a closed handle is never left for later trace calls.
    g_trace = INVALID_HANDLE_VALUE;
    const CString folder = GetTempFolder(false);
    if (folder.IsEmpty())
        return;
    const CString path = OpenWithTracePath(extension);
    // A trace of an earlier list is replaced (a link standing there is removed, never
    // followed); whatever else stands there is left alone.
    DeleteFileW(path);
    // A failed creation yields the same value that marks a closed trace, so tracing then stays
    // silent.
    g_trace = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, snap::OwnerOnlyAccess(), CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

void CloseOpenWithTrace()
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    if (g_trace != INVALID_HANDLE_VALUE)
        CloseHandle(g_trace);
    g_trace = INVALID_HANDLE_VALUE;
}

// The format may consume at most one string, since a single argument is passed on; a null argument
// prints as empty text.
void OpenWithTrace(const wchar_t* format, const wchar_t* argument)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    if (g_trace == INVALID_HANDLE_VALUE || !format)
        return;
    CString line;
    line.Format(format, argument ? argument : L"");
    const std::string text = snap::Utf8FromWide(line.str()) + "\n";
    WriteFile(g_trace, text.data(), static_cast<DWORD>(text.size()), nullptr, nullptr);
}
} // namespace snap

namespace
{
const CString kApplications(L"Applications\\");

bool IsApplicationsKey(const CString& key)
{
    const std::wstring_view name = key.str(), prefix = kApplications.str();
    // The name has to be longer than the prefix, so "Applications\" alone does not count and an
    // accepted key leaves a non-empty name.
    return name.size() > prefix.size() && snap::CompareNoCase(name.substr(0, prefix.size()), prefix) == 0;
}
} // namespace

CString GetProgramIdentity(const CString& key, const CString& command)
{
    bool registered = false;
    // The registry is asked only where the answer matters: an Applications key already names its
    // program, and an empty key cannot be registered.
    if (!IsApplicationsKey(key) && !key.IsEmpty())
    {
        registered = static_cast<bool>(ClassKey(kApplications + key));
    }
    return GetProgramIdentity(key, command, registered);
}

CString GetProgramIdentity(const CString& key, const CString& command, bool registered)
{
    // Applications\x.exe gives x.exe, and a registered key stands for itself. Any other key is
    // ignored in favour of the program name in the command, so different classes started by the
    // same program name share one identity.
    if (IsApplicationsKey(key))
        return key.Mid(kApplications.GetLength());
    if (registered && !key.IsEmpty())
        return key;
    CString name = GetExeNameFromCommand(command);
    name.TrimRight(L" \"");
    return name;
}
