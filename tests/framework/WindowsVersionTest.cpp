/*
 * Checks the texts that describe a Windows version, the yes or no questions about the running
 * system, and the edition text. The family texts are built from records made up by the Record
 * helper, so they do not depend on the machine. The edition test instead points the system query
 * at a temporary release file and compares against what that query returns.
 */
#include "framework/WindowsVersion.h"

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Builds a version record in one expression, so that the table below can list systems row by row.
// The defaults describe a workstation without any suite.
OSVERSIONINFOEXW Record(DWORD platform, DWORD major, DWORD minor, DWORD build, const wchar_t* servicePack,
                        BYTE productType = VER_NT_WORKSTATION, WORD suite = 0)
{
    OSVERSIONINFOEXW r{};
    r.dwOSVersionInfoSize = sizeof r;
    r.dwPlatformId = platform;
    r.dwMajorVersion = major;
    r.dwMinorVersion = minor;
    r.dwBuildNumber = build;
    // Copies at most 127 characters into a field of 128. The record was zeroed before, so the text
    // stays terminated even when it fills the field.
    std::wcsncpy(r.szCSDVersion, servicePack, 127);
    r.wProductType = productType;
    r.wSuiteMask = suite;
    return r;
}
} // namespace

TEST(WindowsVersion, FamilyTextsOfRecords)
{
    struct Case
    {
        OSVERSIONINFOEXW record;
        // An empty service pack still keeps its separator, which explains the two blanks in "5.0
        // 2195". The trailing blank belongs to the text as well.
        const wchar_t* text;
    } cases[] = {
        {Record(2, 5, 1, 2600, L"Service Pack 2"), L"Windows XP Professional 5.1 Service Pack 2 2600 "},
        {Record(2, 5, 1, 2600, L"Service Pack 2", VER_NT_WORKSTATION, VER_SUITE_PERSONAL),
         L"Windows XP Personal 5.1 Service Pack 2 2600 "},
        {Record(2, 5, 0, 2195, L"", VER_NT_SERVER, VER_SUITE_DATACENTER),
         L"Windows 2000 DataCenter Server 5.0  2195 "},
        {Record(2, 6, 1, 7601, L"Service Pack 1", VER_NT_SERVER, VER_SUITE_ENTERPRISE),
         L"Windows Vista Advanced Server 6.1 Service Pack 1 7601 "},
        {Record(2, 4, 0, 1381, L"Service Pack 6", VER_NT_SERVER),
         L"Windows NT Server 4.0 Service Pack 6 1381 "},
        {Record(1, 4, 0, 950, L" C"), L"Windows 95 OSR2  4.0  C 950 "},
        {Record(1, 4, 10, 2222, L" A"), L"Windows 98 SE  4.10  A 2222 "},
        {Record(1, 4, 90, 3000, L""), L"Windows Me  4.90  3000 "},
        {Record(0, 3, 11, 0, L""), L"Win32s App 3.11  0 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildWindowsFamilyText(&c.record, true, false), c.text);
    const OSVERSIONINFOEXW xp = Record(2, 5, 1, 2600, L"Service Pack 2");
    // With true as the last argument the parts are separated by bars instead of blanks, so a part
    // that contains blanks itself, such as "Service Pack 2", can be split off again.
    EXPECT_EQ(BuildWindowsFamilyText(&xp, true, true), L"Windows XP|Professional|5.1|Service Pack 2|2600|");
    EXPECT_EQ(BuildWindowsFamilyText(&xp, false, true), L"Windows XP|Workstation|5.1|Service Pack 2|2600|")
        << "without the extended record the product type comes from the (empty) registry";
    // No record at all yields the bare beginning of the text rather than a crash or an empty
    // string.
    EXPECT_EQ(BuildWindowsFamilyText(nullptr, true, true), L"Win");
}

TEST(WindowsVersion, ThisSystemIsOfTheNt6Family)
{
    EXPECT_TRUE(IsWindowsNT());
    EXPECT_FALSE(IsWindows9x());
    // The NT4 and XP questions ask for one particular release, not for that release or later, so
    // they are false here although IsWindowsNT is true.
    EXPECT_FALSE(IsWindowsNT4());
    EXPECT_FALSE(IsWindowsXP());
    EXPECT_TRUE(IsWindowsVista());
}

TEST(WindowsVersion, EditionTextNamesTheRealSystem)
{
    // mkstemp writes the final name into this array, so it must be writable and cannot be a
    // pointer to a literal.
    char templ[] = "/tmp/snaposrel.XXXXXX";
    const int fd = mkstemp(templ);
    ASSERT_GE(fd, 0);
    // The descriptor is not needed any more; the stream below opens the file again by its name.
    close(fd);
    std::ofstream(templ) << "NAME=\"Testix\"\nPRETTY_NAME=\"Testix 7 (calm)\"\n";
    // Has to be set before the system is queried, both for the expected text and for the tested
    // one.
    setenv("SNAPCREST_OS_RELEASE", templ, 1);
    const snap::OperatingSystemInfo os = snap::GetOperatingSystemInfo();
    // The pretty name is preferred to NAME. The kernel release and machine come from the query
    // itself, because they differ from one computer to the next.
    const CString expected =
        L"Testix 7 (calm)|" + CString(os.kernelRelease) + L"|" + CString(os.machine) + L"|";
    EXPECT_EQ(GetWindowsEditionText(true), expected);
    CString blanks(expected);
    blanks.Replace(L'|', L' ');
    EXPECT_EQ(GetWindowsEditionText(false), blanks);
    // Cleared again so that later tests in this process do not look for a file that is about to be
    // deleted.
    unsetenv("SNAPCREST_OS_RELEASE");
    unlink(templ);
}
