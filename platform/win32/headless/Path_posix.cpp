/*
 * Joins, splits and resolves wide paths separated by "/", asks the file system about them, and
 * offers Win32-named calls on top. The text helpers work on the characters alone, while the
 * queries turn the path into UTF-8 with NativePath and hand it to stat, access or mkdir. The
 * Win32-named calls that can lengthen a path stop at MAX_PATH, so their buffers must have that
 * size. PathCanonicalizeW and PathRelativePathToW share CanonicalParts for reading and CopyOut for
 * writing.
 */
#include "platform/win32/headless/Path.h"

#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace snap
{
// Exactly one "/" ends up between the two: "/usr//" and "/bin" give "/usr/bin". An empty a adds
// none, so "" and "/x" give "x", and an empty b returns a without its trailing slashes.
std::wstring JoinPath(std::wstring_view a, std::wstring_view b)
{
    std::wstring out(a);
    while (out.size() > 1 && out.back() == L'/')
        out.pop_back();
    size_t skip = 0;
    while (skip < b.size() && b[skip] == L'/')
        ++skip;
    b.remove_prefix(skip);
    if (b.empty())
        return out;
    if (!out.empty() && out.back() != L'/')
        out += L'/';
    out += b;
    return out;
}

std::wstring PathFileName(std::wstring_view path)
{
    const size_t slash = path.rfind(L'/');
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring PathExtension(std::wstring_view path)
{
    const std::wstring name = PathFileName(path);
    const size_t dot = name.rfind(L'.');
    // A dot in front marks a hidden name, not an extension: ".profile" has none, while "b.tar.gz"
    // gives ".gz".
    if (dot == std::wstring::npos || dot == 0)
        return std::wstring();
    return name.substr(dot);
}

std::wstring PathWithoutExtension(std::wstring_view path)
{
    // The extension is the end of the path, so its length tells how much to cut: "/a/b.tar.gz" has
    // 11 characters, loses 3 and becomes "/a/b.tar".
    const size_t ext = PathExtension(path).size();
    return std::wstring(path.substr(0, path.size() - ext));
}

std::wstring PathFolder(std::wstring_view path)
{
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring_view::npos)
        return std::wstring();
    // Cutting at position 0 would give an empty text, which stands for a path without a folder.
    if (slash == 0)
        return L"/";
    return std::wstring(path.substr(0, slash));
}

std::wstring PathWithTrailingSlash(std::wstring_view path)
{
    std::wstring out(path);
    if (out.empty() || out.back() != L'/')
        out += L'/';
    return out;
}

bool IsPlainFileName(std::wstring_view name)
{
    return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring_view::npos &&
           name.find(L'\0') == std::wstring_view::npos;
}

std::string EscapedFileName(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned bytes keep c >> 4 within 0 to 15 for UTF-8 bytes above 0x7F: 0xC3 becomes "%C3".
    // "%" is escaped as well, so different inputs never give the same name.
    for (unsigned char c : bytes)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '-' || c == '_')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string NativePath(std::wstring_view path)
{
    return Utf8FromWide(path);
}

std::wstring PathFromNative(std::string_view path)
{
    return WideFromUtf8(path);
}

namespace
{
// Tries the folder itself first and goes up only when mkdir reports a missing parent (ENOENT): for
// "/a/b/c" with only "/a" there, "/a/b" is made and then "/a/b/c". EEXIST counts as success, so
// another process making the same folder meanwhile does not make this fail.
bool MakeNativeFolders(const std::string& path, mode_t mode)
{
    if (mkdir(path.c_str(), mode) == 0 || errno == EEXIST)
        return true;
    if (errno != ENOENT)
        return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return false;
    return MakeNativeFolders(path.substr(0, slash), mode) &&
           (mkdir(path.c_str(), mode) == 0 || errno == EEXIST);
}
} // namespace

bool MakeFolders(std::wstring_view path, unsigned mode)
{
    return !path.empty() && MakeNativeFolders(NativePath(path), static_cast<mode_t>(mode));
}

bool PathExists(std::wstring_view path)
{
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0;
}

bool IsDirectory(std::wstring_view path)
{
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(std::wstring_view path)
{
    struct stat st;
    return !path.empty() && stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExecutableFile(std::wstring_view path)
{
    // On a folder the execute bit means it may be entered, so the file type is tested first.
    return IsRegularFile(path) && access(NativePath(path).c_str(), X_OK) == 0;
}
} // namespace snap

BOOL PathFileExistsW(LPCWSTR path)
{
    return path && snap::PathExists(path) ? TRUE : FALSE;
}

BOOL PathIsDirectoryW(LPCWSTR path)
{
    return path && snap::IsDirectory(path) ? TRUE : FALSE;
}

// Changes path only on success. The folders of otherDirs, a list ended by a null pointer, are
// tried before those of PATH, and the first executable regular file wins.
BOOL PathFindOnPathW(LPWSTR path, LPCWSTR* otherDirs)
{
    if (!path || !path[0] || std::wcschr(path, L'/'))
        return FALSE;
    const std::wstring name(path);
    std::vector<std::wstring> dirs;
    for (LPCWSTR* d = otherDirs; d && *d; ++d)
        dirs.emplace_back(*d);
    const char* env = std::getenv("PATH");
    const std::wstring list = snap::PathFromNative(env ? env : "/usr/local/bin:/usr/bin:/bin");
    // The last entry sets start one past the end, which stops the loop: "/bin:/x" has 7 characters
    // and start goes 0, 5, 8. Empty entries are skipped.
    for (size_t start = 0; start <= list.size();)
    {
        size_t colon = list.find(L':', start);
        if (colon == std::wstring::npos)
            colon = list.size();
        if (colon > start)
            dirs.push_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    for (const auto& dir : dirs)
    {
        const std::wstring full = snap::JoinPath(dir, name);
        const std::string native = snap::NativePath(full);
        // A candidate needs room for its ending NUL; one that is too long is passed over and the
        // search goes on.
        if (full.size() < MAX_PATH && snap::IsRegularFile(full) && ::access(native.c_str(), X_OK) == 0)
        {
            std::wcscpy(path, full.c_str());
            return TRUE;
        }
    }
    return FALSE;
}

void PathUnquoteSpacesW(LPWSTR path)
{
    if (!path)
        return;
    const size_t length = std::wcslen(path);
    if (length >= 2 && path[0] == L'"' && path[length - 1] == L'"')
    {
        std::wmemmove(path, path + 1, length - 2);
        path[length - 2] = L'\0';
    }
}

LPWSTR StrFormatByteSizeW(LONGLONG size, LPWSTR buffer, UINT bufferSize)
{
    if (!buffer || bufferSize == 0)
        return nullptr;
    std::wstring text;
    if (size < 1024)
        text = std::to_wstring(size) + L" bytes";
    else
    {
        static const wchar_t* const units[] = {L"KB", L"MB", L"GB", L"TB", L"PB", L"EB"};
        // Hundredths of the unit, in integers so that nothing rounds up.
        unsigned long long value = static_cast<unsigned long long>(size);
        size_t unit = 0;
        // value stays in 1024ths of the shown unit, so it ends below 1024 * 1024 and the
        // multiplication by 100 cannot overflow.
        while (unit + 1 < std::size(units) && value >= 1024ULL * 1024)
        {
            value /= 1024;
            ++unit;
        }
        // Extra digits are cut off, not rounded: 1536 gives 150 hundredths and "1.50 KB", 12600
        // gives 1230 and "12.3 KB", 1048575 gives 102399 and "1023 KB".
        const unsigned long long hundredths = value * 100 / 1024;
        const unsigned long long whole = hundredths / 100;
        wchar_t digits[32];
        if (whole < 10)
            std::swprintf(digits, 32, L"%llu.%02llu", whole, hundredths % 100);
        else if (whole < 100)
            std::swprintf(digits, 32, L"%llu.%llu", whole, (hundredths % 100) / 10);
        else
            std::swprintf(digits, 32, L"%llu", whole);
        text = std::wstring(digits) + L" " + units[unit];
    }
    const size_t copied = std::min<size_t>(text.size(), bufferSize - 1);
    std::wmemcpy(buffer, text.c_str(), copied);
    buffer[copied] = L'\0';
    return buffer;
}

BOOL PathRemoveFileSpecA(LPSTR path)
{
    if (!path || !*path)
        return FALSE;
    const size_t length = std::strlen(path);
    char* slash = std::strrchr(path, '/');
    if (!slash)
    {
        path[0] = '\0';
        return TRUE;
    }
    if (slash == path)
    {
        // The root keeps its separator.
        const bool changed = length > 1;
        path[1] = '\0';
        return changed ? TRUE : FALSE;
    }
    *slash = '\0';
    return TRUE;
}

// Returns the place of the ending NUL, where the caller can append the next part; null when the
// buffer has no room.
LPSTR PathAddBackslashA(LPSTR path)
{
    if (!path)
        return nullptr;
    const size_t length = std::strlen(path);
    if (length > 0 && path[length - 1] == '/')
        return path + length;
    if (length + 2 > MAX_PATH)
        return nullptr;
    path[length] = '/';
    path[length + 1] = '\0';
    return path + length + 1;
}

namespace
{
// The parts of an absolute path with "." and ".." resolved; false when not absolute.
bool CanonicalParts(std::wstring_view path, std::vector<std::wstring>& parts)
{
    parts.clear();
    if (path.empty() || path.front() != L'/')
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find(L'/', start);
        if (end == std::wstring_view::npos)
            end = path.size();
        const std::wstring_view part = path.substr(start, end - start);
        if (part == L"..")
        {
            // ".." at the root stays at the root, so "/../a" gives the same parts as "/a".
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != L".")
            parts.emplace_back(part);
        start = end + 1;
    }
    return true;
}

BOOL CopyOut(LPWSTR out, const std::wstring& text)
{
    if (text.size() >= MAX_PATH)
    {
        out[0] = L'\0';
        return FALSE;
    }
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = L'\0';
    return TRUE;
}
} // namespace

BOOL PathCanonicalizeW(LPWSTR out, LPCWSTR path)
{
    if (!out)
        return FALSE;
    std::vector<std::wstring> parts;
    if (!path || !CanonicalParts(path, parts))
    {
        out[0] = L'\0';
        return FALSE;
    }
    std::wstring text;
    for (const std::wstring& part : parts)
        text += L"/" + part;
    // A folder given with its trailing "/" keeps it.
    const std::wstring_view given(path);
    if (text.empty() || (given.back() == L'/' && !parts.empty()))
        text += L"/";
    return CopyOut(out, text);
}

BOOL PathRelativePathToW(LPWSTR out, LPCWSTR from, DWORD fromAttributes, LPCWSTR to, DWORD)
{
    if (!out)
        return FALSE;
    std::vector<std::wstring> fromParts, toParts;
    if (!from || !to || !CanonicalParts(from, fromParts) || !CanonicalParts(to, toParts))
    {
        out[0] = L'\0';
        return FALSE;
    }
    constexpr DWORD kDirectory = 0x10;
    // A file's own name is not a level to climb from. From the file "/a/b/c.txt" to "/a/d/e.txt"
    // the parts a, b and a, d, e.txt share one, giving "../d/e.txt".
    if (!(fromAttributes & kDirectory) && !fromParts.empty())
        fromParts.pop_back();
    size_t common = 0;
    while (common < fromParts.size() && common < toParts.size() && fromParts[common] == toParts[common])
        ++common;
    std::wstring text;
    // The target lies in the start folder or is that folder: from folder "/a" to "/a/b" gives
    // "./b".
    if (common == fromParts.size())
        text = L".";
    else
        for (size_t level = common; level < fromParts.size(); ++level)
            text += level == common ? L".." : L"/..";
    for (size_t i = common; i < toParts.size(); ++i)
        text += L"/" + toParts[i];
    return CopyOut(out, text);
}
