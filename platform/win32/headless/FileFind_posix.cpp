/*
 * Searches folders by wildcard and answers for file attributes and the current folder.
 * FindFirstFileW allocates a Search whose pointer is the handle; the caller owns it until
 * FindClose frees it. With a wildcard the search keeps an open directory stream, and the first and
 * later calls alike pull the next match from it; without one, the single entry is filled in
 * directly and no stream exists. Names are matched first, and those that match are then looked up
 * with stat for their data.
 */
#include "platform/win32/headless/FileFind.h"

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Has no destructor, so whoever drops a Search must close dir first; dir stays null for a single
// name.
struct Search
{
    std::wstring folder;
    std::wstring pattern;
    DIR* dir = nullptr;
    bool single = false; // a pattern without wildcards names one entry, already returned
};

DWORD AttributesOf(const std::wstring& name, const struct stat& st)
{
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!S_ISREG(st.st_mode))
        a |= FILE_ATTRIBUTE_SYSTEM;
    if (!name.empty() && name[0] == L'.')
        a |= FILE_ATTRIBUTE_HIDDEN;
    // Looks at the owner's bit alone, not at whether this process may write. A folder ".cache"
    // with mode 0500 gets 0x10 | 0x02 | 0x01 = 0x13.
    if (!(st.st_mode & S_IWUSR))
        a |= FILE_ATTRIBUTE_READONLY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// The creation time: the birth time where the file system keeps one, else the last write;
// never later than the last write, so a file whose times were kept when it was copied or
// restored counts as made when its content was.
uint64_t CreationTimeOf(const std::string& path, const struct stat& st)
{
    const uint64_t written = snap::FileTimeFromTimespec(st.st_mtim);
    struct statx sx;
    // The mask tells whether the file system really supplied a birth time; the call can succeed
    // without one.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    {
        const timespec born{static_cast<time_t>(sx.stx_btime.tv_sec),
                            static_cast<long>(sx.stx_btime.tv_nsec)};
        return std::min(written, snap::FileTimeFromTimespec(born));
    }
    return written;
}

bool Fill(const std::wstring& folder, const std::wstring& name, WIN32_FIND_DATAW* data)
{
    // cFileName holds MAX_PATH characters with the terminator, so a name of MAX_PATH or more does
    // not fit. On failure data is left as it was.
    if (name.size() >= MAX_PATH)
        return false;
    const std::string path = snap::NativePath(snap::JoinPath(folder, name));
    struct stat st;
    // stat follows links, so a dangling link fails here and is left out of listings.
    if (stat(path.c_str(), &st) != 0)
        return false;
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = AttributesOf(name, st);
    data->ftCreationTime = snap::FileTimeFromU64(CreationTimeOf(path, st));
    data->ftLastAccessTime = snap::FileTimeFromU64(snap::FileTimeFromTimespec(st.st_atim));
    data->ftLastWriteTime = snap::FileTimeFromU64(snap::FileTimeFromTimespec(st.st_mtim));
    // The size is split into two 32-bit halves: 5 GiB is 0x140000000, which gives high 1 and low
    // 0x40000000.
    const auto size = static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
    std::wmemcpy(data->cFileName, name.c_str(), name.size() + 1);
    return true;
}

bool Next(Search& s, WIN32_FIND_DATAW* data)
{
    if (!s.dir)
        return false;
    while (const dirent* e = readdir(s.dir))
    {
        const std::wstring name = snap::PathFromNative(e->d_name);
        if (name == L"." || name == L"..")
            continue;
        // A name that matches but cannot be filled in, such as a file deleted since it was listed,
        // is passed over rather than ending the search.
        if (snap::MatchesWildcard(name, s.pattern) && Fill(s.folder, name, data))
            return true;
    }
    return false;
}

bool MatchFrom(std::wstring_view name, size_t n, std::wstring_view pat, size_t p)
{
    // Iterative with one backtrack point per "*": linear enough for file names.
    size_t starP = std::wstring_view::npos, starN = 0;
    while (n < name.size())
    {
        if (p < pat.size() && (pat[p] == L'?' || snap::ToLowerChar(pat[p]) == snap::ToLowerChar(name[n])))
        {
            ++n, ++p;
            continue;
        }
        if (p < pat.size() && pat[p] == L'*')
        {
            starP = p++;
            starN = n;
            continue;
        }
        // Lets the last "*" take one more character and tries again from behind it. With "a*b" on
        // "abcb", the "b" at 1 uses up the pattern too early; starN goes to 2, where "c" fails,
        // then to 3, where "b" ends both.
        if (starP != std::wstring_view::npos)
        {
            p = starP + 1;
            n = ++starN;
            continue;
        }
        return false;
    }
    // The name is used up: stars left over match an empty run, anything else left means no match.
    while (p < pat.size() && pat[p] == L'*')
        ++p;
    return p == pat.size();
}
} // namespace

namespace snap
{
// "report.*" is tried first as "report", which matches the bare name, then in full, which matches
// "report.txt".
bool MatchesWildcard(std::wstring_view name, std::wstring_view pattern)
{
    // "*.*" stands for every name, and a final ".*" also matches a name without a dot.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
        MatchFrom(name, 0, pattern.substr(0, pattern.size() - 2), 0))
        return true;
    return MatchFrom(name, 0, pattern, 0);
}

std::wstring GetCurrentFolder()
{
    std::vector<char> buf(PATH_MAX);
    if (!getcwd(buf.data(), buf.size()))
        return std::wstring();
    return PathFromNative(buf.data());
}
} // namespace snap

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data)
{
    if (!pattern || !data || !*pattern)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::wstring full(pattern);
    std::wstring folder = snap::PathFolder(full);
    if (folder.empty())
        folder = L".";
    auto search = std::make_unique<Search>();
    search->folder = folder;
    search->pattern = snap::PathFileName(full);
    if (search->pattern.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (search->pattern.find_first_of(L"*?") == std::wstring::npos)
    {
        // One name: no listing, and the name matches exactly as the file system has it.
        if (!Fill(folder, search->pattern, data))
        {
            SetLastError(snap::IsDirectory(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        search->single = true;
        return search.release();
    }
    search->dir = opendir(snap::NativePath(folder).c_str());
    if (!search->dir)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!Next(*search, data))
    {
        closedir(search->dir);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Ownership passes to the handle here; on the failure returns above, the unique_ptr frees the
    // Search.
    return search.release();
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* data)
{
    auto* search = static_cast<Search*>(handle);
    if (!search || handle == INVALID_HANDLE_VALUE || !data)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A single name was already handed out by FindFirstFileW, so the first call here ends that
    // search. The handle still has to go to FindClose.
    if (search->single || !Next(*search, data))
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    auto* search = static_cast<Search*>(handle);
    if (!search || handle == INVALID_HANDLE_VALUE)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (search->dir)
        closedir(search->dir);
    delete search;
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    struct stat st;
    if (!path || stat(snap::NativePath(path).c_str(), &st) != 0)
    {
        SetLastError(path ? snap::Win32ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(snap::PathFileName(path), st);
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer)
{
    const std::wstring dir = snap::GetCurrentFolder();
    if (dir.empty())
        return 0;
    // With "/home", a length of 5 returns 6, the size needed; a length of 6 copies and returns 5.
    if (!buffer || bufferLength <= dir.size())
        return static_cast<DWORD>(dir.size() + 1);
    std::wmemcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<DWORD>(dir.size());
}
