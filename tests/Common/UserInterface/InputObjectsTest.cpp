/*
 * Checks that a short rumble sets strength and duration on both motors of the shared
 * g_PadVibration, which is zeroed before and after so nothing carries over.
 */
#include "Common/UserInterface/InputObjects.h"

#include <gtest/gtest.h>

namespace {

TEST(InputObjectsTest, AShortRumbleDrivesBothMotorsAtFullStrengthForHalfASecond) {
    g_PadVibration.SetMotor(0, 0, 0);
    g_PadVibration.SetMotor(1, 0, 0);
    VibratePadShort();
    for (DWORD motor : {0u, 1u}) {
        EXPECT_EQ(g_PadVibration.GetStrength(motor), 0xFFFF) << motor;
        EXPECT_EQ(g_PadVibration.GetDuration(motor), 500) << motor;
    }
    g_PadVibration.SetMotor(0, 0, 0);
    g_PadVibration.SetMotor(1, 0, 0);
}

}  // namespace
