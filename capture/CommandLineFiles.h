// Turning file names into lists of files: the values of the command-line switch "i" (main
// program and previewer), one name or pattern each, and the contents of named sub-folders
// (add-in menu, image editors), texts of several names. Such a text is split at double
// quotes: a quoted name is one piece, blanks included; unquoted text up to the next quote is
// one piece, blanks included; an unclosed quote drops the rest of the text. Paths are
// absolute or relative to the current folder.
#pragma once

#include "capture/FileListEntry.h"

#include <functional>
#include <vector>

// Hands each piece of the text to step, in order, until step returns FALSE.
void SplitQuotedPieces(const wchar_t* text, const std::function<BOOL(const CString& piece)>& step);

// Appends the visible files (not folders, not hidden, not devices) that name, one argument
// of the command line as it was given (blanks and quotes are part of it), names or matches
// as a wildcard pattern ("*", "?"), with absolute paths. FALSE when it added none.
BOOL ExpandCommandLineFiles(const wchar_t* name, std::vector<FileListEntry>& files);

// When folder is a folder: for each piece of names, folder/piece: a folder adds its entries
// that match pattern and are not folders; a file adds itself; a piece adding nothing stops
// the rest. When folder is a file, adds that file. FALSE when nothing was added by the
// last piece, or folder does not exist.
BOOL CollectFiles(const wchar_t* folder, const wchar_t* names, const wchar_t* pattern,
                  std::vector<FileListEntry>& files);

// The last-write time as a 64-bit FILETIME number; 0 when the file cannot be examined.
ULONGLONG GetFileLastWriteTime(const wchar_t* path);
