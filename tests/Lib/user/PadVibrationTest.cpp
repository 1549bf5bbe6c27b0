#include "Lib/user/PadVibration.h"

#include <gtest/gtest.h>

namespace {

TEST(PadVibrationTest, SetMotorKeepsTheStrengthOnlyWithADuration) {
    struct SCase {
        DWORD motor;
        WORD strength;
        DWORD duration;
        HRESULT result;
        WORD keptStrength;
    };
    const SCase cases[] = {
        {1, 0xFFFF, 500, S_OK, 0xFFFF},
        {0, 0x8000, 0, S_OK, 0},
        {2, 0xFFFF, 500, E_INVALIDARG, 0},
    };
    for (const SCase& c : cases) {
        CPadVibration vibration;
        EXPECT_EQ(vibration.SetMotor(c.motor, c.strength, c.duration), c.result) << c.motor;
        EXPECT_EQ(vibration.GetStrength(c.motor), c.keptStrength) << c.motor;
        EXPECT_EQ(vibration.GetDuration(c.motor), c.result == S_OK ? c.duration : 0u) << c.motor;
    }
}

}  // namespace
