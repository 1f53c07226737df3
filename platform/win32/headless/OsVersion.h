// What the system says about itself, in the Win32 shape.
//
// Version questions answer for an NT 6.x family system (6.1, build 7601, "Service Pack 1",
// a workstation), so code that branches on the Windows version takes its branch for the
// current systems. What a person reads about the system names the real one:
// GetOperatingSystemInfo gives the distribution's PRETTY_NAME from os-release
// ($SNAPCREST_OS_RELEASE when set, the test seam; else /etc/os-release, else
// /usr/lib/os-release; "Linux" when none can be read) and the kernel's release and machine.
// Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <string_view>

struct OSVERSIONINFOW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;
constexpr WORD VER_SUITE_ENTERPRISE = 0x0002;
constexpr WORD VER_SUITE_DATACENTER = 0x0080;
constexpr WORD VER_SUITE_SINGLEUSERTS = 0x0100;
constexpr WORD VER_SUITE_PERSONAL = 0x0200;

// Low byte major version, next byte minor version, high word the build; the top bit is
// clear (the NT family).
DWORD GetVersion();
// Takes either record, told apart by dwOSVersionInfoSize; any other size gives FALSE
// with ERROR_INSUFFICIENT_BUFFER. The record is passed as OSVERSIONINFOW*, as on Windows.
BOOL GetVersionExW(OSVERSIONINFOW* info);

struct MEMORYSTATUS
{
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
// Physical memory and swap from the kernel; the virtual figures are those of a 64-bit
// address space as far as the kernel limits it. Zeros when the kernel does not tell.
void GlobalMemoryStatus(MEMORYSTATUS* status);

namespace snap
{
struct OperatingSystemInfo
{
    std::wstring name;          // "Debian GNU/Linux 12 (bookworm)"
    std::wstring kernelRelease; // "6.1.0-18-amd64"
    std::wstring machine;       // "x86_64"
};
OperatingSystemInfo GetOperatingSystemInfo();

// The display name that an os-release text gives: PRETTY_NAME, else NAME and VERSION,
// else NAME; values may be quoted by the shell's rules. Empty when it names nothing.
std::wstring OsReleaseDisplayName(std::string_view text);
} // namespace snap
