// The current user's Run values as XDG autostart entries. Each value is one desktop file
// "snapcrest-run-<name>.desktop" in $XDG_CONFIG_HOME/autostart, which keeps the value's name
// and command line in its own keys and the command, split by the Windows rules, as its Exec
// line. In the file name the value's name is in lower case (names compare without case),
// with every character other than a letter a-z, a digit, "." and "-" written as "_" and the
// hex digits of its UTF-8 bytes, so that two names never share a file; a name too long for
// a file name cannot be written (the file system's error). Files of the earlier naming
// (those characters all made "_") are still read; writing or deleting their value replaces
// or removes them.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

namespace snap::autostart
{
struct Entry
{
    std::wstring name;
    std::wstring command;
};

// Entries in file-name order.
std::vector<Entry> List();
// Win32 error codes.
DWORD Write(const std::wstring& name, const std::wstring& command);
DWORD Remove(const std::wstring& name);

// The Exec value (before the desktop file's own string escaping) for a command line.
std::wstring ExecFromCommandLine(const std::wstring& commandLine);
// The file name, without folder, of a value's entry.
std::wstring FileNameFor(const std::wstring& name);
} // namespace snap::autostart
