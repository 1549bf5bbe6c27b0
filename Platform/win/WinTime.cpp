/*
 * Answers the Win32 clock calls from the POSIX clocks, unless a replacement source has been
 * installed for the tick count or the local time. Each source sits behind one mutex as a shared
 * pointer, so a source that is replaced while a reader runs it lives on until that call returns.
 * The performance counter reads the monotonic clock directly and ignores installed sources.
 * FileTimeToSystemTime touches neither clocks nor shared state: it is calendar arithmetic on its
 * argument.
 */
#include "Platform/win/WinTime.h"

#include <time.h>

#include <memory>
#include <mutex>

#include "Platform/win/WinFile.h"

namespace {

// Installed clocks. A call copies the source out under the lock and runs it outside, so a
// source may itself take time or read the other clock.
struct STimeSources {
    std::mutex mutex;
    std::shared_ptr<const std::function<DWORD()>> ticks;
    std::shared_ptr<const std::function<SYSTEMTIME()>> localTime;
};

STimeSources& Sources() {
    static STimeSources* sources = new STimeSources;  // threads may read the clock during exit
    return *sources;
}

// The monotonic clock does not follow changes of the wall clock, so differences between two
// readings stay valid when the date is set.
LONGLONG InrMonotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast comes before the multiplication, so the product is 64-bit whatever the width of
    // tv_sec.
    return static_cast<LONGLONG>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

namespace Platform {

void SetTimeSource(std::function<DWORD()> source) {
    // An empty function is stored as a null pointer, which is what timeGetTime tests to fall back
    // to the real clock.
    auto installed = source ? std::make_shared<const std::function<DWORD()>>(std::move(source)) : nullptr;
    std::lock_guard lock(Sources().mutex);
    Sources().ticks = std::move(installed);
}

void SetLocalTimeSource(std::function<SYSTEMTIME()> source) {
    auto installed =
        source ? std::make_shared<const std::function<SYSTEMTIME()>>(std::move(source)) : nullptr;
    std::lock_guard lock(Sources().mutex);
    Sources().localTime = std::move(installed);
}

}  // namespace Platform

DWORD timeGetTime() {
    std::shared_ptr<const std::function<DWORD()>> source;
    {
        std::lock_guard lock(Sources().mutex);
        source = Sources().ticks;
    }
    if (source) return (*source)();
    // Milliseconds since boot, cut to 32 bits: wraps after 49.7 days, as on Windows.
    return static_cast<DWORD>(static_cast<ULONGLONG>(InrMonotonicNanoseconds() / 1000000));
}

UINT timeBeginPeriod(UINT /*period*/) {
    return TIMERR_NOERROR;
}
UINT timeEndPeriod(UINT /*period*/) {
    return TIMERR_NOERROR;
}

void GetLocalTime(SYSTEMTIME* time) {
    if (!time) return;
    std::shared_ptr<const std::function<SYSTEMTIME()>> source;
    {
        std::lock_guard lock(Sources().mutex);
        source = Sources().localTime;
    }
    if (source) {
        *time = (*source)();
        return;
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0, SYSTEMTIME holds the full year and months 1 to
    // 12.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);  // no leap second on Windows
    time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    count->QuadPart = InrMonotonicNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 1000000000;  // the counter counts nanoseconds
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    if (!fileTime || !systemTime) return FALSE;
    const ULONGLONG ticks = (static_cast<ULONGLONG>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
    // Values with the top bit set would be negative as signed 64-bit numbers and are refused.
    if (ticks >= 0x8000000000000000ull) return FALSE;
    const ULONGLONG ms = ticks / 10000;
    const LONGLONG days1601 = static_cast<LONGLONG>(ms / 86400000);
    const ULONGLONG dayMs = ms % 86400000;
    // Days since 1970-01-01, then the civil date of that day.
    const LONGLONG z = days1601 - 134774 + 719468;
    // z counts days from 0000-03-01; years that begin in March put the leap day last. An era is
    // 400 years or 146097 days, doe the day within it, yoe the year, doy the day of that year and
    // mp the month from March. For 1601-01-01, z is 584694, era 4, doe 306, yoe 0, doy 306 and mp
    // 10, which gives day 1, month 1 and year 0 + 1600 + 1.
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const LONGLONG doe = z - era * 146097;
    const LONGLONG yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const LONGLONG doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const LONGLONG mp = (5 * doy + 2) / 153;
    const LONGLONG day = doy - (153 * mp + 2) / 5 + 1;
    const LONGLONG month = mp < 10 ? mp + 3 : mp - 9;
    const LONGLONG year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Checked before the first field is written, so a refused value leaves *systemTime untouched
    // and the year fits its WORD.
    if (year > 30827) return FALSE;
    systemTime->wYear = static_cast<WORD>(year);
    systemTime->wMonth = static_cast<WORD>(month);
    systemTime->wDay = static_cast<WORD>(day);
    // 1601-01-01 was a Monday.
    systemTime->wDayOfWeek = static_cast<WORD>((days1601 + 1) % 7);
    systemTime->wHour = static_cast<WORD>(dayMs / 3600000);
    systemTime->wMinute = static_cast<WORD>(dayMs / 60000 % 60);
    systemTime->wSecond = static_cast<WORD>(dayMs / 1000 % 60);
    systemTime->wMilliseconds = static_cast<WORD>(dayMs % 1000);
    return TRUE;
}
