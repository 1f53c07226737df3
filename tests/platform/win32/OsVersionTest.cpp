/*
 * Checks what programs are told about the system: the Win32 version calls answer with a fixed NT
 * 6.1, while the snap calls name the system really in use. That name is parsed from os-release
 * text, which a test can supply from its own file through the SNAPCREST_OS_RELEASE variable.
 * Memory figures are checked only for plausible ranges.
 */
#include "platform/win32/headless/OsVersion.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(OsVersion, AnswersAreThoseOfAnNt6System)
{
    // The low byte holds the major version, the next one the minor and the high word the build, so
    // 6.1 reads as 0x0106 in the low word.
    const DWORD v = GetVersion();
    EXPECT_EQ(v & 0x80000000u, 0u);
    EXPECT_EQ(LOBYTE(LOWORD(v)), 6);
    EXPECT_EQ(HIBYTE(LOWORD(v)), 1);

    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
    EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.dwBuildNumber, HIWORD(v));
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    EXPECT_STREQ(ex.szCSDVersion, L"Service Pack 1");

    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof basic;
    EXPECT_TRUE(GetVersionExW(&basic));
    EXPECT_EQ(basic.dwMajorVersion, 6u);

    OSVERSIONINFOW wrong{};
    // 12 is the size of neither structure, and the size is how the call tells them apart.
    wrong.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&wrong));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(OsVersion, DisplayNameComesFromOsRelease)
{
    // PRETTY_NAME wins; without it NAME and VERSION are joined by a space, and with none of them
    // the result is empty.
    struct Case
    {
        const char* text;
        const wchar_t* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
         "(bookworm)\"\n",
         L"Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION='39 (Workstation Edition)'\n", L"Fedora 39 (Workstation Edition)"},
        {"# comment\r\nNAME=\"Arch \\\"Linux\\\"\"\r\n", L"Arch \"Linux\""},
        {"ID=debian\n", L""},
        {"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snap::OsReleaseDisplayName(c.text), c.name) << c.text;
}

TEST(OsVersion, OperatingSystemInfoNamesTheRealSystem)
{
    char templ[] = "/tmp/snaposrel.XXXXXX";
    const int fd = mkstemp(templ);
    ASSERT_GE(fd, 0);
    close(fd);
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // it is read.
    std::ofstream(templ) << "PRETTY_NAME=\"Testix 7\"\n";
    setenv("SNAPCREST_OS_RELEASE", templ, 1);
    snap::OperatingSystemInfo info = snap::GetOperatingSystemInfo();
    EXPECT_EQ(info.name, L"Testix 7");
    EXPECT_FALSE(info.kernelRelease.empty());
    EXPECT_FALSE(info.machine.empty());

    // Opening truncates the file, so the earlier PRETTY_NAME is gone, and the second call has to
    // read the file anew.
    std::ofstream(templ) << "ID=none\n";
    EXPECT_EQ(snap::GetOperatingSystemInfo().name, L"Linux");
    unsetenv("SNAPCREST_OS_RELEASE");
    unlink(templ);
}

TEST(OsVersion, MemoryStatusTellsThePhysicalMemory)
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof status);
    EXPECT_GT(status.dwTotalPhys, static_cast<SIZE_T>(64) << 20);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}
