#include "Common/ScenarioControl/ScenarioMode.h"

#include <gtest/gtest.h>

namespace {

TEST(ScenarioModeTest, ClearingSwitchesSkipAndAutoOff) {
    ScenarioSkipMode = 1;
    ScenarioAutoMode = 1;
    EXPECT_FALSE(ClearSkipAutoModes());
    EXPECT_EQ(ScenarioSkipMode, 0);
    EXPECT_EQ(ScenarioAutoMode, 0);
}

}  // namespace
