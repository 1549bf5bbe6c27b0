/*
 * Answers XInput's state and vibration calls for one pad, user 0, from SDL's game controllers.
 * Both calls start SDL's pads on first use, take SDL's joystick lock and then the pad's lock, and
 * let InrController keep or find a controller. Reading converts SDL's buttons and axes to XInput's
 * form and counts changes in the packet number; vibration goes through CRumble.
 */
#include "Platform/input/XInput.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Platform/input/PadBackend.h"

namespace {

struct SButtonRow {
    SDL_GameControllerButton button;
    WORD bit;
};
// Maps each button to its wButtons bit. A button without a row, such as the guide button, is not
// reported.
constexpr SButtonRow BUTTON_ROWS[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
};

// Taken after SDL's joystick lock, never before it.
struct SPad {
    std::mutex mutex;
    SDL_GameController* controller = nullptr;
    // The last reading, kept to tell whether the packet number must move.
    XINPUT_GAMEPAD last{};
    // Goes on counting when another controller takes over.
    DWORD packet = 0;
    Platform::Inr::CRumble rumble;
};

SPad& Pad() {
    // Never destroyed, so calls during program exit still find it.
    static auto* pad = new SPad;
    return *pad;
}

std::once_flag g_loadOnce;
bool g_loaded = false;

// SDL's joystick lock and the pad's lock held.
SDL_GameController* InrController(SPad& pad) {
    // Keeps the current controller while it is attached, so a second pad does not take over.
    if (pad.controller && SDL_GameControllerGetAttached(pad.controller)) return pad.controller;
    if (pad.controller) SDL_GameControllerClose(pad.controller);
    pad.controller = nullptr;
    // The next controller has received no motor speeds yet, so its first request must go out even
    // if the speeds are unchanged.
    pad.rumble.Reset();
    // Takes the first visible game controller that opens; one that fails to open leaves null and
    // the search goes on.
    for (int index = 0; index < SDL_NumJoysticks() && !pad.controller; ++index) {
        if (SDL_IsGameController(index) && Platform::Inr::PadVisible(index))
            pad.controller = SDL_GameControllerOpen(index);
    }
    return pad.controller;
}

BYTE InrTrigger(Sint16 value) {
    // Scales 0..32767 to 0..255, rounding down: 16384 gives 127 and 32767 gives 255. Negative
    // values count as released.
    return static_cast<BYTE>(std::max<int>(value, 0) * 255 / 32767);
}

// SDL's sticks grow downwards, XInput's upwards.
SHORT InrUp(Sint16 value) {
    // Negated as an int, because -32768 becomes 32768, which a SHORT cannot hold; it is cut to
    // 32767. At the other end 32767 gives -32767.
    return static_cast<SHORT>(std::min(-static_cast<int>(value), 32767));
}

XINPUT_GAMEPAD InrRead(SDL_GameController* controller) {
    XINPUT_GAMEPAD pad{};
    for (const SButtonRow& row : BUTTON_ROWS) {
        if (SDL_GameControllerGetButton(controller, row.button)) pad.wButtons |= row.bit;
    }
    pad.bLeftTrigger = InrTrigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.bRightTrigger = InrTrigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.sThumbLX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad.sThumbLY = InrUp(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    pad.sThumbRX = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.sThumbRY = InrUp(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return pad;
}

}  // namespace

namespace Platform {

bool LoadXInput() {
    // Runs once, and later calls get the same answer, a failure included.
    std::call_once(g_loadOnce, [] { g_loaded = Inr::StartPads(); });
    return g_loaded;
}

}  // namespace Platform

DWORD UXInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    if (!state || userIndex >= XUSER_MAX_COUNT) return ERROR_BAD_ARGUMENTS;
    // Cleared before the connection test, so a missing pad leaves zeros rather than old input.
    std::memset(state, 0, sizeof(*state));
    if (!Platform::LoadXInput() || userIndex != 0) return ERROR_DEVICE_NOT_CONNECTED;
    SPad& pad = Pad();
    // Taken before the pad's lock, the order both calls must keep to avoid a deadlock. SDL's lock
    // is recursive, so the SDL calls below may take it again.
    SDL_LockJoysticks();
    // Brings the values up to date, so the caller need not pump SDL events first.
    SDL_JoystickUpdate();
    DWORD result = ERROR_DEVICE_NOT_CONNECTED;
    {
        std::lock_guard lock(pad.mutex);
        if (SDL_GameController* controller = InrController(pad)) {
            const XINPUT_GAMEPAD read = InrRead(controller);
            // An unchanged reading keeps its number, so callers can skip it. last starts at zero:
            // an idle first reading stays at packet 0, one with a button held gives 1.
            if (std::memcmp(&read, &pad.last, sizeof(read)) != 0) ++pad.packet;
            pad.last = read;
            state->dwPacketNumber = pad.packet;
            state->Gamepad = read;
            result = ERROR_SUCCESS;
        }
    }
    SDL_UnlockJoysticks();
    return result;
}

DWORD UXInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) {
    if (!vibration || userIndex >= XUSER_MAX_COUNT) return ERROR_BAD_ARGUMENTS;
    // A missing pad is no error here, unlike in UXInputGetState.
    if (!Platform::LoadXInput() || userIndex != 0) return ERROR_SUCCESS;
    SPad& pad = Pad();
    SDL_LockJoysticks();
    {
        std::lock_guard lock(pad.mutex);
        if (SDL_GameController* controller = InrController(pad)) {
            // SDL's low-frequency motor is XInput's left one and the high-frequency motor the
            // right one. The result is not passed on; after a failure CRumble sends again at the
            // next call.
            pad.rumble.Send(SDL_GameControllerGetJoystick(controller), vibration->wLeftMotorSpeed,
                            vibration->wRightMotorSpeed);
        }
    }
    SDL_UnlockJoysticks();
    return ERROR_SUCCESS;
}
