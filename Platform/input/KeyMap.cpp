// Letters and digits take their virtual key from the layout (SDL's key code), as Windows does;
// every other key from its position (SDL's scancode, which names positions as on a US keyboard).
#include "Platform/input/KeyboardInternal.h"

#include "Platform/win/VirtualKey.h"

namespace {

using Platform::Inr::SKeyCode;

// One key position and what it gives. MapSdlKey searches these rows by scancode and
// ScancodeOfVirtualKey by the virtual key inside code, so a changed row alters both directions.
struct SKeyRow {
    // Each scancode has one row. A second row for it would never be reached, because MapSdlKey
    // stops at the first match.
    SDL_Scancode scancode;
    // The whole answer for the position; the layout can later replace only its virtual key.
    SKeyCode code;
};

// The extended flag separates keys that share a scan code: 0x1C is the main Enter without it and
// the keypad Enter with it, 0x47 is keypad 7 without it and Home with it. Num Lock and Pause share
// 0x45, where Num Lock carries the flag. Row order matters to ScancodeOfVirtualKey: VK_SHIFT,
// VK_CONTROL, VK_MENU and VK_RETURN find the left or main key because its row stands first.
// Function keys and keypad digits have consecutive virtual keys, so VK_F1 + 4 is F5.
constexpr SKeyRow KEY_ROWS[] = {
    {SDL_SCANCODE_ESCAPE, {VK_ESCAPE, 0x01, false}},
    {SDL_SCANCODE_1, {'1', 0x02, false}},
    {SDL_SCANCODE_2, {'2', 0x03, false}},
    {SDL_SCANCODE_3, {'3', 0x04, false}},
    {SDL_SCANCODE_4, {'4', 0x05, false}},
    {SDL_SCANCODE_5, {'5', 0x06, false}},
    {SDL_SCANCODE_6, {'6', 0x07, false}},
    {SDL_SCANCODE_7, {'7', 0x08, false}},
    {SDL_SCANCODE_8, {'8', 0x09, false}},
    {SDL_SCANCODE_9, {'9', 0x0A, false}},
    {SDL_SCANCODE_0, {'0', 0x0B, false}},
    {SDL_SCANCODE_MINUS, {VK_OEM_MINUS, 0x0C, false}},
    {SDL_SCANCODE_EQUALS, {VK_OEM_7, 0x0D, false}},  // ^
    {SDL_SCANCODE_BACKSPACE, {VK_BACK, 0x0E, false}},
    {SDL_SCANCODE_TAB, {VK_TAB, 0x0F, false}},
    {SDL_SCANCODE_Q, {'Q', 0x10, false}},
    {SDL_SCANCODE_W, {'W', 0x11, false}},
    {SDL_SCANCODE_E, {'E', 0x12, false}},
    {SDL_SCANCODE_R, {'R', 0x13, false}},
    {SDL_SCANCODE_T, {'T', 0x14, false}},
    {SDL_SCANCODE_Y, {'Y', 0x15, false}},
    {SDL_SCANCODE_U, {'U', 0x16, false}},
    {SDL_SCANCODE_I, {'I', 0x17, false}},
    {SDL_SCANCODE_O, {'O', 0x18, false}},
    {SDL_SCANCODE_P, {'P', 0x19, false}},
    {SDL_SCANCODE_LEFTBRACKET, {VK_OEM_3, 0x1A, false}},   // @
    {SDL_SCANCODE_RIGHTBRACKET, {VK_OEM_4, 0x1B, false}},  // [
    {SDL_SCANCODE_RETURN, {VK_RETURN, 0x1C, false}},
    {SDL_SCANCODE_LCTRL, {VK_CONTROL, 0x1D, false}},
    {SDL_SCANCODE_A, {'A', 0x1E, false}},
    {SDL_SCANCODE_S, {'S', 0x1F, false}},
    {SDL_SCANCODE_D, {'D', 0x20, false}},
    {SDL_SCANCODE_F, {'F', 0x21, false}},
    {SDL_SCANCODE_G, {'G', 0x22, false}},
    {SDL_SCANCODE_H, {'H', 0x23, false}},
    {SDL_SCANCODE_J, {'J', 0x24, false}},
    {SDL_SCANCODE_K, {'K', 0x25, false}},
    {SDL_SCANCODE_L, {'L', 0x26, false}},
    {SDL_SCANCODE_SEMICOLON, {VK_OEM_PLUS, 0x27, false}},  // ;
    {SDL_SCANCODE_APOSTROPHE, {VK_OEM_1, 0x28, false}},    // :
    {SDL_SCANCODE_GRAVE, {VK_OEM_AUTO, 0x29, false}},      // 半角/全角
    {SDL_SCANCODE_LSHIFT, {VK_SHIFT, 0x2A, false}},
    {SDL_SCANCODE_BACKSLASH, {VK_OEM_6, 0x2B, false}},  // ] beside Enter
    {SDL_SCANCODE_NONUSHASH, {VK_OEM_6, 0x2B, false}},
    {SDL_SCANCODE_Z, {'Z', 0x2C, false}},
    {SDL_SCANCODE_X, {'X', 0x2D, false}},
    {SDL_SCANCODE_C, {'C', 0x2E, false}},
    {SDL_SCANCODE_V, {'V', 0x2F, false}},
    {SDL_SCANCODE_B, {'B', 0x30, false}},
    {SDL_SCANCODE_N, {'N', 0x31, false}},
    {SDL_SCANCODE_M, {'M', 0x32, false}},
    {SDL_SCANCODE_COMMA, {VK_OEM_COMMA, 0x33, false}},
    {SDL_SCANCODE_PERIOD, {VK_OEM_PERIOD, 0x34, false}},
    {SDL_SCANCODE_SLASH, {VK_OEM_2, 0x35, false}},
    {SDL_SCANCODE_RSHIFT, {VK_SHIFT, 0x36, false}},
    {SDL_SCANCODE_KP_MULTIPLY, {VK_MULTIPLY, 0x37, false}},
    {SDL_SCANCODE_LALT, {VK_MENU, 0x38, false}},
    {SDL_SCANCODE_SPACE, {VK_SPACE, 0x39, false}},
    {SDL_SCANCODE_CAPSLOCK, {VK_CAPITAL, 0x3A, false}},
    {SDL_SCANCODE_F1, {VK_F1, 0x3B, false}},
    {SDL_SCANCODE_F2, {VK_F1 + 1, 0x3C, false}},
    {SDL_SCANCODE_F3, {VK_F1 + 2, 0x3D, false}},
    {SDL_SCANCODE_F4, {VK_F4, 0x3E, false}},
    {SDL_SCANCODE_F5, {VK_F1 + 4, 0x3F, false}},
    {SDL_SCANCODE_F6, {VK_F1 + 5, 0x40, false}},
    {SDL_SCANCODE_F7, {VK_F1 + 6, 0x41, false}},
    {SDL_SCANCODE_F8, {VK_F1 + 7, 0x42, false}},
    {SDL_SCANCODE_F9, {VK_F1 + 8, 0x43, false}},
    {SDL_SCANCODE_F10, {VK_F10, 0x44, false}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {VK_NUMLOCK, 0x45, true}},
    {SDL_SCANCODE_SCROLLLOCK, {VK_SCROLL, 0x46, false}},
    {SDL_SCANCODE_KP_7, {VK_NUMPAD0 + 7, 0x47, false}},
    {SDL_SCANCODE_KP_8, {VK_NUMPAD0 + 8, 0x48, false}},
    {SDL_SCANCODE_KP_9, {VK_NUMPAD9, 0x49, false}},
    {SDL_SCANCODE_KP_MINUS, {VK_SUBTRACT, 0x4A, false}},
    {SDL_SCANCODE_KP_4, {VK_NUMPAD0 + 4, 0x4B, false}},
    {SDL_SCANCODE_KP_5, {VK_NUMPAD0 + 5, 0x4C, false}},
    {SDL_SCANCODE_KP_6, {VK_NUMPAD0 + 6, 0x4D, false}},
    {SDL_SCANCODE_KP_PLUS, {VK_ADD, 0x4E, false}},
    {SDL_SCANCODE_KP_1, {VK_NUMPAD0 + 1, 0x4F, false}},
    {SDL_SCANCODE_KP_2, {VK_NUMPAD0 + 2, 0x50, false}},
    {SDL_SCANCODE_KP_3, {VK_NUMPAD0 + 3, 0x51, false}},
    {SDL_SCANCODE_KP_0, {VK_NUMPAD0, 0x52, false}},
    {SDL_SCANCODE_KP_PERIOD, {VK_DECIMAL, 0x53, false}},
    {SDL_SCANCODE_NONUSBACKSLASH, {VK_OEM_102, 0x56, false}},
    {SDL_SCANCODE_F11, {VK_F12 - 1, 0x57, false}},
    {SDL_SCANCODE_F12, {VK_F12, 0x58, false}},
    {SDL_SCANCODE_INTERNATIONAL1, {VK_OEM_102, 0x73, false}},     // ろ
    {SDL_SCANCODE_INTERNATIONAL2, {VK_OEM_COPY, 0x70, false}},    // ひらがな
    {SDL_SCANCODE_INTERNATIONAL4, {VK_CONVERT, 0x79, false}},     // 変換
    {SDL_SCANCODE_INTERNATIONAL5, {VK_NONCONVERT, 0x7B, false}},  // 無変換
    {SDL_SCANCODE_INTERNATIONAL3, {VK_OEM_5, 0x7D, false}},       // ￥
    {SDL_SCANCODE_LANG5, {VK_OEM_AUTO, 0x29, false}},             // 半角/全角 as evdev names it
    {SDL_SCANCODE_KP_ENTER, {VK_RETURN, 0x1C, true}},
    {SDL_SCANCODE_RCTRL, {VK_CONTROL, 0x1D, true}},
    {SDL_SCANCODE_KP_DIVIDE, {VK_DIVIDE, 0x35, true}},
    {SDL_SCANCODE_PRINTSCREEN, {VK_SNAPSHOT, 0x37, true}},
    {SDL_SCANCODE_RALT, {VK_MENU, 0x38, true}},
    {SDL_SCANCODE_PAUSE, {VK_PAUSE, 0x45, false}},
    {SDL_SCANCODE_HOME, {VK_HOME, 0x47, true}},
    {SDL_SCANCODE_UP, {VK_UP, 0x48, true}},
    {SDL_SCANCODE_PAGEUP, {VK_PRIOR, 0x49, true}},
    {SDL_SCANCODE_LEFT, {VK_LEFT, 0x4B, true}},
    {SDL_SCANCODE_RIGHT, {VK_RIGHT, 0x4D, true}},
    {SDL_SCANCODE_END, {VK_END, 0x4F, true}},
    {SDL_SCANCODE_DOWN, {VK_DOWN, 0x50, true}},
    {SDL_SCANCODE_PAGEDOWN, {VK_NEXT, 0x51, true}},
    {SDL_SCANCODE_INSERT, {VK_INSERT, 0x52, true}},
    {SDL_SCANCODE_DELETE, {VK_DELETE, 0x53, true}},
    {SDL_SCANCODE_LGUI, {VK_LWIN, 0x5B, true}},
    {SDL_SCANCODE_RGUI, {VK_RWIN, 0x5C, true}},
    {SDL_SCANCODE_APPLICATION, {VK_APPS, 0x5D, true}},
};

}  // namespace

