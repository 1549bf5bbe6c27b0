// SDL keys to Windows virtual keys and set-1 scan codes, laid out as the Japanese 106/109
// keyboard: the keys that the key settings name ("@", "[", ":", "^", "]", "\", the ろ key) are
// the virtual keys that layout gives at each position.
#pragma once

#include <SDL.h>

#include "Platform/win/WinTypes.h"

namespace Platform::Inr {

struct SKeyCode {
    BYTE vk;
    BYTE scan;
    bool extended;
};
// {0, 0, false} for a key Windows has no virtual key for.
SKeyCode MapSdlKey(SDL_Scancode scancode, SDL_Keycode keycode);
// The first key of the table that gives the virtual key; SDL_SCANCODE_UNKNOWN for none.
SDL_Scancode ScancodeOfVirtualKey(BYTE vk);

}  // namespace Platform::Inr
