/*
 * Checks a sine lookup for whole degrees against known values and the math library, including
 * negative angles and angles beyond a full turn.
 */
#include "Common/ScenarioControl/SinDegree.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(SinDegreeTest, QuarterTurnsAndFoldedAnglesComeFromTheTable) {
    const struct {
        LONG degrees;
        double expected;
    } cases[] = {
        {0, 0.0},    {90, 1.0},   {180, -0.0}, {270, -1.0}, {1, 0.017452406696819}, {45, 0.707106781186548},
        {-30, -0.5}, {330, -0.5}, {450, 1.0},  {-360, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_NEAR(SinDegree(c.degrees), c.expected, 1e-8);
    }
    EXPECT_EQ(SinDegree(90), 1.0);
    EXPECT_EQ(SinDegree(270), -1.0);
    // Zero and negative zero compare equal, so the sign has to be checked separately.
    EXPECT_TRUE(std::signbit(SinDegree(180)));
    EXPECT_FALSE(std::signbit(SinDegree(0)));
    EXPECT_EQ(SinDegree(-30), SinDegree(330));
    EXPECT_EQ(SinDegree(450), SinDegree(90));
    // The ends of the integer range fold like any other angle.
    EXPECT_EQ(SinDegree(INT_MIN), SinDegree(INT_MIN % 360 + 360));
    EXPECT_EQ(SinDegree(INT_MAX), SinDegree(INT_MAX % 360));
}

TEST(SinDegreeTest, EveryWholeDegreeIsWithinTheTablesPrecision) {
    constexpr double kPi = 3.14159265358979323846;
    // Two full turns either way cover the folding on both sides of zero.
    for (LONG d = -720; d <= 720; ++d) {
        SCOPED_TRACE(d);
        EXPECT_NEAR(SinDegree(d), std::sin(d * kPi / 180), 1e-8);
    }
}

}  // namespace
