// Path helpers. Paths are wide texts with "/" separators; the file system sees their
// UTF-8 form (NativePath). Registry key paths are not paths and keep "\".
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <string_view>

namespace snap
{
// a + "/" + b with exactly one separator between them; b absolute (starting with "/")
// is still appended below a, so a joined name never leaves a by its form alone.
std::wstring JoinPath(std::wstring_view a, std::wstring_view b);
// Text after the last "/".
std::wstring PathFileName(std::wstring_view path);
// Extension of the file name with its dot (".png"), or empty; a leading dot of a hidden
// file name (".profile") is not an extension.
std::wstring PathExtension(std::wstring_view path);
std::wstring PathWithoutExtension(std::wstring_view path);
// The folder part without the trailing "/" ("/" for a file in the root, empty for a bare name).
std::wstring PathFolder(std::wstring_view path);
std::wstring PathWithTrailingSlash(std::wstring_view path);
// Whether name is one plain file name: not empty, not "." or "..", no "/" and no NUL.
bool IsPlainFileName(std::wstring_view name);

// The bytes as one file name: letters, digits, ".", "-" and "_" stay as they are, every
// other byte becomes "%" and two upper-case hex digits, so two texts never give one name and
// no "/" is left. The caller adds a prefix, so that "." and ".." never stand alone.
std::string EscapedFileName(std::string_view bytes);

std::string NativePath(std::wstring_view path);
std::wstring PathFromNative(std::string_view path);

// Creates the folder and its missing parents with the given mode (less the umask); true
// when the folder exists afterwards. errno tells why not.
bool MakeFolders(std::wstring_view path, unsigned mode);

bool PathExists(std::wstring_view path);
bool IsDirectory(std::wstring_view path);
bool IsRegularFile(std::wstring_view path);
// A regular file that this user may run (a program or a script).
bool IsExecutableFile(std::wstring_view path);
} // namespace snap

// The shell's path functions in their Windows shape, for callers written against them.
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
// Looks for the file name in path (a buffer of MAX_PATH characters) in the folders of
// otherDirs (null-terminated list, may be null), then along PATH; TRUE with the full path in
// the buffer when an executable regular file is found. A name holding "/" is not searched.
BOOL PathFindOnPathW(LPWSTR path, LPCWSTR* otherDirs);
// Removes the double quotes at both ends when the text starts and ends with one (in place).
void PathUnquoteSpacesW(LPWSTR path);
// The absolute path with "." and ".." parts resolved and doubled "/" made one, from the text
// alone (the file need not exist; ".." at the root stays at the root), into out (MAX_PATH
// characters). FALSE, with out empty, for a path that is not absolute or would not fit.
BOOL PathCanonicalizeW(LPWSTR out, LPCWSTR path);
// The path that leads from one absolute path to another (out: MAX_PATH characters): "./"
// and the rest when to lies below from, else one "../" per level up. fromAttributes and
// toAttributes say whether each is a folder (FILE_ATTRIBUTE_DIRECTORY, 0x10) or a file, whose
// own name then does not count as a level. Both are canonicalised first. FALSE, with out
// empty, when either is not absolute or the result would not fit.
BOOL PathRelativePathToW(LPWSTR out, LPCWSTR from, DWORD fromAttributes, LPCWSTR to, DWORD toAttributes);
// The size as the shell shows it: "<n> bytes" below 1 KB, else three significant digits of
// KB, MB, GB, TB, PB or EB (1024 each), cut rather than rounded ("1.99 GB", "12.5 KB",
// "512 MB"), with "." as the decimal point. Copied into buffer (size characters with the
// zero, cut to fit); buffer, or nullptr for a buffer of no room.
LPWSTR StrFormatByteSizeW(LONGLONG size, LPWSTR buffer, UINT bufferSize);

// The narrow forms (UTF-8) on a buffer of MAX_PATH bytes, with "/" as the separator.
// PathRemoveFileSpecA cuts the last component and the separator before it ("/a/b" -> "/a",
// "/a" -> "/"); TRUE when something was removed. PathAddBackslashA adds the separator when the
// path does not end in one and returns the terminator's position; nullptr when it would not
// fit into MAX_PATH bytes.
BOOL PathRemoveFileSpecA(LPSTR path);
LPSTR PathAddBackslashA(LPSTR path);
