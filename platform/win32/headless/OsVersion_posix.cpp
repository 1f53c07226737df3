/*
 * Reports a fixed Windows version to code that asks in the Win32 shape, and live figures from the
 * running system for memory, kernel and distribution name. The version calls work from the
 * constants below alone. GetOperatingSystemInfo passes file text through ReadSmallFile,
 * OsReleaseDisplayName and Unquote, where an empty string means that nothing was found and moves
 * it on to the next source.
 */
#include "platform/win32/headless/OsVersion.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace
{
constexpr DWORD kMajor = 6;
constexpr DWORD kMinor = 1;
constexpr DWORD kBuild = 7601;
constexpr const wchar_t* kServicePack = L"Service Pack 1";

// One value of an os-release line: quotes and backslash escapes by the shell's rules.
std::string Unquote(std::string_view v)
{
    std::string out;
    // Holds the quote character now open, or 0. Within single quotes a backslash is plain text;
    // elsewhere it is dropped and the next character taken as it is, so "a\"b" gives a"b. A lone
    // backslash at the very end is kept.
    char quote = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const char c = v[i];
        if (quote == '\'')
        {
            if (c == '\'')
                quote = 0;
            else
                out += c;
        }
        else if (c == '\\' && i + 1 < v.size())
            out += v[++i];
        else if (c == '"')
            quote = quote == '"' ? 0 : '"';
        else if (c == '\'' && quote == 0)
            quote = '\'';
        else
            out += c;
    }
    return out;
}

std::string ReadSmallFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::string text;
    text.resize(64 * 1024);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early, so the count actually read sets the
    // size; text beyond 64 KiB is ignored.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}
} // namespace

DWORD GetVersion()
{
    // Gives 0x1DB10106: 7601 is 0x1DB1 in the high word, then minor 1 and major 6.
    return kMajor | (kMinor << 8) | (kBuild << 16);
}

BOOL GetVersionExW(OSVERSIONINFOW* info)
{
    // The size is checked before anything is written, because it is the only sign of how much room
    // the caller's record has.
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW)))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::wmemset(info->szCSDVersion, 0, 128);
    std::wcsncpy(info->szCSDVersion, kServicePack, 127);
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW))
    {
        // Both records begin with the same fields, so only the tail needs the larger type.
        auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
        ex->wServicePackMajor = 1;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status)
        return;
    // The caller's length survives the clearing; if sysinfo then fails, everything else stays
    // zero.
    const DWORD length = status->dwLength;
    *status = MEMORYSTATUS{};
    status->dwLength = length;
    struct sysinfo si;
    if (sysinfo(&si) != 0)
        return;
    // sysinfo counts in blocks of mem_unit bytes; a unit of 0 is treated as 1 so the figures are
    // not wiped out.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    status->dwTotalPhys = static_cast<SIZE_T>(si.totalram * unit);
    status->dwAvailPhys = static_cast<SIZE_T>((si.freeram + si.bufferram) * unit);
    // The page file figures cover physical memory plus swap, not swap alone.
    status->dwTotalPageFile = static_cast<SIZE_T>((si.totalram + si.totalswap) * unit);
    status->dwAvailPageFile = static_cast<SIZE_T>((si.freeram + si.bufferram + si.freeswap) * unit);
    // 2^47 bytes is 128 TiB; the available figure simply repeats it and is not measured.
    status->dwTotalVirtual = static_cast<SIZE_T>(1) << 47;
    status->dwAvailVirtual = status->dwTotalVirtual;
    // With 16 GiB in total and 4 GiB available this is 100 - 25 = 75. The test avoids a division
    // by zero.
    if (status->dwTotalPhys)
        status->dwMemoryLoad = static_cast<DWORD>(100 - status->dwAvailPhys * 100 / status->dwTotalPhys);
}

namespace snap
{
std::wstring OsReleaseDisplayName(std::string_view text)
{
    std::map<std::string, std::string> values;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The carriage return has to go before unquoting, or it would end up in the value behind
        // the closing quote.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (line.empty() || line.front() == '#' || eq == std::string_view::npos)
            continue;
        // emplace leaves an existing entry alone, so the first of two lines with the same key
        // counts.
        values.emplace(std::string(line.substr(0, eq)), Unquote(line.substr(eq + 1)));
    }
    const auto get = [&](const char* key)
    {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    std::string name = get("PRETTY_NAME");
    // An empty PRETTY_NAME is treated like a missing one. VERSION without NAME yields nothing.
    if (name.empty())
    {
        name = get("NAME");
        const std::string version = get("VERSION");
        if (!name.empty() && !version.empty())
            name += " " + version;
    }
    return WideFromUtf8(name);
}

OperatingSystemInfo GetOperatingSystemInfo()
{
    OperatingSystemInfo info;
    const char* seam = std::getenv("SNAPCREST_OS_RELEASE");
    // Once the variable is set, the system files are not consulted, even if its file gives no
    // name; the result is then "Linux".
    if (seam && *seam)
        info.name = OsReleaseDisplayName(ReadSmallFile(seam));
    else
    {
        info.name = OsReleaseDisplayName(ReadSmallFile("/etc/os-release"));
        // The second file is also tried when the first can be read but holds no name.
        if (info.name.empty())
            info.name = OsReleaseDisplayName(ReadSmallFile("/usr/lib/os-release"));
    }
    if (info.name.empty())
        info.name = L"Linux";
    struct utsname u;
    // If uname fails, the release and machine stay empty.
    if (uname(&u) == 0)
    {
        info.kernelRelease = WideFromUtf8(u.release);
        info.machine = WideFromUtf8(u.machine);
    }
    return info;
}
} // namespace snap
