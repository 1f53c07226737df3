/*
 * Builds file lists from names, wildcard patterns and quoted name lists by searching the disk.
 * Both list builders share one search helper, which appends to the caller's list and reports
 * whether it added anything. CollectFiles runs the quoted-text splitter with a step whose result
 * decides whether the splitting goes on.
 */
#include "capture/CommandLineFiles.h"

#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

namespace
{
// Every match of pattern that passes keep, as folder/name.
bool AppendMatches(const std::wstring& pattern, const std::wstring& folder, DWORD skipAttributes,
                   std::vector<FileListEntry>& files)
{
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool added = false;
    do
    {
        if (data.dwFileAttributes & skipAttributes)
            continue;
        // The search yields bare names, so the folder is joined on again here.
        files.emplace_back(CString(snap::JoinPath(folder, data.cFileName)));
        added = true;
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return added;
}

std::wstring Absolute(const std::wstring& path)
{
    if (!path.empty() && path[0] == L'/')
        return path;
    return snap::JoinPath(snap::GetCurrentFolder(), path);
}
} // namespace

void SplitQuotedPieces(const wchar_t* text, const std::function<BOOL(const CString& piece)>& step)
{
    CString rest(text ? text : L"");
    for (;;)
    {
        rest.Trim(L' ');
        if (rest.IsEmpty())
            return;
        CString piece;
        // Searching from 1 passes over an opening quote. For "a b" c "d" the cuts are "a b", then
        // c with the quote that opens d, then d with its closing quote.
        const int close = rest.Find(L'"', 1);
        if (rest[0] == L'"' && close < 0)
            return; // an unclosed quote: the rest is ignored
        if (close < 0)
        {
            piece = rest;
            rest.Empty();
        }
        else
        {
            piece = rest.Left(close + 1);
            rest = rest.Mid(close + 1);
        }
        // Quotes go before blanks: a piece cut as c, blank, quote would otherwise keep its blank.
        piece.Trim(L'"');
        piece.Trim(L' ');
        if (!piece.IsEmpty() && !step(piece))
            return;
    }
}

BOOL ExpandCommandLineFiles(const wchar_t* name, std::vector<FileListEntry>& files)
{
    if (!name || !*name)
        return FALSE;
    const std::wstring folder = Absolute(snap::PathFolder(name));
    return AppendMatches(name, folder,
                         FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, files)
               ? TRUE
               : FALSE;
}

BOOL CollectFiles(const wchar_t* folder, const wchar_t* names, const wchar_t* pattern,
                  std::vector<FileListEntry>& files)
{
    if (!folder)
        return FALSE;
    if (snap::IsDirectory(folder))
    {
        BOOL result = FALSE;
        SplitQuotedPieces(names,
                          [&](const CString& piece)
                          {
                              const std::wstring combined = snap::JoinPath(folder, piece.str());
                              bool added = false;
                              // Only sub-folders are skipped in this search, so hidden files are
                              // listed, unlike in ExpandCommandLineFiles.
                              if (snap::IsDirectory(combined))
                                  added = AppendMatches(snap::JoinPath(combined, pattern ? pattern : L"*"),
                                                        combined, FILE_ATTRIBUTE_DIRECTORY, files);
                              else if (snap::PathExists(combined))
                              {
                                  files.emplace_back(CString(combined));
                                  added = true;
                              }
                              // Each piece overwrites the result, and FALSE also ends the
                              // splitting; files still keeps what earlier pieces added.
                              result = added ? TRUE : FALSE;
                              return result;
                          });
        return result;
    }
    if (snap::PathExists(folder))
    {
        files.emplace_back(CString(folder));
        return TRUE;
    }
    return FALSE;
}

ULONGLONG GetFileLastWriteTime(const wchar_t* path)
{
    FILETIME ft;
    // A null path gives 0 without reaching the helper.
    return path && snap::GetFileLastWriteTime(path, &ft) ? snap::FileTimeToU64(ft) : 0;
}
