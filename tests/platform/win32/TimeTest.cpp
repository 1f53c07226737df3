/*
 * Tests the Win32 time calls and the replaceable test clock. Calendar cases run from a 64-bit
 * count through FILETIME to SYSTEMTIME and back, a temporary file carries a write time out and in,
 * and the last test swaps the clock and then puts the real one back.
 */
#include "platform/win32/headless/Time.h"

#include "platform/win32/headless/Path.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace snap;

TEST(Time, FileTimeEpochAndCalendar)
{
    // FILETIME counts 100 ns units from 1601, so seconds are scaled by 10000000 and milliseconds
    // by 10000. The third calendar field is the weekday with Sunday as 0: 1 January 1970 was a
    // Thursday, hence 4.
    struct Case
    {
        uint64_t fileTime;
        SYSTEMTIME st;
    } cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {kFileTimeUnixEpoch, {1970, 1, 4, 1, 0, 0, 0, 0}},
        // 2026-12-15 03:18:09.123 UTC, a Tuesday.
        {kFileTimeUnixEpoch + 1797304689123ULL * 10000, {2026, 12, 2, 15, 3, 18, 9, 123}},
        // Leap day.
        {kFileTimeUnixEpoch + 951782400ULL * 10000000, {2000, 2, 2, 29, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SYSTEMTIME st{};
        const FILETIME ft = FileTimeFromU64(c.fileTime);
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.st.wYear);
        EXPECT_EQ(st.wMonth, c.st.wMonth);
        EXPECT_EQ(st.wDay, c.st.wDay);
        EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek) << c.st.wYear;
        EXPECT_EQ(st.wHour, c.st.wHour);
        EXPECT_EQ(st.wMinute, c.st.wMinute);
        EXPECT_EQ(st.wSecond, c.st.wSecond);
        EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
        // The way back is exact because each case is a whole number of milliseconds, the finest
        // field SYSTEMTIME has.
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        EXPECT_EQ(FileTimeToU64(back), c.fileTime);
    }
    // Only the month, 13, is out of range.
    SYSTEMTIME bad{2026, 13, 0, 1, 0, 0, 0, 0};
    FILETIME out;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &out));
}

TEST(Time, CompareFileTimeUsesAll64Bits)
{
    // Comparing the low halves alone would order these two the wrong way round.
    const FILETIME a = FileTimeFromU64(0x0000000100000000ULL), b = FileTimeFromU64(0x00000000FFFFFFFFULL);
    EXPECT_EQ(CompareFileTime(&a, &b), 1);
    EXPECT_EQ(CompareFileTime(&b, &a), -1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(Time, FileLastWriteTimeRoundTrips)
{
    char path[] = "/tmp/snaptime.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::wstring p = PathFromNative(path);
    // The extra 1234500 units are 0.12345 s, so a time cut to milliseconds would come back
    // different.
    const FILETIME set = FileTimeFromU64(kFileTimeUnixEpoch + 1700000000ULL * 10000000 + 1234500);
    ASSERT_TRUE(SetFileLastWriteTime(p, set));
    FILETIME got;
    ASSERT_TRUE(GetFileLastWriteTime(p, &got));
    EXPECT_EQ(FileTimeToU64(got), FileTimeToU64(set));
    unlink(path);
    EXPECT_FALSE(GetFileLastWriteTime(p, &got));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Time, TestClockReplacesBothClocks)
{
    TestClock clock;
    clock.tickMs = 0x100000005ULL;
    clock.fileTime = kFileTimeUnixEpoch;
    // The clock is a local object, so it has to be unhooked before the test returns.
    SetTestClock(&clock);
    EXPECT_EQ(GetTickCount64(), 0x100000005ULL);
    EXPECT_EQ(GetTickCount(), 5u); // wraps at 2^32 like Windows
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    EXPECT_EQ(FileTimeToU64(now), kFileTimeUnixEpoch);
    SetTestClock(nullptr);
    GetSystemTimeAsFileTime(&now);
    EXPECT_GT(FileTimeToU64(now), kFileTimeUnixEpoch + 1700000000ULL * 10000000);

    LARGE_INTEGER f, c1, c2;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    ASSERT_TRUE(QueryPerformanceCounter(&c1));
    ASSERT_TRUE(QueryPerformanceCounter(&c2));
    EXPECT_GT(f.QuadPart, 0);
    EXPECT_GE(c2.QuadPart, c1.QuadPart);
}
