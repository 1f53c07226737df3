// Clocks and file times in their Windows shapes.
// FILETIME counts 100 ns intervals since 1601-01-01 UTC. Tick counts are milliseconds of
// the monotonic clock (GetTickCount wraps at 2^32 like Windows).
// Test seam: SetTestClock replaces both the monotonic and the wall clock of the layer for
// the whole process (nullptr restores the real ones).
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <ctime>
#include <string_view>

namespace snap
{
struct TestClock
{
    uint64_t tickMs = 0;   // what GetTickCount64 returns
    uint64_t fileTime = 0; // what GetSystemTimeAsFileTime returns (UTC)
};
void SetTestClock(const TestClock* clock);

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL; // 1970-01-01 as FILETIME
// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);

uint64_t FileTimeToU64(const FILETIME& ft);
FILETIME FileTimeFromU64(uint64_t value);
uint64_t FileTimeFromTimespec(const timespec& ts);
timespec TimespecFromFileTime(uint64_t fileTime);

// Last-write time of a file (a symbolic link is followed). FALSE when the file cannot be
// examined.
BOOL GetFileLastWriteTime(std::wstring_view path, FILETIME* lastWrite);
BOOL SetFileLastWriteTime(std::wstring_view path, const FILETIME& lastWrite);
} // namespace snap

DWORD GetTickCount();
ULONGLONG GetTickCount64();
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void GetSystemTimeAsFileTime(FILETIME* fileTime);
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
// -1, 0 or 1 as a is earlier, equal or later than b.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
// Suspends the calling thread; always the real clock, whatever the test clock says.
void Sleep(DWORD milliseconds);
