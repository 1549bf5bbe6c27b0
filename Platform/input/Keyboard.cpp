#include "Platform/input/Keyboard.h"

#include <SDL.h>

#include "Platform/win/VirtualKey.h"
#include "Platform/win/WindowInternal.h"

namespace {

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

BOOL GetKeyboardState(BYTE* keys) {
    if (!keys) return FALSE;
    bool down[256];
    Platform::Inr::CopyKeysAtMessage(down);
    const SDL_Keymod mods = SDL_GetModState();
    for (int vk = 0; vk < 256; ++vk)
        keys[vk] = static_cast<BYTE>((down[vk] ? 0x80 : 0) | InrToggleBit(vk, mods));
    return TRUE;
}

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    const BYTE vk = static_cast<BYTE>(virtualKey);
    const int down = Platform::Inr::IsKeyDownAtMessage(vk) ? 0x8000 : 0;
    return static_cast<SHORT>(down | InrToggleBit(vk, SDL_GetModState()));
}
