/*
 * Keeps which keys and mouse buttons are down, once as input arrives and once as messages are
 * taken from the queue. SetKeyDown moves the first view and NoteTakenMessage the second, which
 * GetKeyboardState and GetKeyState answer from. NoteTakenMessage also collects new presses until
 * TakeKeyTaps hands them out and clears them. One mutex guards all three arrays, and lock states
 * come from SDL at the time of the question.
 */
#include "Platform/input/Keyboard.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

#include "Platform/input/KeyboardInternal.h"
#include "Platform/win/VirtualKey.h"

namespace {

// The arrays are indexed by virtual key; 256 entries cover every BYTE, so the BYTE functions need
// no range check.
struct SKeyState {
    std::mutex mutex;
    // The arrival view, which also feeds MouseKeyFlags.
    bool keys[256] = {};
    bool keysAtMessage[256] = {};
    // Set by a press and not cleared by its release, so a short tap survives until TakeKeyTaps.
    bool pressedSinceTaken[256] = {};
};

// Never destroyed: window threads may still report keys while the program exits.
SKeyState& State() {
    static auto* state = new SKeyState;
    return *state;
}

BYTE InrToggleBit(int virtualKey, SDL_Keymod mods) {
    switch (virtualKey) {
        case VK_CAPITAL:
            return (mods & KMOD_CAPS) ? 1 : 0;
        case VK_NUMLOCK:
            return (mods & KMOD_NUM) ? 1 : 0;
        case VK_SCROLL:
            return (mods & KMOD_SCROLL) ? 1 : 0;
        default:
            return 0;
    }
}

}  // namespace

namespace Platform::Inr {

bool IsKeyDown(BYTE vk) {
    std::lock_guard lock(State().mutex);
    return State().keys[vk];
}

void SetKeyDown(BYTE vk, bool down) {
    std::lock_guard lock(State().mutex);
    State().keys[vk] = down;
}

bool IsKeyDownAtMessage(BYTE vk) {
    std::lock_guard lock(State().mutex);
    return State().keysAtMessage[vk];
}

void NoteTakenMessage(const MSG& msg) {
    // Holds for key messages only; the mouse cases replace it, because their wParam carries button
    // flags.
    BYTE vk = static_cast<BYTE>(msg.wParam & 0xFF);
    bool down = false;
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            down = true;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            vk = VK_LBUTTON;
            down = msg.message == WM_LBUTTONDOWN;
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            vk = VK_RBUTTON;
            down = msg.message == WM_RBUTTONDOWN;
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            vk = VK_MBUTTON;
            down = msg.message == WM_MBUTTONDOWN;
            break;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
            // The low word of wParam holds MK_ flags; which X button moved is in the high word.
            vk = GET_XBUTTON_WPARAM(msg.wParam) == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
            down = msg.message == WM_XBUTTONDOWN;
            break;
        default:
            // Leaves before the lock, so other messages change nothing.
            return;
    }
    // An auto-repeat (the key was down before) is no new press.
    const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    // KF_REPEAT is 0x4000 in the high word, bit 30 of lParam: 0x401E0001 shifts to 0x401E and
    // counts as a repeat. Mouse messages keep coordinates in lParam, hence the keyDown test.
    const bool repeat = keyDown && ((static_cast<DWORD>(msg.lParam) >> 16) & KF_REPEAT) != 0;
    std::lock_guard lock(State().mutex);
    State().keysAtMessage[vk] = down;
    if (down && !repeat) State().pressedSinceTaken[vk] = true;
}

void ReleaseAllKeys() {
    std::lock_guard lock(State().mutex);
    // Clears the arrival view only; the message view follows with later messages or ResyncKeys.
    std::memset(State().keys, 0, sizeof(State().keys));
}

void ResyncKeys() {
    std::lock_guard lock(State().mutex);
    // Collected presses are left alone, so a resync neither adds nor loses a tap.
    std::memcpy(State().keysAtMessage, State().keys, sizeof(State().keys));
}

WORD MouseKeyFlags() {
    std::lock_guard lock(State().mutex);
    const bool* keys = State().keys;
    WORD flags = 0;
    if (keys[VK_LBUTTON]) flags |= MK_LBUTTON;
    if (keys[VK_RBUTTON]) flags |= MK_RBUTTON;
    if (keys[VK_SHIFT]) flags |= MK_SHIFT;
    if (keys[VK_CONTROL]) flags |= MK_CONTROL;
    if (keys[VK_MBUTTON]) flags |= MK_MBUTTON;
    if (keys[VK_XBUTTON1]) flags |= MK_XBUTTON1;
    if (keys[VK_XBUTTON2]) flags |= MK_XBUTTON2;
    return flags;
}

}  // namespace Platform::Inr

BOOL GetKeyboardState(BYTE* keys) {
    if (!keys) return FALSE;
    // A copy, so that the lock is not held while SDL is asked for the lock states.
    bool down[256];
    {
        std::lock_guard lock(State().mutex);
        std::memcpy(down, State().keysAtMessage, sizeof(down));
    }
    const SDL_Keymod mods = SDL_GetModState();
    for (int vk = 0; vk < 256; ++vk)
        keys[vk] = static_cast<BYTE>((down[vk] ? 0x80 : 0) | InrToggleBit(vk, mods));
    return TRUE;
}

BOOL Platform::TakeKeyTaps(BYTE* keys) {
    if (!keys) return FALSE;
    std::lock_guard lock(State().mutex);
    for (int vk = 0; vk < 256; ++vk)
        keys[vk] = State().pressedSinceTaken[vk] ? 0x80 : 0;
    std::memset(State().pressedSinceTaken, 0, sizeof(State().pressedSinceTaken));
    return TRUE;
}

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    const BYTE vk = static_cast<BYTE>(virtualKey);
    const int down = Platform::Inr::IsKeyDownAtMessage(vk) ? 0x8000 : 0;
    // Caps Lock held while on gives 0x8001, which is negative as a SHORT, so callers may test the
    // sign for down.
    return static_cast<SHORT>(down | InrToggleBit(vk, SDL_GetModState()));
}
