/*
 * Checks how a count of milliseconds is split into its parts, from zero up to the ceiling and with
 * null outputs.
 */
#include "Common/SaveRecord/PlayTime.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayTimeTest, SplitsIntoHoursMinutesSecondsAndMilliseconds) {
    // 3723004 is 3600000 + 2 x 60000 + 3 x 1000 + 4; from 10000 hours on the result stays at the
    // maximum.
    const struct {
        ULONGLONG ms;
        DWORD h, m, s, milli;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {3723004, 1, 2, 3, 4},
        {PLAY_TIME_MAX_MS, 9999, 59, 59, 999},
        {10000ull * 3600000, 9999, 59, 59, 999},
        {~0ull, 9999, 59, 59, 999},
    };
    for (const auto& c : cases) {
        DWORD h = 1, m = 1, s = 1, milli = 1;
        EXPECT_EQ(SplitTimeMs(c.ms, &h, &m, &s, &milli), 0);
        EXPECT_EQ(h, c.h) << c.ms;
        EXPECT_EQ(m, c.m) << c.ms;
        EXPECT_EQ(s, c.s) << c.ms;
        EXPECT_EQ(milli, c.milli) << c.ms;
    }
    EXPECT_EQ(SplitTimeMs(5000, nullptr, nullptr, nullptr, nullptr), 0);
}

}  // namespace
