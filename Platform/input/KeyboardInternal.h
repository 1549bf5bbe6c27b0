// The one header through which the window layer reports keys, as SDL's video drivers report to
// its keyboard: Platform/win turns SDL's key and mouse-button events into messages and tells
// this folder which keys and buttons moved; Platform/input owns that state and answers from it
// (Keyboard.h). Not for callers outside the platform layer, and the window layer reaches no
// other internal header of this folder.
//
// SDL keys map to Windows virtual keys and set-1 scan codes laid out as the Japanese 106/109
// keyboard: the keys that the key settings name ("@", "[", ":", "^", "]", "\", the ろ key) are
// the virtual keys that layout gives at each position.
#pragma once

#include <SDL.h>

#include "Platform/win/ThreadMessage.h"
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

// The key and mouse-button state, in two views as Windows keeps them: as input arrives from SDL,
// which decides how key messages are made, and as of the last key or button message taken from
// the queue, which is what GetKeyState answers and what accelerators check. Any thread.
bool IsKeyDown(BYTE vk);
void SetKeyDown(BYTE vk, bool down);
bool IsKeyDownAtMessage(BYTE vk);
// Key and mouse-button messages move the second view; others are ignored.
void NoteTakenMessage(const MSG& msg);
// Focus lost: keys released elsewhere never come back as key-ups. Focus gained: the state of
// taken messages starts again from the keys as they are, as Windows resynchronises it.
void ReleaseAllKeys();
void ResyncKeys();
// The MK_ flags of the buttons and of Shift and Ctrl as input arrived.
WORD MouseKeyFlags();

}  // namespace Platform::Inr
