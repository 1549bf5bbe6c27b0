// Clocks. timeGetTime is unsigned 32-bit milliseconds from a monotonic clock; tests can
// replace it and the local time with their own sources.
#pragma once

#include <functional>

#include "Platform/win/WinTypes.h"

DWORD timeGetTime();
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);
constexpr UINT TIMERR_NOERROR = 0;
void GetLocalTime(SYSTEMTIME* time);

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
// 100 ns units since 1601-01-01 to a calendar date and time (proleptic Gregorian, no zone
// conversion). FALSE for null or a value past year 30827.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

namespace Platform {
// Null restores the real clock. Any thread reads the clock (the job worker, the sound pump), so
// a source must answer from any thread while its owner moves it: keep its time in an atomic.
void SetTimeSource(std::function<DWORD()> source);
void SetLocalTimeSource(std::function<SYSTEMTIME()> source);
}  // namespace Platform
