/*
 * Checks that a timed ramp or tween reports running until its time is used up, then stands exactly
 * on its target.
 */
#include "Game/battlepart/battlecommon/BattleTween.h"

#include <gtest/gtest.h>

#include "Common/vgs/VGSMotion.h"

namespace {

// A 16.16 step that falls short of the target over its time still ends exactly on it.
TEST(BattleTweenTest, AFixedRampEndsOnItsTarget) {
    // 255 * 65536 / 600 is 27852.8, so the cut-off step would end 480 short. 37 steps of 16 use
    // 592 of the 600; the 38th ends it.
    SFixedRamp ramp{600, 27852, 0, 255};
    INT steps = 0;
    while (ramp.Step(16))
        ++steps;
    EXPECT_EQ(steps, 37);
    EXPECT_EQ(ramp.value, 255 * 65536);
    EXPECT_LE(ramp.remaining, 0);
}

TEST(BattleTweenTest, AThreeAxisTweenStartsFinishedAndRunsItsAxesTogether) {
    CTween3 t;
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.Step(16));
    EXPECT_EQ(t.x.GetCurrent(), 0.0f);
    EXPECT_EQ(t.z.GetCurrent(), 0.0f);

    // Halfway, x is (400 + 88) / 2 = 244 and y is 10 / 2 = 5.
    t.Start(400, 400, 0, 0, 88, 10, 0, 0);
    EXPECT_TRUE(t.Step(200));
    EXPECT_FLOAT_EQ(t.x.GetCurrent(), 244.0f);
    EXPECT_FLOAT_EQ(t.y.GetCurrent(), 5.0f);
    EXPECT_FALSE(t.Step(200));
    EXPECT_EQ(t.x.GetCurrent(), 88.0f);
    EXPECT_EQ(t.y.GetCurrent(), 10.0f);
}

}  // namespace
