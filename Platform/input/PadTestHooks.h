// Test hooks of the pad stand-ins: pads made in-process (SDL's virtual joysticks), so that every
// pad path runs without a device. A change reaches SDL at once, as a device reports each change,
// so a press and release between two reads are two reported changes.
#pragma once

#include <memory>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace Platform {

// While on, DirectInput and XInput see only virtual pads, so that a pad on the test machine
// changes nothing. Off at start.
void SetVirtualPadsOnly(bool only);

// A game controller's axes and buttons as SetAxis and SetButton number them, and the bits of a
// hat (a diagonal sets two; 0 is centred).
enum EPadAxis : int {
    PAD_AXIS_LEFT_X,
    PAD_AXIS_LEFT_Y,
    PAD_AXIS_RIGHT_X,
    PAD_AXIS_RIGHT_Y,
    PAD_AXIS_LEFT_TRIGGER,
    PAD_AXIS_RIGHT_TRIGGER,
};
enum EPadButton : int {
    PAD_BUTTON_A,
    PAD_BUTTON_B,
    PAD_BUTTON_X,
    PAD_BUTTON_Y,
    PAD_BUTTON_BACK,
    PAD_BUTTON_GUIDE,
    PAD_BUTTON_START,
    PAD_BUTTON_LEFT_STICK,
    PAD_BUTTON_RIGHT_STICK,
    PAD_BUTTON_LEFT_SHOULDER,
    PAD_BUTTON_RIGHT_SHOULDER,
    PAD_BUTTON_UP,
    PAD_BUTTON_DOWN,
    PAD_BUTTON_LEFT,
    PAD_BUTTON_RIGHT,
};
constexpr BYTE PAD_HAT_CENTRED = 0;
constexpr BYTE PAD_HAT_UP = 1;
constexpr BYTE PAD_HAT_RIGHT = 2;
constexpr BYTE PAD_HAT_DOWN = 4;
constexpr BYTE PAD_HAT_LEFT = 8;

struct SVirtualPadDesc {
    bool gameController = false;  // SDL's standard controller layout (15 buttons, 6 axes)
    int axes = 8;                 // the rest apply to a plain joystick only
    int buttons = 32;
    int hats = 4;
    bool rumble = true;
    const char* name = "virtual pad";
};

class CVirtualPad {
public:
    // Attached at once; IsAttached tells whether SDL took it.
    explicit CVirtualPad(const SVirtualPadDesc& desc);
    ~CVirtualPad();  // detaches
    CVirtualPad(const CVirtualPad&) = delete;
    CVirtualPad& operator=(const CVirtualPad&) = delete;

    bool IsAttached() const;
    // Axes -32768..32767, hats PAD_HAT_* bits. A game controller's axes and buttons are
    // EPadAxis and EPadButton; its triggers rest at -32768.
    void SetAxis(int axis, SHORT value);
    void SetButton(int button, bool down);
    void SetHat(int hat, BYTE bits);
    void Detach();

    struct SRumble {
        WORD low;
        WORD high;
    };
    // Every motor request that reached the pad, oldest first.
    std::vector<SRumble> Rumbles() const;

    struct SState;  // what SDL's callbacks reach

private:
    std::unique_ptr<SState> m_state;
};

}  // namespace Platform
