/*
 * Checks the clock calls on both of their paths: an injected source must come back unchanged, and
 * with the source removed real time must flow again. The injected lambdas capture locals by
 * reference, so each test passes nullptr before its local goes out of scope. The later checks then
 * run against the real clocks.
 */
#include "Platform/win/WinTime.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>

namespace {

TEST(WinTimeTest, TickSourceCanBeInjectedAndRemoved) {
    DWORD now = 0xFFFFFFF0u;
    Platform::SetTimeSource([&] { return now; });
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    now += 0x20;  // wraps as the real counter does
    EXPECT_EQ(timeGetTime(), 0x10u);
    Platform::SetTimeSource(nullptr);

    timespec real{};
    ::clock_gettime(CLOCK_MONOTONIC, &real);
    // Worked out in 64 bits and then cut to 32, so the expected value wraps just as a DWORD tick
    // count does.
    const auto expected =
        static_cast<DWORD>(static_cast<std::uint64_t>(real.tv_sec) * 1000 + real.tv_nsec / 1000000);
    const DWORD first = timeGetTime();
    EXPECT_LE(first - expected, 1000u);  // the monotonic clock, not the injected one
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

TEST(WinTimeTest, LocalTimeCanBeInjectedAndIsConsistentOtherwise) {
    const SYSTEMTIME fixed{2024, 2, 4, 29, 23, 59, 58, 999};
    Platform::SetLocalTimeSource([&] { return fixed; });
    SYSTEMTIME got{};
    GetLocalTime(&got);
    EXPECT_EQ(got.wYear, 2024);
    EXPECT_EQ(got.wDay, 29);
    EXPECT_EQ(got.wMilliseconds, 999);
    Platform::SetLocalTimeSource(nullptr);

    GetLocalTime(&got);
    EXPECT_GE(got.wYear, 2024);
    // These two stop the test, because the date built below needs a month from 1 to 12.
    ASSERT_GE(got.wMonth, 1);
    ASSERT_LE(got.wMonth, 12);
    EXPECT_LE(got.wHour, 23);
    EXPECT_LE(got.wMilliseconds, 999);
    // The day of the week belongs to the date (0 is Sunday).
    const std::chrono::year_month_day date{std::chrono::year(got.wYear), std::chrono::month(got.wMonth),
                                           std::chrono::day(got.wDay)};
    EXPECT_EQ(got.wDayOfWeek, std::chrono::weekday(std::chrono::sys_days(date)).c_encoding());

    LARGE_INTEGER frequency{}, a{}, b{};
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_GT(frequency.QuadPart, 0);
    EXPECT_TRUE(QueryPerformanceCounter(&a));
    EXPECT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_GE(b.QuadPart, a.QuadPart);
}

}  // namespace