namespace Platform::Inr {

// Starts from the row of the position, then lets the layout replace the virtual key of a letter or
// digit. The scan code and the extended flag stay those of the position. On a French layout the
// key at the US Q position reports SDLK_a: its row gives {'Q', 0x10, false} and the answer is
// {'A', 0x10, false}.
SKeyCode MapSdlKey(SDL_Scancode scancode, SDL_Keycode keycode) {
    // A position without a row keeps scan code 0, though the layout step below can still give it a
    // letter's virtual key.
    SKeyCode code{0, 0, false};
    for (const SKeyRow& row : KEY_ROWS) {
        if (row.scancode == scancode) {
            code = row.code;
            break;
        }
    }
    // SDL's letter key codes are the lower-case ASCII letters and Windows' virtual keys the
    // upper-case ones, so the offset carries over: SDLK_c is 2 past SDLK_a and gives 'C'. The
    // position is not tested, since a layout may put a letter on a punctuation key, as the French
    // one does with M.
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        code.vk = static_cast<BYTE>('A' + (keycode - SDLK_a));
    } else if (keycode >= SDLK_0 && keycode <= SDLK_9 && scancode >= SDL_SCANCODE_1 &&
               scancode <= SDL_SCANCODE_0) {
        // Reached only for the digit row, whose scancodes run from 1 to 9 and then 0. Where the
        // layout gives other characters there, as the French one does unshifted, the key code is
        // no digit and the row's own digit stands.
        code.vk = static_cast<BYTE>('0' + (keycode - SDLK_0));
    }
    return code;
}

// Searches in table order without asking the layout, so 'A' gives SDL_SCANCODE_A whatever letter
// that key types. VK_OEM_102 gives SDL_SCANCODE_NONUSBACKSLASH, whose row comes before
// SDL_SCANCODE_INTERNATIONAL1.
SDL_Scancode ScancodeOfVirtualKey(BYTE vk) {
    for (const SKeyRow& row : KEY_ROWS) {
        // 0 means no virtual key in MapSdlKey's answer, so it must match no row.
        if (vk != 0 && row.code.vk == vk) return row.scancode;
    }
    // Also the answer for mouse buttons such as VK_LBUTTON, which have no row.
    return SDL_SCANCODE_UNKNOWN;
}

}  // namespace Platform::Inr
