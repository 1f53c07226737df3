// The current user's Run values as XDG autostart entries. Each value is one desktop file
// "snapcrest-run-<name>.desktop" in $XDG_CONFIG_HOME/autostart (name reduced to letters,
// digits, ".", "-" and "_"), which keeps the value's name and command line in its own keys
// and the command, split by the Windows rules, as its Exec line.
#pragma once

#include "platform/win32/WinTypes.h"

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
std::wstring FileNameFor(const std::wstring& name);
} // namespace snap::autostart
