/*
 * Checks that injected scancodes and mouse buttons become Win32 virtual keys, both in the messages
 * a window gets and in what GetKeyboardState and GetKeyState report. The tests inject an event,
 * pump the recording window and then read the state, because the state moves when a message is
 * taken and not when it is injected. The lock toggles come from SDL's modifier state instead, so
 * that test sets the state and puts it back.
 */
#include "Platform/input/Keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "Platform/win/VirtualKey.h"
#include "Platform/win/WindowTestHooks.h"
#include "tests/support/WindowKit.h"

namespace {

using TestSupport::CRecordingWindow;

// Fetches the whole table anew, so calls before and after a Pump can differ. A BYTE index can't
// leave the 256 entries. Bit 0x80 means held, bit 0x01 toggled.
BYTE KeyByte(BYTE vk) {
    BYTE keys[256];
    EXPECT_TRUE(GetKeyboardState(keys));
    return keys[vk];
}

// The keys the key settings name by their Japanese-layout legends arrive as that layout's
// virtual keys, and the keyboard state follows the messages taken.
TEST(KeyboardTest, JapaneseLayoutKeysReachMessagesAndKeyboardState) {
    const struct {
        SDL_Scancode scancode;
        BYTE vk;
        const char* legend;
    } cases[] = {
        {SDL_SCANCODE_MINUS, VK_OEM_MINUS, "-"},         {SDL_SCANCODE_EQUALS, VK_OEM_7, "^"},
        {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5, "yen"},  {SDL_SCANCODE_LEFTBRACKET, VK_OEM_3, "@"},
        {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_4, "["},      {SDL_SCANCODE_SEMICOLON, VK_OEM_PLUS, ";"},
        {SDL_SCANCODE_APOSTROPHE, VK_OEM_1, ":"},        {SDL_SCANCODE_BACKSLASH, VK_OEM_6, "]"},
        {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102, "ro"}, {SDL_SCANCODE_SLASH, VK_OEM_2, "/"},
        {SDL_SCANCODE_GRAVE, VK_OEM_AUTO, "hankaku"},    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT, "henkan"},
        {SDL_SCANCODE_RETURN, VK_RETURN, "enter"},       {SDL_SCANCODE_Q, 'Q', "letter"},
    };
    CRecordingWindow window;
    window.Pump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Drops the earlier case's messages, so a key-down found below belongs to this key.
        window.Clear();
        ASSERT_TRUE(Platform::InjectScancode(window.Handle(), c.scancode, true));
        EXPECT_EQ(KeyByte(c.vk) & 0x80, 0) << "not taken yet";
        window.Pump();
        bool arrived = false;
        for (const auto& msg : window.Messages())
            arrived |= msg.message == WM_KEYDOWN && msg.wParam == c.vk;
        EXPECT_TRUE(arrived);
        EXPECT_EQ(KeyByte(c.vk) & 0x80, 0x80);
        EXPECT_EQ(GetKeyState(c.vk) & 0x8000, 0x8000);
        // The release leaves no key held for the next case.
        Platform::InjectScancode(window.Handle(), c.scancode, false);
        window.Pump();
        EXPECT_EQ(KeyByte(c.vk) & 0x80, 0);
    }
}

TEST(KeyboardTest, MouseButtonsAreKeysAndLocksCarryTheirToggle) {
    CRecordingWindow window;
    window.Pump();
    ASSERT_TRUE(Platform::InjectMouseButton(window.Handle(), SDL_BUTTON_RIGHT, true, 10, 10));
    ASSERT_TRUE(Platform::InjectMouseButton(window.Handle(), SDL_BUTTON_X2, true, 10, 10));
    window.Pump();
    // Compares the whole byte, so a stray toggle bit on a button would fail too.
    EXPECT_EQ(KeyByte(VK_RBUTTON), 0x80);
    EXPECT_EQ(KeyByte(VK_XBUTTON2), 0x80);
    EXPECT_EQ(KeyByte(VK_LBUTTON), 0);
    Platform::InjectMouseButton(window.Handle(), SDL_BUTTON_RIGHT, false, 10, 10);
    Platform::InjectMouseButton(window.Handle(), SDL_BUTTON_X2, false, 10, 10);
    window.Pump();
    EXPECT_EQ(KeyByte(VK_RBUTTON), 0);
    EXPECT_EQ(KeyByte(VK_XBUTTON2), 0);

    // SDL keeps one modifier state for the process. The checks up to the restore are EXPECTs, so a
    // failure can't skip it.
    const SDL_Keymod before = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_CAPS | KMOD_SCROLL));
    EXPECT_EQ(KeyByte(VK_CAPITAL), 0x01);
    EXPECT_EQ(KeyByte(VK_SCROLL), 0x01);
    EXPECT_EQ(KeyByte(VK_NUMLOCK), 0x00);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 0x0001);
    EXPECT_EQ(KeyByte('A'), 0x00) << "only the locks toggle";
    SDL_SetModState(before);
    EXPECT_FALSE(GetKeyboardState(nullptr));
    // 255 is the last virtual key; one past it answers 0.
    EXPECT_EQ(GetKeyState(256), 0);
}

}  // namespace
