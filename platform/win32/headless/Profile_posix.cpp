/*
 * Looks up and changes values in INI files. A call reads the whole file into bytes, and DecodeText
 * makes wide text of them. Reading then searches the text with FindValue; writing builds a new
 * text with SetValue, encodes it with the mark the file had and hands it to ReplaceFileContent.
 * FindValue and SetValue work on text alone, without files. They parse separately, so a change in
 * how sections, keys or comments are recognised has to be made in both.
 */
#include "platform/win32/headless/Profile.h"

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <cerrno>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace snap::profile
{
namespace
{
constexpr size_t kMaxFileSize = 1 << 20;

// "\r" counts as blank, so lines ending in CRLF lose it in Trim; "\n" is left out because lines
// are split at it.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f';
}

std::wstring_view Trim(std::wstring_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}
} // namespace

std::wstring DecodeText(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return WideFromUtf16LeBytes(bytes.data() + 2, bytes.size() - 2);
    std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A mark left in place would come before the "[" of the first line and hide that section.
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3);
    return WideFromUtf8(utf8);
}

// Goes over the lines once and changes value only on success. A key whose value is empty still
// counts as found.
bool FindValue(std::wstring_view text, std::wstring_view section, std::wstring_view key, std::wstring& value)
{
    const std::wstring_view wantSection = Trim(section);
    const std::wstring_view wantKey = Trim(key);
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring_view::npos)
            end = text.size();
        const std::wstring_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == L';')
            continue;
        if (line.front() == L'[')
        {
            if (inSection)
                return false; // only the first section of the name counts
            const size_t close = line.find(L']');
            // Without "]" the name runs to the end of the line. In "[ab]" close is 3, and 3 - 1
            // gives the two characters after "[".
            const std::wstring_view name =
                Trim(line.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
            inSection = CompareNoCase(name, wantSection) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const size_t eq = line.find(L'=');
        // The first "=" splits the line, so "a=b=c" has the key a and the value "b=c".
        if (eq == std::wstring_view::npos || CompareNoCase(Trim(line.substr(0, eq)), wantKey) != 0)
            continue;
        std::wstring_view v = Trim(line.substr(eq + 1));
        // Blanks inside the quotes are kept, as trimming came first. The size test keeps a lone
        // quote from counting as a pair.
        if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        value.assign(v);
        return true;
    }
    return false;
}

// Splits the text into lines, finds the section as the range from heading up to but not including
// end, edits that range and joins the lines again. Line endings become CRLF even when nothing else
// changes.
std::wstring SetValue(std::wstring_view text, std::wstring_view section, const wchar_t* key,
                      const wchar_t* value)
{
    std::vector<std::wstring> lines;
    for (size_t pos = 0; pos < text.size();)
    {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring_view::npos)
            end = text.size();
        std::wstring line(text.substr(pos, end - pos));
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    const std::wstring_view wantSection = Trim(section);
    const auto isSection = [](std::wstring_view line) { return !line.empty() && line.front() == L'['; };
    const auto sectionName = [](std::wstring_view line)
    {
        const size_t close = line.find(L']');
        return Trim(line.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
    };
    // The first section of the name: its heading line and the line after its last line.
    size_t heading = lines.size(), end = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::wstring_view line = Trim(lines[i]);
        // heading == lines.size() means not found yet. Once it is found, the next heading ends the
        // section; without one, end stays at the end of the text.
        if (heading == lines.size())
        {
            if (isSection(line) && CompareNoCase(sectionName(line), wantSection) == 0)
                heading = i;
        }
        else if (isSection(line))
        {
            end = i;
            break;
        }
    }
    if (!key)
    {
        // Everything up to the next heading goes, comments and blank lines included.
        if (heading != lines.size())
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(heading),
                        lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
    else if (heading == lines.size())
    {
        if (value)
        {
            lines.push_back(L"[" + std::wstring(wantSection) + L"]");
            lines.push_back(std::wstring(Trim(key)) + L"=" + value);
        }
    }
    else
    {
        size_t found = end;
        for (size_t i = heading + 1; i < end; ++i)
        {
            const std::wstring_view line = Trim(lines[i]);
            const size_t eq = line.find(L'=');
            if (!line.empty() && line.front() != L';' && eq != std::wstring_view::npos &&
                CompareNoCase(Trim(line.substr(0, eq)), Trim(key)) == 0)
            {
                found = i;
                break;
            }
        }
        if (found != end)
        {
            // The whole line is written anew, so the key takes the spelling given by the caller
            // and blanks around "=" are lost.
            if (value)
                lines[found] = std::wstring(Trim(key)) + L"=" + value;
            else
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(found));
        }
        else if (value)
        {
            // After the section's last line that is not blank, so the blank line before the
            // next section stays where it was.
            size_t at = end;
            // For "[a]", "x=1", "", "[b]" heading is 0 and end 3; the blank line moves at to 2,
            // right after "x=1". The lower limit keeps the new line below the heading.
            while (at > heading + 1 && Trim(lines[at - 1]).empty())
                --at;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                         std::wstring(Trim(key)) + L"=" + value);
        }
    }
    std::wstring out;
    for (const auto& line : lines)
        out += line + L"\r\n";
    return out;
}
} // namespace snap::profile

