/*
 * Checks a value that rises from 0 to 255 over half a period and falls back, along with its phase
 * and cycle count. Each Advance adds to the phase left by the last one, so the steps of a run
 * depend on their order.
 */
#include "Common/AnimationControl/CircularBlinkMotion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SStep {
    DWORD advance;
    DWORD phase;
    WORD value;
    DWORD cycles;
};

// Steps from a fresh 1000 ms motion: the end of a period is not past it, the next millisecond is.
TEST(CircularBlinkMotionTest, AdvanceWrapsStrictlyPastThePeriodAndCountsOneCycle) {
    // One call adds at most one cycle here: 2500 ms passes two periods, leaves phase 500 and
    // counts 1. At 250 ms, 255 x 250 / 500 is cut to 127.
    const std::vector<std::vector<SStep>> runs = {
        {{500, 500, 255, 0}, {500, 1000, 0, 0}, {1, 1, 0, 1}},
        {{2500, 500, 255, 1}},
        {{250, 250, 127, 0}, {500, 750, 127, 0}},
    };
    for (const auto& run : runs) {
        CCircularBlinkMotion motion;
        for (const SStep& step : run) {
            EXPECT_EQ(motion.Advance(step.advance), step.value) << step.advance;
            EXPECT_EQ(motion.GetPhase(), step.phase);
            EXPECT_EQ(motion.GetCycles(), step.cycles);
        }
    }
}

TEST(CircularBlinkMotionTest, PeriodIsClampedAndResets) {
    CCircularBlinkMotion motion;
    motion.Advance(300);
    motion.SetPeriod(0);
    EXPECT_EQ(motion.GetPeriod(), 1u);
    EXPECT_EQ(motion.GetPhase(), 0u);
    motion.SetPeriod(40000);
    EXPECT_EQ(motion.GetPeriod(), 30000u);
}

TEST(CircularBlinkMotionTest, SetPhaseStartsAtTheFractionOfThePeriod) {
    CCircularBlinkMotion motion;
    motion.Advance(2500);
    // Whole turns are dropped and negatives wrap: 1.75 and -0.25 both start at 0.75, or 750 ms.
    EXPECT_EQ(motion.SetPhase(1.75f), 127);
    EXPECT_EQ(motion.GetPhase(), 750u);
    EXPECT_EQ(motion.GetCycles(), 0u);
    EXPECT_EQ(motion.SetPhase(-0.25f), 127);
    EXPECT_EQ(motion.GetPhase(), 750u);

    CCursorBlinkMotion cursor;
    EXPECT_EQ(cursor.GetPeriod(), 800u);
    EXPECT_EQ(cursor.SetPhase(0.5f), 255);
    EXPECT_EQ(cursor.GetPhase(), 400u);
}

}  // namespace
