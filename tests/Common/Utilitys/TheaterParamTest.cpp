/*
 * Checks which of the ten floats ResetTail rewrites: 1 to 5 become 0, 6 becomes 1, the others
 * stay.
 */
#include <gtest/gtest.h>

#include "Common/Utilitys/TheaterParam.h"

TEST(TheaterParamTest, ResetTailKeepsTheFirstAndTheLastThree) {
    STheaterParam param;
    param.Init();
    EXPECT_EQ(param.values[0], 1.0f);
    EXPECT_EQ(param.values[6], 1.0f);
    param.SetFirst(6.5f);
    for (int i = 1; i < 10; ++i) param.values[i] = 9.0f;
    param.ResetTail();
    const float expected[10] = {6.5f, 0, 0, 0, 0, 0, 1, 9.0f, 9.0f, 9.0f};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(param.values[i], expected[i]) << i;
    // Init clears the 9.0 values, so the last three now stay at 0.
    param.Init();
    param.SetFirst(3.0f);
    param.ResetTail();
    const float fresh[10] = {3.0f, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(param.values[i], fresh[i]) << i;
}
