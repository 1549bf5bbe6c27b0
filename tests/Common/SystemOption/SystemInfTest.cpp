#include "Common/SystemOption/SystemInf.h"

#include <gtest/gtest.h>

#include "tests/support/LogCapture.h"

namespace {

TEST(SystemInfTest, DefaultsAreSixtyFpsAndStopWhenInactive) {
    CSystemInf settings;
    EXPECT_EQ(settings.GetFrameRateIndex(), 2u);
    EXPECT_EQ(settings.GetFrameInterval(), 16u);
    EXPECT_TRUE(settings.IsStopWhenInactive());
}

TEST(SystemInfTest, FrameRateChoiceOutsideZeroToFourIsRefused) {
    TestSupport::LogCapture log;
    CSystemInf settings;
    const DWORD intervals[] = {66, 33, 16, 1, 1};
    for (DWORD choice = 0; choice <= 4; ++choice) {
        ASSERT_TRUE(settings.SetFrameRateIndex(choice));
        EXPECT_EQ(settings.GetFrameInterval(), intervals[choice]) << choice;
    }
    EXPECT_FALSE(settings.SetFrameRateIndex(5));
    EXPECT_EQ(settings.GetFrameRateIndex(), 4u);
    EXPECT_TRUE(log.HasRecord("bad frame rate : 5"));
}

}  // namespace
