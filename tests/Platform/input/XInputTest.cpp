/*
 * Checks how SDL game controllers appear through UXInputGetState and UXInputSetState, mostly at
 * user index 0. The tests change buttons and axes on a pad from the test kit and read them back
 * through Read, which also checks the return code. They cover the empty slot and bad arguments,
 * the mapping of buttons and axes, the packet number, the hand-over to a second controller and the
 * motor speeds that reach the pad.
 */
#include "Platform/input/XInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/PadKit.h"

namespace {

using TestSupport::MakeController;
using TestSupport::MakeJoystick;

XINPUT_STATE Read(DWORD expected = ERROR_SUCCESS) {
    XINPUT_STATE state;
    // Fills the state with a pattern first, so a field the call leaves unwritten can't pass for
    // zero.
    std::memset(&state, 0xCD, sizeof state);
    EXPECT_EQ(UXInputGetState(0, &state), expected);
    return state;
}

class XInputTest : public ::testing::Test {
protected:
    TestSupport::CPadScope m_pads;
};

TEST_F(XInputTest, WithoutAControllerNothingIsConnectedAndMotorsSucceed) {
    const auto stick = MakeJoystick();  // a plain joystick is no XInput pad
    const XINPUT_STATE state = Read(ERROR_DEVICE_NOT_CONNECTED);
    const XINPUT_STATE zero{};
    // Covers the whole structure, packet number included: a failed read must still clear what the
    // caller passed in.
    EXPECT_EQ(std::memcmp(&state, &zero, sizeof state), 0);
    XINPUT_VIBRATION vibration{100, 200};
    EXPECT_EQ(UXInputSetState(0, &vibration), ERROR_SUCCESS);
    XINPUT_STATE other;
    EXPECT_EQ(UXInputGetState(1, &other), ERROR_DEVICE_NOT_CONNECTED);
    // XUSER_MAX_COUNT is the first index out of range, so it is a bad argument, while index 1 is
    // valid but empty.
    EXPECT_EQ(UXInputGetState(XUSER_MAX_COUNT, &other), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(UXInputGetState(0, nullptr), ERROR_BAD_ARGUMENTS);
    EXPECT_EQ(UXInputSetState(0, nullptr), ERROR_BAD_ARGUMENTS);
}

TEST_F(XInputTest, ControllerReadsInXInputLayoutAndUnits) {
    const auto pad = MakeController();
    const struct {
        SDL_GameControllerButton button;
        WORD bit;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
        {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
    };
    for (const auto& b : buttons) {
        pad->SetButton(b.button, true);
        // Compares the full button word, so a press that also set a second bit would fail. The
        // guide button has no bit and must read as 0.
        EXPECT_EQ(Read().Gamepad.wButtons, b.bit) << b.button;
        pad->SetButton(b.button, false);
    }

    // Each row sets one of thumb and trigger and leaves the other null. SDL's y axis grows
    // downwards, so it is negated: -32768 would become 32768, which a SHORT can't hold, and stops
    // at 32767. The triggers spread the whole axis over 0 to 255: for 0 that is 32768 * 255 /
    // 65535 = 127.5, cut to 127.
    const struct {
        SDL_GameControllerAxis axis;
        SHORT value;
        SHORT XINPUT_GAMEPAD::*thumb;
        BYTE XINPUT_GAMEPAD::*trigger;
        int expected;
    } axes[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, &XINPUT_GAMEPAD::sThumbLX, nullptr, -32768},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, &XINPUT_GAMEPAD::sThumbLY, nullptr, 32767},  // up is positive
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, &XINPUT_GAMEPAD::sThumbLY, nullptr, -32767},
        {SDL_CONTROLLER_AXIS_RIGHTX, 1000, &XINPUT_GAMEPAD::sThumbRX, nullptr, 1000},
        {SDL_CONTROLLER_AXIS_RIGHTY, -5, &XINPUT_GAMEPAD::sThumbRY, nullptr, 5},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, nullptr, &XINPUT_GAMEPAD::bLeftTrigger, 255},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, nullptr, &XINPUT_GAMEPAD::bRightTrigger, 127},  // half way
    };
    for (const auto& a : axes) {
        pad->SetAxis(a.axis, a.value);
        const XINPUT_GAMEPAD read = Read().Gamepad;
        EXPECT_EQ(a.thumb ? int{read.*a.thumb} : int{read.*a.trigger}, a.expected)
            << a.axis << " " << a.value;
    }

    const DWORD packet = Read().dwPacketNumber;
    EXPECT_EQ(Read().dwPacketNumber, packet) << "no change, same packet";
    pad->SetButton(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_NE(Read().dwPacketNumber, packet);
}

TEST_F(XInputTest, TheNextControllerTakesOverWhenTheFirstGoes) {
    auto first = MakeController("first");
    const auto second = MakeController("second");
    second->SetButton(SDL_CONTROLLER_BUTTON_X, true);
    EXPECT_EQ(Read().Gamepad.wButtons, 0) << "the first controller is read";
    // Index 0 must move on to the second pad, whose button was already down before the change.
    first->Detach();
    EXPECT_EQ(Read().Gamepad.wButtons, XINPUT_GAMEPAD_X);
}

TEST_F(XInputTest, MotorSpeedsReachThePadWhenTheyChange) {
    const auto pad = MakeController();
    XINPUT_VIBRATION vibration{1000, 2000};
    ASSERT_EQ(UXInputSetState(0, &vibration), ERROR_SUCCESS);
    ASSERT_EQ(UXInputSetState(0, &vibration), ERROR_SUCCESS);
    vibration = {0, 0};
    ASSERT_EQ(UXInputSetState(0, &vibration), ERROR_SUCCESS);
    const auto rumbles = pad->Rumbles();
    // Three calls give two rumbles: the repeated 1000 and 2000 are not sent again, but the change
    // to zero is, or the motors would keep running.
    ASSERT_EQ(rumbles.size(), 2u);
    EXPECT_EQ(rumbles[0].low, 1000);
    EXPECT_EQ(rumbles[0].high, 2000);
    EXPECT_EQ(rumbles[1].low, 0);
    EXPECT_EQ(rumbles[1].high, 0);
}

}  // namespace
