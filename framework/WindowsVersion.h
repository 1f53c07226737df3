// Questions about the Windows version, answered from the layer's version record of the
// system (an NT 6.x workstation, platform/win32/headless/OsVersion.h), so that code that branches on
// the version takes the branch of current systems; and the text a person reads about the
// system, which names the real one.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/OsVersion.h"

BOOL IsWindowsNT();
BOOL IsWindows9x();
BOOL IsWindowsNT4();
// Whether the Windows family text (below) names that system.
BOOL IsWindowsXP();
BOOL IsWindowsVista();

// The operating system as a person reads it: the distribution's name, the kernel release
// and the machine, each followed by "|" ("Debian GNU/Linux 12 (bookworm)|6.1.0-18-amd64|x86_64|");
// without keepSeparators every "|" is a blank.
CString GetWindowsEditionText(bool keepSeparators);

// The Windows family text of a version record: name, edition, "major.minor", service pack
// and build, each followed by "|"; "Win" without a record. extended tells whether the
// record is an OSVERSIONINFOEXW (else the product type is read from the registry).
// Without keepSeparators every "|" is a blank.
CString BuildWindowsFamilyText(const OSVERSIONINFOEXW* info, bool extended, bool keepSeparators);
