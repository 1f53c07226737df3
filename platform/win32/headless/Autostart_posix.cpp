/*
 * Keeps named commands that run at log-in as desktop files, one per value, in the autostart
 * folder. Nothing is cached: each call works on the folder itself. Writing derives a file name
 * from the value's name and stores the name and command twice, once in the standard keys for the
 * desktop and once in two private keys. Listing and removing read back only the private keys, and
 * take a value's identity from the stored name, compared without case, rather than from the file
 * name. Files under the earlier naming scheme are honoured throughout, but give way to a value's
 * own file.
 */
#include "platform/win32/headless/detail/Autostart.h"

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace snap::autostart
{
namespace
{
// List skips files without this prefix, so desktop files that other programs put in the same
// folder are not reported.
constexpr const wchar_t* kPrefix = L"snapcrest-run-";
constexpr const char* kNameKey = "X-Snapcrest-RunValue";
constexpr const char* kCommandKey = "X-Snapcrest-RunCommand";

std::wstring Folder()
{
    return JoinPath(GetUserAppDataFolder(), L"autostart");
}

// The desktop file's string escapes.
std::wstring EscapeValue(const std::wstring& v)
{
    std::wstring out;
    for (wchar_t c : v)
    {
        switch (c)
        {
        case L'\\':
            out += L"\\\\";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'\r':
            out += L"\\r";
            break;
        default:
            out += c;
        }
    }
    // Readers of desktop files ignore blanks after the "=", so a leading space would be lost. Only
    // the first needs the escape, since any further ones then follow visible text.
    if (!out.empty() && out[0] == L' ')
        out = L"\\s" + out.substr(1);
    return out;
}

// Reads left to right and consumes both characters of an escape, so an escaped backslash followed
// by "n" stays a backslash and an "n". A lone backslash at the end is kept, and an unknown escape
// yields its second character.
std::wstring UnescapeValue(const std::wstring& v)
{
    std::wstring out;
    for (size_t i = 0; i < v.size(); ++i)
    {
        if (v[i] != L'\\' || i + 1 == v.size())
        {
            out += v[i];
            continue;
        }
        switch (v[++i])
        {
        case L's':
            out += L' ';
            break;
        case L'n':
            out += L'\n';
            break;
        case L't':
            out += L'\t';
            break;
        case L'r':
            out += L'\r';
            break;
        default:
            out += v[i];
        }
    }
    return out;
}

// Succeeds only when both private keys are present. On failure the entry may be partly filled, so
// callers use it only after true. If a key is repeated, the last one wins.
bool ReadEntry(const std::wstring& path, Entry& entry)
{
    std::ifstream in(NativePath(path));
    if (!in)
        return false;
    bool inSection = false, haveName = false, haveCommand = false;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line[0] == '[')
        {
            // Keys in other groups, such as desktop actions, do not count.
            inSection = line == "[Desktop Entry]";
            continue;
        }
        if (!inSection)
            continue;
        // Splits at the first "=", so a command like "app --mode=1" keeps its own.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::wstring value = UnescapeValue(WideFromUtf8(line.substr(eq + 1)));
        if (key == kNameKey)
            entry.name = value, haveName = true;
        else if (key == kCommandKey)
            entry.command = value, haveCommand = true;
    }
    return haveName && haveCommand;
}

// The file name that earlier versions gave a value, every character outside [a-z0-9._-]
// made "_"; such files are still read, and replaced or removed with their value.
std::wstring EarlierFileNameFor(const std::wstring& name)
{
    // Different names can meet in one file here: "My App" and "my_app" both give "my_app". A match
    // on the file name therefore proves nothing until the stored name is compared.
    std::wstring safe;
    for (wchar_t c : name)
    {
        c = ToLowerChar(c);
        const bool keep =
            (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'_';
        safe += keep ? c : L'_';
    }
    return kPrefix + safe + L".desktop";
}

// The earlier file of this value, when there is one that holds this very value.
bool FindEarlierFile(const std::wstring& name, std::wstring& path)
{
    const std::wstring file = EarlierFileNameFor(name);
    // For a name such as "app" both schemes give the same file. Without this test, Write would
    // delete the file it had just written.
    if (file == FileNameFor(name))
        return false;
    path = JoinPath(Folder(), file);
    Entry e;
    return ReadEntry(path, e) && CompareNoCase(e.name, name) == 0;
}
} // namespace