namespace
{
// The file's bytes; ERROR_SUCCESS, or why it could not be read.
DWORD ReadProfileFile(const std::wstring& path, std::vector<uint8_t>& bytes)
{
    const int fd = open(snap::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return snap::Win32ErrorFromErrno(errno);
    struct stat st;
    // A folder or device is treated like a missing file.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return ERROR_FILE_NOT_FOUND;
    }
    if (static_cast<uint64_t>(st.st_size) > snap::profile::kMaxFileSize)
    {
        close(fd);
        return ERROR_INVALID_DATA;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size())
    {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    close(fd);
    return ERROR_SUCCESS;
}
} // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName)
{
    if (!buffer || size == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Set before the checks below, so the caller has an ended string even when they fail.
    buffer[0] = L'\0';
    if (!section || !key)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    std::wstring value;
    DWORD error = ERROR_FILE_NOT_FOUND;
    std::vector<uint8_t> bytes;
    if (fileName && *fileName)
        error = ReadProfileFile(fileName, bytes);
    if (error == ERROR_SUCCESS)
        error = snap::profile::FindValue(snap::profile::DecodeText(bytes), section, key, value)
                    ? ERROR_SUCCESS
                    : ERROR_FILE_NOT_FOUND;
    if (error != ERROR_SUCCESS)
    {
        value = defaultValue ? defaultValue : L"";
        while (!value.empty() && value.back() == L' ')
            value.pop_back();
    }
    // A value of 5 characters in a buffer of 4 is cut to 3, which is also the result, and the NUL
    // takes the last place.
    const size_t n = value.size() < size ? value.size() : size - 1;
    std::wmemcpy(buffer, value.data(), n);
    buffer[n] = L'\0';
    // A default comes back with a length too, so the last error is what tells it from a value that
    // was found.
    SetLastError(error);
    return static_cast<DWORD>(n);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section || !fileName || !*fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring path = snap::WideFromUtf8(fileName);
    std::vector<uint8_t> bytes;
    const DWORD error = ReadProfileFile(path, bytes);
    // A missing file counts as empty text and gets created. Any other error returns before
    // anything is written.
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
    {
        SetLastError(error);
        return FALSE;
    }
    // The marks are looked up in the bytes because DecodeText drops them.
    const bool wide = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool utf8Mark = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const std::wstring keyText = key ? snap::WideFromUtf8(key) : std::wstring();
    const std::wstring valueText = value ? snap::WideFromUtf8(value) : std::wstring();
    // Null key and null value are passed on as null, since to SetValue they mean removal and an
    // empty text does not.
    const std::wstring text =
        snap::profile::SetValue(snap::profile::DecodeText(bytes), snap::WideFromUtf8(section),
                                key ? keyText.c_str() : nullptr, value ? valueText.c_str() : nullptr);
    std::string out;
    if (wide)
    {
        const std::vector<uint8_t> utf16 = snap::Utf16LeBytesFromWide(text);
        out = "\xFF\xFE";
        out.append(reinterpret_cast<const char*>(utf16.data()), utf16.size());
    }
    else
        out = (utf8Mark ? "\xEF\xBB\xBF" : "") + snap::Utf8FromWide(text);
    return snap::ReplaceFileContent(path, out);
}
