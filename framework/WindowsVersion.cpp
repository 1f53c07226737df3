/*
 * Turns Windows version records into yes/no answers and into a text of fields that end in "|". The
 * NT, 9x and NT 4 questions read the version numbers directly, while the XP and Vista questions
 * search the text from BuildWindowsFamilyText. A change to the system names there therefore
 * changes those answers too. GetWindowsEditionText stands apart: it describes the system from
 * GetOperatingSystemInfo, not from a version record.
 */
#include "framework/WindowsVersion.h"

#include "framework/Registry.h"

#include <algorithm>
#include <iterator>

namespace
{
CString SystemFamilyText()
{
    // Tries the extended record first, then the basic one. The basic fields are copied into an
    // extended record so that one builder serves both; extended = false then keeps it from reading
    // the product type and suite, which stay zero here.
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return BuildWindowsFamilyText(&info, true, false);
    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof basic;
    if (!GetVersionExW(&basic))
        return BuildWindowsFamilyText(nullptr, false, false);
    OSVERSIONINFOEXW copy{};
    copy.dwMajorVersion = basic.dwMajorVersion;
    copy.dwMinorVersion = basic.dwMinorVersion;
    copy.dwBuildNumber = basic.dwBuildNumber;
    copy.dwPlatformId = basic.dwPlatformId;
    std::copy(std::begin(basic.szCSDVersion), std::end(basic.szCSDVersion), copy.szCSDVersion);
    return BuildWindowsFamilyText(&copy, false, false);
}

OSVERSIONINFOEXW VersionRecord(bool extended)
{
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = extended ? sizeof(OSVERSIONINFOEXW) : sizeof(OSVERSIONINFOW);
    // The result is not checked: if the call fails the record stays zero apart from its size, and
    // platform 0 is neither 9x nor NT, so the callers answer FALSE.
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
    return info;
}

// The product type for records that carry none. If the key cannot be opened, type stays empty and
// the last return applies.
CString ProductTypeFromRegistry()
{
    CRegistry reg;
    reg.m_hRoot = HKEY_LOCAL_MACHINE;
    CString type;
    if (reg.Open(L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions"))
        reg.GetStringValue(L"ProductType", type);
    if (type.CompareNoCase(L"WINNT") == 0)
        return L"Professional|";
    if (type.CompareNoCase(L"LANMANNT") == 0)
        return L"Server|";
    if (type.CompareNoCase(L"SERVERNT") == 0)
        return L"Advanced Server|";
    return L"Workstation|";
}
} // namespace

BOOL IsWindowsNT()
{
    // The top bit of GetVersion is clear on the NT family.
    return (GetVersion() & 0x80000000u) == 0 ? TRUE : FALSE;
}

BOOL IsWindows9x()
{
    return VersionRecord(false).dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? TRUE : FALSE;
}

BOOL IsWindowsNT4()
{
    const OSVERSIONINFOEXW info = VersionRecord(false);
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 4 ? TRUE : FALSE;
}

BOOL IsWindowsXP()
{
    return SystemFamilyText().Find(L"Windows XP") >= 0 ? TRUE : FALSE;
}

BOOL IsWindowsVista()
{
    // The builder names major version 6 and above "Windows Vista", so this is TRUE for later
    // systems as well, such as 6.1.
    return SystemFamilyText().Find(L"Windows Vista") >= 0 ? TRUE : FALSE;
}

CString GetWindowsEditionText(bool keepSeparators)
{
    const snap::OperatingSystemInfo os = snap::GetOperatingSystemInfo();
    CString text = CString(os.name) + L"|" + CString(os.kernelRelease) + L"|" + CString(os.machine) + L"|";
    if (!keepSeparators)
        text.Replace(L'|', L' ');
    return text;
}

CString BuildWindowsFamilyText(const OSVERSIONINFOEXW* info, bool extended, bool keepSeparators)
{
    if (!info)
        return L"Win";
    CString text;
    const DWORD major = info->dwMajorVersion, minor = info->dwMinorVersion;
    // On Windows 9x the release letter is the second character, after a blank: " A" with version
    // 4.10 gives "Windows 98 SE". The first character is tested so that an empty text yields no
    // letter.
    const wchar_t servicePackLetter = info->szCSDVersion[0] ? info->szCSDVersion[1] : L'\0';
    switch (info->dwPlatformId)
    {
    case VER_PLATFORM_WIN32s:
        text = L"Win32s|App|";
        break;
    case VER_PLATFORM_WIN32_WINDOWS:
        if (major < 4 || (major == 4 && minor == 0))
            text = L"Windows 95||";
        else
            text = L"Windows 98||";
        if (major == 4)
        {
            if (minor == 0 && (servicePackLetter == L'C' || servicePackLetter == L'B'))
                text = L"Windows 95 OSR2||";
            else if (minor == 10)
                text = servicePackLetter == L'A' ? L"Windows 98 SE||" : L"Windows 98||";
            else if (minor == 90)
                text = L"Windows Me||";
        }
        break;
    case VER_PLATFORM_WIN32_NT:
        if (major < 5)
            text = L"Windows NT|";
        else if (major == 5)
            text = minor == 0 ? L"Windows 2000|" : L"Windows XP|";
        else
            text = L"Windows Vista|";
        if (extended)
        {
            // The suite bits are tested from the highest edition down, so a server with both the
            // datacenter and enterprise bits reads "DataCenter Server".
            if (info->wProductType == VER_NT_WORKSTATION)
                text += (info->wSuiteMask & VER_SUITE_PERSONAL) ? L"Personal|" : L"Professional|";
            else if (info->wProductType == VER_NT_SERVER)
                text += (info->wSuiteMask & VER_SUITE_DATACENTER)   ? L"DataCenter Server|"
                        : (info->wSuiteMask & VER_SUITE_ENTERPRISE) ? L"Advanced Server|"
                                                                    : L"Server|";
        }
        else
            text += ProductTypeFromRegistry();
        break;
    default:
        break;
    }
    // An extended workstation record of 6.1, build 7601, gives "Windows
    // Vista|Professional|6.1|Service Pack 1|7601|". Without a service pack its field stays empty,
    // as "||".
    text.AppendFormat(L"%d.%d|%s|%d|", static_cast<int>(major), static_cast<int>(minor), info->szCSDVersion,
                      static_cast<int>(info->dwBuildNumber));
    if (!keepSeparators)
        text.Replace(L'|', L' ');
    return text;
}
