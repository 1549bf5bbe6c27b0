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
    // Indices and values as SDL numbers them: axes -32768..32767, hat bits SDL_HAT_*. A game
    // controller's axes and buttons are in SDL's controller order; its triggers rest at -32768.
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
