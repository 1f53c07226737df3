/*
 * Provides Win32 clocks, file times and calendar dates on top of POSIX time calls. FILETIME values
 * are joined into one 64-bit count for arithmetic, shifted by kFileTimeUnixEpoch to reach a
 * timespec, and turned into dates through day numbers. GetTickCount64 and GetSystemTimeAsFileTime
 * ask g_testClock first, and GetTickCount, GetSystemTime and GetLocalTime follow it because they
 * build on those two.
 */
#include "platform/win32/headless/Time.h"

#include "platform/win32/headless/Path.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace snap
{
namespace
{
// Holds the caller's pointer, not a copy: the TestClock must live until it is replaced or cleared.
std::atomic<const TestClock*> g_testClock{nullptr};

uint64_t MonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace

// Howard Hinnant's algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count to the year before, so the year starts in March and its leap day
    // comes last.
    y -= m <= 2;
    // Subtracting 399 rounds negative years down: -1 gives era -1 and year 399 of it, where plain
    // division would give era 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0, the unsigned sum wrapping round to it. For 1970-01-01 the year is
    // 1969, the month 10 and doy 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01: 4 * 146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on the era's
    // final day: for doe 146096 it keeps the year at 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

void SetTestClock(const TestClock* clock)
{
    g_testClock.store(clock);
}

uint64_t FileTimeToU64(const FILETIME& ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME FileTimeFromU64(uint64_t value)
{
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(value >> 32)};
}

uint64_t FileTimeFromTimespec(const timespec& ts)
{
    // Signed, so times before 1970 work; anything below 100 ns is dropped. 1.5 s after 1970 gives
    // 15000000 plus the epoch offset.
    const int64_t t = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
    return static_cast<uint64_t>(t + static_cast<int64_t>(kFileTimeUnixEpoch));
}

timespec TimespecFromFileTime(uint64_t fileTime)
{
    const int64_t t = static_cast<int64_t>(fileTime) - static_cast<int64_t>(kFileTimeUnixEpoch);
    int64_t sec = t / 10000000, rem = t % 10000000;
    // tv_nsec must not be negative, so a second is borrowed: one tick before 1970 has rem -1 and
    // becomes sec -1 with 999999900 ns.
    if (rem < 0)
        rem += 10000000, --sec;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rem * 100);
    return ts;
}

BOOL GetFileLastWriteTime(std::wstring_view path, FILETIME* lastWrite)
{
    struct stat st;
    if (!lastWrite || stat(NativePath(path).c_str(), &st) != 0)
    {
        // errno means something only if stat ran, which a null lastWrite prevents.
        SetLastError(lastWrite ? Win32ErrorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lastWrite = FileTimeFromU64(FileTimeFromTimespec(st.st_mtim));
    return TRUE;
}

BOOL SetFileLastWriteTime(std::wstring_view path, const FILETIME& lastWrite)
{
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = TimespecFromFileTime(FileTimeToU64(lastWrite));
    if (utimensat(AT_FDCWD, NativePath(path).c_str(), times, 0) != 0)
    {
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
} // namespace snap

ULONGLONG GetTickCount64()
{
    if (const snap::TestClock* c = snap::g_testClock.load())
        return c->tickMs;
    return snap::MonotonicNs() / 1000000ULL;
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64() & 0xFFFFFFFFULL);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter)
        return FALSE;
    counter->QuadPart = static_cast<LONGLONG>(snap::MonotonicNs());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    // Must match the unit of MonotonicNs, which is nanoseconds.
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* fileTime)
{
    if (!fileTime)
        return;
    if (const snap::TestClock* c = snap::g_testClock.load())
    {
        *fileTime = snap::FileTimeFromU64(c->fileTime);
        return;
    }
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    *fileTime = snap::FileTimeFromU64(snap::FileTimeFromTimespec(ts));
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* st)
{
    if (!fileTime || !st)
        return FALSE;
    const uint64_t v = snap::FileTimeToU64(*fileTime);
    // The largest accepted value falls in the year 30828, so the year fits a WORD.
    if (v > 0x7FFFFFFFFFFFFFFFULL)
        return FALSE;
    const uint64_t ms = v / 10000;
    const int64_t days = static_cast<int64_t>(ms / 86400000ULL);
    uint64_t rest = ms % 86400000ULL;
    int64_t y;
    unsigned m, d;
    // days counts from 1601 but CivilFromDays from 1970, so the day number of 1601-01-01, -134774,
    // is added.
    snap::CivilFromDays(days + snap::DaysFromCivil(1601, 1, 1), y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // 1601-01-01 was a Monday.
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    st->wHour = static_cast<WORD>(rest / 3600000);
    rest %= 3600000;
    st->wMinute = static_cast<WORD>(rest / 60000);
    rest %= 60000;
    st->wSecond = static_cast<WORD>(rest / 1000);
    st->wMilliseconds = static_cast<WORD>(rest % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime)
{
    // The lower year limit keeps days from going negative before its cast to unsigned. wDayOfWeek
    // is not read.
    if (!st || !fileTime || st->wYear < 1601 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > 31 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
        return FALSE;
    const int64_t days =
        snap::DaysFromCivil(st->wYear, st->wMonth, st->wDay) - snap::DaysFromCivil(1601, 1, 1);
    const uint64_t ms = static_cast<uint64_t>(days) * 86400000ULL + st->wHour * 3600000ULL +
                        st->wMinute * 60000ULL + st->wSecond * 1000ULL + st->wMilliseconds;
    *fileTime = snap::FileTimeFromU64(ms * 10000);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime)
{
    if (!fileTime || !localFileTime)
        return FALSE;
    const uint64_t v = snap::FileTimeToU64(*fileTime);
    // The offset is the one in force at that moment, summer time included. West of UTC it is
    // negative and the unsigned addition wraps into a subtraction: -18000 s takes off five hours.
    const time_t t = snap::TimespecFromFileTime(v).tv_sec;
    tm local;
    if (!localtime_r(&t, &local))
        return FALSE;
    *localFileTime =
        snap::FileTimeFromU64(v + static_cast<uint64_t>(static_cast<int64_t>(local.tm_gmtoff) * 10000000));
    return TRUE;
}

void GetSystemTime(SYSTEMTIME* time)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, time);
}

void GetLocalTime(SYSTEMTIME* time)
{
    FILETIME ft, local;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToLocalFileTime(&ft, &local);
    FileTimeToSystemTime(&local, time);
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Compared rather than subtracted, because a 64-bit difference may not fit a LONG. Both
    // pointers must be valid.
    const uint64_t x = snap::FileTimeToU64(*a), y = snap::FileTimeToU64(*b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void Sleep(DWORD milliseconds)
{
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early with the rest written to left, so the next round sleeps only
    // the remainder. 1500 ms starts as 1 s and 500000000 ns.
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}