std::wstring FileNameFor(const std::wstring& name)
{
    // For example, "My App" becomes "my_20app" and "my_app" becomes "my_5fapp".
    static const wchar_t kHex[] = L"0123456789abcdef";
    std::wstring encoded;
    for (wchar_t c : name)
    {
        // Names compare without case, so their files must too.
        c = ToLowerChar(c);
        if ((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-')
        {
            encoded += c;
            continue;
        }
        // Every other character as "_" and its UTF-8 bytes in hex, "_" itself included, so
        // that two names never share a file.
        for (const unsigned char byte : Utf8FromWide(std::wstring(1, c)))
        {
            encoded += L'_';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return kPrefix + encoded + L".desktop";
}

// Applies only the quoting of the Exec key; the string escapes are added afterwards by Write. The
// argument a$b becomes "a\$b" in quotes here, and its backslash is doubled in the file.
std::wstring ExecFromCommandLine(const std::wstring& commandLine)
{
    std::wstring exec;
    for (const std::wstring& arg : SplitCommandLine(commandLine))
    {
        if (!exec.empty())
            exec += L' ';
        const bool needsQuotes =
            arg.empty() || arg.find_first_of(L" \t\n\"'\\><~|&;$*?#()`=") != std::wstring::npos;
        std::wstring quoted;
        for (wchar_t c : arg)
        {
            // A single "%" would start a field code in Exec, so it is doubled whether or not the
            // argument is quoted.
            if (c == L'%')
                quoted += L"%%";
            else if (needsQuotes && (c == L'"' || c == L'`' || c == L'$' || c == L'\\'))
                quoted += std::wstring(L"\\") + c;
            else
                quoted += c;
        }
        // An empty argument comes out as a pair of quotes, which keeps its position among the
        // arguments.
        exec += needsQuotes ? L"\"" + quoted + L"\"" : quoted;
    }
    return exec;
}

std::vector<Entry> List()
{
    std::vector<std::wstring> files;
    if (DIR* d = opendir(NativePath(Folder()).c_str()))
    {
        while (const dirent* e = readdir(d))
        {
            const std::wstring name = PathFromNative(e->d_name);
            if (name.rfind(kPrefix, 0) == 0 && name.size() > 8 && name.substr(name.size() - 8) == L".desktop")
                files.push_back(name);
        }
        closedir(d);
    }
    // The order in which a folder is read is unspecified; sorting makes the list repeatable.
    std::sort(files.begin(), files.end());
    std::vector<Entry> entries;
    // Runs parallel to entries, so both are extended together and share an index.
    std::vector<bool> inOwnFile;
    for (const auto& f : files)
    {
        Entry e;
        if (!ReadEntry(JoinPath(Folder(), f), e))
            continue;
        // One value, one entry: a file of the earlier naming that was left beside the
        // value's own file gives way to it.
        const bool own = f == FileNameFor(e.name);
        const auto same =
            std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& other) { return CompareNoCase(other.name, e.name) == 0; });
        if (same == entries.end())
        {
            entries.push_back(std::move(e));
            inOwnFile.push_back(own);
        }
        else if (own && !inOwnFile[static_cast<size_t>(same - entries.begin())])
        {
            *same = std::move(e);
            // The earlier file can sort first: for "a 0" it ends in "a_0", the own file in
            // "a_200". The own file then takes over the same slot.
            inOwnFile[static_cast<size_t>(same - entries.begin())] = true;
        }
    }
    return entries;
}

DWORD Write(const std::wstring& name, const std::wstring& command)
{
    const std::wstring folder = Folder();
    if (!MakeFolders(folder, 0755))
        return Win32ErrorFromErrno(errno);
    // TryExec names the program, so that a log-in skips the entry once the program has been
    // removed (an uninstall clears only the remover's own entry).
    const std::vector<std::wstring> argv = SplitCommandLine(command);
    // A command without a program name gets no TryExec line at all, rather than an empty one.
    const std::wstring tryExec = argv.empty() || argv.front().empty()
                                     ? std::wstring()
                                     : L"TryExec=" + EscapeValue(argv.front()) + L"\n";
    // Each value is escaped, so a line break inside a name or command cannot start a new key. Exec
    // is escaped on top of its own quoting.
    std::wstring text = L"[Desktop Entry]\nType=Application\nName=" + EscapeValue(name) + L"\n" + tryExec +
                        L"Exec=" + EscapeValue(ExecFromCommandLine(command)) +
                        L"\nX-GNOME-Autostart-enabled=true\n" + PathFromNative(kNameKey) + L"=" +
                        EscapeValue(name) + L"\n" + PathFromNative(kCommandKey) + L"=" +
                        EscapeValue(command) + L"\n";
    const std::string bytes = Utf8FromWide(text);
    if (!ReplaceFileContent(JoinPath(folder, FileNameFor(name)), bytes))
        return GetLastError();
    // A file left from before would list the value a second time; the new one holds.
    std::wstring earlier;
    // Done only after the new file is in place, so a failed write leaves the earlier entry
    // working. A failure to delete is not reported, as List hides the duplicate.
    if (FindEarlierFile(name, earlier))
        unlink(NativePath(earlier).c_str());
    return ERROR_SUCCESS;
}

DWORD Remove(const std::wstring& name)
{
    // Stays "not found" unless a file of this value is met. A success replaces only that initial
    // state, so if the own file cannot be deleted but the earlier one can, the error is still
    // returned.
    DWORD result = ERROR_FILE_NOT_FOUND;
    auto remove = [&](const std::wstring& path)
    {
        if (unlink(NativePath(path).c_str()) != 0)
            result = Win32ErrorFromErrno(errno);
        else if (result == ERROR_FILE_NOT_FOUND)
            result = ERROR_SUCCESS;
    };
    const std::wstring path = JoinPath(Folder(), FileNameFor(name));
    Entry e;
    // A file that has the right name but cannot be read, or that stores another value, is left
    // alone.
    if (ReadEntry(path, e) && CompareNoCase(e.name, name) == 0)
        remove(path);
    std::wstring earlier;
    if (FindEarlierFile(name, earlier))
        remove(earlier);
    return result;
}
} // namespace snap::autostart
