// The XInput library in the shape the engine calls it, on SDL2's game-controller interface. It
// is part of this layer rather than a file in the install folder.
//
// What a caller may rely on:
// - User index 0 is the first SDL game controller that is attached (the next one takes over when
//   it goes); indices 1 to 3 have no pad.
// - Buttons, triggers and sticks in XInput's layout and units: sticks -32768..32767 with up
//   positive, triggers 0..255. The packet number grows whenever the state changes.
// - Every read asks SDL for the device's newest state under SDL's joystick lock, so any thread
//   may read, as the engine's poll thread does.
// - Motor speeds go to the pad's rumble when they change (a running rumble is renewed about
//   every half minute by later requests); without a pad the request succeeds and does nothing.
#pragma once

#include "Platform/win/WinError.h"

constexpr DWORD ERROR_BAD_ARGUMENTS = 160;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;
constexpr DWORD XUSER_MAX_COUNT = 4;

constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;

struct XINPUT_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    SHORT sThumbLX;
    SHORT sThumbLY;
    SHORT sThumbRX;
    SHORT sThumbRY;
};
struct XINPUT_STATE {
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};
static_assert(sizeof(XINPUT_STATE) == 16);
struct XINPUT_VIBRATION {
    WORD wLeftMotorSpeed;   // the low-frequency motor
    WORD wRightMotorSpeed;  // the high-frequency motor
};

namespace Platform {
// Starts SDL's game-controller interface for the two calls below, once for the process; false
// (with a debugger line) where SDL cannot, and the calls then see no pad.
bool LoadXInput();
}  // namespace Platform

// ERROR_SUCCESS with the state; ERROR_DEVICE_NOT_CONNECTED (state zeroed) without a pad;
// ERROR_BAD_ARGUMENTS for a null state or an index from XUSER_MAX_COUNT up.
DWORD UXInputGetState(DWORD userIndex, XINPUT_STATE* state);
// ERROR_SUCCESS, also without a pad; ERROR_BAD_ARGUMENTS as above.
DWORD UXInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration);
