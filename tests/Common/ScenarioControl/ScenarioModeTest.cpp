/*
 * Checks that one call to ClearSkipAutoModes resets both global mode flags and answers false.
 */
#include "Common/ScenarioControl/ScenarioMode.h"

#include <gtest/gtest.h>

namespace {

TEST(ScenarioModeTest, ClearingSwitchesSkipAndAutoOff) {
    g_ScenarioSkipMode = 1;
    g_ScenarioAutoMode = 1;
    EXPECT_FALSE(ClearSkipAutoModes());
    EXPECT_EQ(g_ScenarioSkipMode, 0);
    EXPECT_EQ(g_ScenarioAutoMode, 0);
}

}  // namespace
