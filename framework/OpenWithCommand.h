// Open commands of registry classes and the command-line texts they hold. A command is one
// string in the Windows form: the program (quoted when it holds blanks) and its arguments,
// "%1" standing for the file. Every function takes and returns whole strings and never
// throws; a null argument counts as an empty text.
#pragma once

#include "platform/win32/headless/CString.h"

// Replaces each "%NAME%" whose NAME is set in the environment by its value, in one pass from
// left to right: a value is never searched again, so a value holding its own name cannot
// loop. An unset name stays as it is and the search goes on after its closing "%".
CString ExpandEnvironmentVariables(const CString& text);
// The index just past the program part of a command: past the closing quote of a quoted
// program (-1 when it is not closed), else at the first blank outside quotes, else the
// command's length; -1 for an empty command.
int FindProgramEnd(const CString& command);
// The text after the program part (with its leading blank), else the whole command.
CString GetArgsFromCommand(const CString& command);
// The program part of a command, cut before any "%1" or " /" and put through
// NormalizeQuotes.
CString GetExePathFromCommand(const CString& command);
// The file-name part of GetExePathFromCommand, without trailing blanks and quotes.
CString GetExeNameFromCommand(const CString& command);
// Trims blanks; a path with a blank and no quote is quoted, a path without blanks loses
// the quotes at its ends.
CString NormalizeQuotes(const CString& path);
// The arguments of a command with "%1" replaced by the file so that the file stays exactly
// one argument whatever blanks, quotes or other characters it holds: the arguments are
// split by the Windows rules, "%1" is replaced inside each, and they are joined again with
// the quoting that splitting undoes.
CString ReplaceFileInArguments(const CString& arguments, const CString& file);

// The program a registry key's command belongs to, by which the open-with lists tell
// programs apart: a program's own key ("Applications\\<name>") names it; a class that is
// also registered as an application (every desktop file is both, under its desktop id)
// names its program; otherwise the program file of the command does. So two desktop files
// that start through one launcher (flatpak run, env) are two programs, and one desktop file
// met as a class and as an application is one.
CString GetProgramIdentity(const CString& key, const CString& command);
// The same where the caller knows whether "Applications\\<key>" exists (a scan that has
// listed them): registered says so.
CString GetProgramIdentity(const CString& key, const CString& command, bool registered);
// The expanded default value of the class's "shell\open\command", else of its
// "shell\edit\command", read under HKEY_CLASSES_ROOT; empty for a missing class or one
// marked "NoOpenWith".
CString GetClassCommand(const CString& className);
// The program and the parameters that open file with the class's command; the parameters
// are the file alone when the command has no arguments. Always TRUE.
BOOL BuildCommandLine(const CString& className, const CString& file, CString& program, CString& parameters);
// The program path whose display name stands for a command; for a command run through
// rundll, the library named before the comma of its arguments (empty without a comma).
CString FindFriendlyNameByPath(const CString& command);
// The display name of the program a class opens files with: its cached friendly name, the
// description of the program file, else the program's file name without extension; empty
// when the class has no open command.
CString FindFriendlyName(const CString& className);
// The same for a caller that has just read the class's command (GetClassCommand).
CString FindFriendlyName(const CString& className, const CString& command);

namespace snap
{
// The trace of one list being built: lines written while a trace file is open go to it,
// others are dropped. The file is created anew in the private temporary folder, never
// through a link; its name is the extension (separators removed) followed by "log.txt".
void OpenOpenWithTrace(const CString& extension);
void CloseOpenWithTrace();
void OpenWithTrace(const wchar_t* format, const wchar_t* argument);
// The trace file for an extension (tests).
CString OpenWithTracePath(const CString& extension);
} // namespace snap
