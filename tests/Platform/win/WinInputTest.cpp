/*
 * Feeds keyboard, mouse and window events into the SDL side of a window and checks the Win32
 * messages that come out. A test injects events, calls Pump so that they are dispatched, then
 * filters what the recording window received; Clear separates one step from the next. Keys and
 * buttons stay held from one injection to the next, and that state shapes later messages, so most
 * steps release what they pressed. Other tests check coordinate conversion in full screen, and
 * calls that are recorded for inspection.
 */
#include "Platform/win/WinInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "Platform/win/SdlWindow.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WindowPos.h"
#include "Platform/win/WindowTestHooks.h"
#include "tests/support/WindowKit.h"

namespace {

using TestSupport::CRecordingWindow;
using TestSupport::SRecordedMessage;

// The casts to WORD keep the low 16 bits, so a negative coordinate packs as its two's complement:
// Point(-1, 2) is 0x0002FFFF.
constexpr LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Copies the matching messages in the order they arrived, whatever the order of the numbers. A
// number listed twice would copy its messages twice, as the inner loop does not stop at a match.
std::vector<SRecordedMessage> Only(const CRecordingWindow& window, std::initializer_list<UINT> numbers) {
    std::vector<SRecordedMessage> found;
    for (const auto& msg : window.Messages()) {
        for (UINT number : numbers) {
            if (msg.message == number) found.push_back(msg);
        }
    }
    return found;
}

struct SKeyCase {
    const char* name;
    std::vector<std::pair<SDL_Scancode, bool>> before;  // pressed (true) or released first
    SDL_Scancode key;
    bool down;
    bool repeat;
    UINT message;
    WPARAM vk;
    // Bits 0-15 hold the repeat count, 16-23 the scan code, 24 the extended flag, 29 Alt held, 30
    // key already down, 31 key going up. For "alt+x up", 0xE02D0001 is count 1, scan code 0x2D and
    // bits 29, 30 and 31.
    DWORD lParam;
};

TEST(WinInputTest, KeysArriveWithWindowsNumbersAndLParamBits) {
    // Pairs that share a virtual key differ in lParam: keypad Enter has the extended bit that
    // Enter lacks, while right Shift is known by scan code 0x36 alone. "alt up" has bit 29 clear
    // because Alt is no longer held by then. Ctrl held together with Alt turns the system message
    // back into a plain WM_KEYDOWN, also without bit 29.
    const SKeyCase cases[] = {
        {"letter", {}, SDL_SCANCODE_A, true, false, WM_KEYDOWN, 'A', 0x001E0001},
        {"repeat", {{SDL_SCANCODE_A, true}}, SDL_SCANCODE_A, true, true, WM_KEYDOWN, 'A', 0x401E0001},
        {"release", {{SDL_SCANCODE_A, true}}, SDL_SCANCODE_A, false, false, WM_KEYUP, 'A', 0xC01E0001},
        {"digit", {}, SDL_SCANCODE_7, true, false, WM_KEYDOWN, '7', 0x00080001},
        {"enter", {}, SDL_SCANCODE_RETURN, true, false, WM_KEYDOWN, VK_RETURN, 0x001C0001},
        {"keypad enter", {}, SDL_SCANCODE_KP_ENTER, true, false, WM_KEYDOWN, VK_RETURN, 0x011C0001},
        {"left arrow", {}, SDL_SCANCODE_LEFT, true, false, WM_KEYDOWN, VK_LEFT, 0x014B0001},
        {"right ctrl", {}, SDL_SCANCODE_RCTRL, true, false, WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        {"right shift", {}, SDL_SCANCODE_RSHIFT, true, false, WM_KEYDOWN, VK_SHIFT, 0x00360001},
        {"escape", {}, SDL_SCANCODE_ESCAPE, true, false, WM_KEYDOWN, VK_ESCAPE, 0x00010001},
        {"JIS yen", {}, SDL_SCANCODE_INTERNATIONAL3, true, false, WM_KEYDOWN, VK_OEM_5, 0x007D0001},
        {"F10", {}, SDL_SCANCODE_F10, true, false, WM_SYSKEYDOWN, VK_F10, 0x00440001},
        {"alt", {}, SDL_SCANCODE_LALT, true, false, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {"alt+x", {{SDL_SCANCODE_LALT, true}}, SDL_SCANCODE_X, true, false, WM_SYSKEYDOWN, 'X', 0x202D0001},
        {"alt+x up",
         {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_X, true}},
         SDL_SCANCODE_X,
         false,
         false,
         WM_SYSKEYUP,
         'X',
         0xE02D0001},
        {"alt up",
         {{SDL_SCANCODE_LALT, true}},
         SDL_SCANCODE_LALT,
         false,
         false,
         WM_SYSKEYUP,
         VK_MENU,
         0xC0380001},
        {"ctrl+alt+F4",
         {{SDL_SCANCODE_LCTRL, true}, {SDL_SCANCODE_LALT, true}},
         SDL_SCANCODE_F4,
         true,
         false,
         WM_KEYDOWN,
         VK_F4,
         0x003E0001},
    };
    // One window serves all cases, so a key left down by one case would change the message type or
    // the lParam bits of the next.
    CRecordingWindow window;
    const HWND handle = window.Handle();
    for (const SKeyCase& keyCase : cases) {
        SCOPED_TRACE(keyCase.name);
        for (const auto& [scancode, down] : keyCase.before)
            ASSERT_TRUE(Platform::InjectScancode(handle, scancode, down));
        ASSERT_TRUE(Platform::InjectScancode(handle, keyCase.key, keyCase.down, keyCase.repeat));
        window.Clear();
        window.Pump();
        // The keys from `before` are dispatched by the same pump and are recorded too, so only the
        // last key message belongs to the case.
        const auto keys = Only(window, {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
        ASSERT_FALSE(keys.empty());
        const SRecordedMessage& last = keys.back();
        EXPECT_EQ(last.message, keyCase.message);
        EXPECT_EQ(last.wParam, keyCase.vk);
        EXPECT_EQ(static_cast<DWORD>(last.lParam), keyCase.lParam);
        // Everything up again for the next case.
        for (const auto& [scancode, down] : keyCase.before)
            Platform::InjectScancode(handle, scancode, false);
        // For a release case the key is already up here, so the results of these clean-up calls
        // are not checked.
        Platform::InjectScancode(handle, keyCase.key, false);
        window.Pump();
    }
}

TEST(WinInputTest, MouseMessagesCarryClientPointsButtonsAndWheelUnits) {
    CRecordingWindow window;  // client area at (43, 52) on the screen
    const HWND handle = window.Handle();
    // Drains what creating the window queued, so that it cannot mix with the messages checked
    // below.
    window.Pump();
    window.Clear();

    // Two moves before the loop looks: one message at the last point, after the hit test and cursor.
    ASSERT_TRUE(Platform::InjectMouseMove(handle, 5, 5));
    ASSERT_TRUE(Platform::InjectMouseMove(handle, 100, 50));
    window.Pump();
    const auto moves = Only(window, {WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, Point(100, 50));
    EXPECT_EQ(moves[0].wParam, 0u);
    const auto cursor = Only(window, {WM_SETCURSOR});
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(cursor.back().lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(window.Messages().back().message, WM_MOUSEMOVE);
    // GetCursorPos answers in screen coordinates: the client origin (43, 52) plus (100, 50) gives
    // (143, 102).
    POINT screen{};
    ASSERT_TRUE(GetCursorPos(&screen));
    EXPECT_EQ(screen.x, 143);
    EXPECT_EQ(screen.y, 102);

    window.Clear();
    // Shift goes down after the left button, so the first message carries MK_LBUTTON alone and the
    // next two carry MK_SHIFT as well. Each press already counts its own button in wParam.
    ASSERT_TRUE(Platform::InjectMouseButton(handle, SDL_BUTTON_LEFT, true, 10, 20));
    ASSERT_TRUE(Platform::InjectKey(handle, VK_SHIFT, true));
    ASSERT_TRUE(Platform::InjectMouseButton(handle, SDL_BUTTON_RIGHT, true, 11, 21));
    ASSERT_TRUE(Platform::InjectMouseButton(handle, SDL_BUTTON_X1, true, 12, 22));
    ASSERT_TRUE(Platform::InjectMouseButton(handle, SDL_BUTTON_LEFT, false, 13, 23));
    ASSERT_TRUE(Platform::InjectMouseWheel(handle, 240));
    ASSERT_TRUE(Platform::InjectMouseWheel(handle, 60));
    ASSERT_TRUE(Platform::InjectMouseWheel(handle, -120));
    window.Pump();
    const auto buttons =
        Only(window, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_XBUTTONDOWN, WM_MOUSEWHEEL});
    // Four button messages and three wheel messages. Wheel turns are not merged as moves are, and
    // 60, half a notch, passes through as it is.
    ASSERT_EQ(buttons.size(), 7u);
    EXPECT_EQ(buttons[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(buttons[0].wParam, MK_LBUTTON);
    EXPECT_EQ(buttons[0].lParam, Point(10, 20));
    EXPECT_EQ(buttons[1].message, WM_RBUTTONDOWN);
    EXPECT_EQ(buttons[1].wParam, static_cast<WPARAM>(MK_LBUTTON | MK_RBUTTON | MK_SHIFT));
    EXPECT_EQ(buttons[2].message, WM_XBUTTONDOWN);
    EXPECT_EQ(GET_XBUTTON_WPARAM(buttons[2].wParam), XBUTTON1);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(buttons[2].wParam), MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_XBUTTON1);
    EXPECT_EQ(buttons[3].message, WM_LBUTTONUP);
    EXPECT_EQ(buttons[3].lParam, Point(13, 23));
    const int wheel[] = {240, 60, -120};
    // Wheel messages start at index 4. The wheel events carry no point of their own, so client
    // (13, 23) from the left button's release becomes screen (56, 75).
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[4 + i].message, WM_MOUSEWHEEL);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(buttons[4 + i].wParam), wheel[i]);
        // The wheel's point is on the screen: the last button event's.
        EXPECT_EQ(buttons[4 + i].lParam, Point(43 + 13, 52 + 23));
    }
    // Shift, the right button and X1 are still held; the left button was released above.
    Platform::InjectKey(handle, VK_SHIFT, false);
    Platform::InjectMouseButton(handle, SDL_BUTTON_RIGHT, false, 0, 0);
    Platform::InjectMouseButton(handle, SDL_BUTTON_X1, false, 0, 0);
    window.Pump();
}

TEST(WinInputTest, AcceleratorsTranslateAltEnterAndCtrlAltF4WhileAltF4Closes) {
    // The flags name the exact modifiers a row needs: the F1 row has neither FALT nor FCONTROL, so
    // it matches only when no modifier is held.
    const ACCEL rows[] = {
        {FVIRTKEY | FALT, VK_RETURN, 40001},
        {FVIRTKEY | FCONTROL | FALT, VK_F4, 41485},
        {FVIRTKEY, VK_F1, 41540},
    };
    const HACCEL table = CreateAcceleratorTableW(rows, 3);
    ASSERT_NE(table, nullptr);
    CRecordingWindow window;
    const HWND handle = window.Handle();
    window.Pump();
    // Presses the keys in the order given and releases them in reverse, so modifiers listed first
    // surround the main key. Everything is injected before any pump, so the accelerator match must
    // rest on the key state at each message, not on the state after the whole chord.
    auto press = [&](std::initializer_list<UINT> keys) {
        for (UINT key : keys)
            ASSERT_TRUE(Platform::InjectKey(handle, key, true));
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            Platform::InjectKey(handle, *it, false);
    };
    auto commands = [&] {
        std::vector<WPARAM> found;
        for (const auto& msg : Only(window, {WM_COMMAND}))
            found.push_back(msg.wParam);
        return found;
    };
    // Counts both message types, since a held Alt decides which of them a key press becomes. A key
    // taken by the accelerator table must show up in neither.
    auto dispatchedKeyDowns = [&](WPARAM vk) {
        int count = 0;
        for (const auto& msg : Only(window, {WM_KEYDOWN, WM_SYSKEYDOWN}))
            count += msg.wParam == vk;
        return count;
    };

    // All of a chord is taken from SDL before the loop sees its first message.
    window.Clear();
    press({VK_MENU, VK_RETURN});
    window.Pump(table);
    // The high word 1 marks a command that came from an accelerator; the low word is the row's
    // command number.
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(40001, 1)}));
    EXPECT_EQ(dispatchedKeyDowns(VK_RETURN), 0);

    window.Clear();
    press({VK_CONTROL, VK_MENU, VK_F4});
    window.Pump(table);
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(41485, 1)}));
    EXPECT_EQ(dispatchedKeyDowns(VK_F4), 0);
    // The extra Ctrl keeps this chord from closing the window as plain Alt+F4 does at the end of
    // the test.
    EXPECT_TRUE(IsWindow(handle));

    // Modifiers must match exactly; F1 never arrives as a key.
    window.Clear();
    press({VK_MENU, VK_SHIFT, VK_RETURN});
    press({VK_RETURN});
    press({VK_F1});
    window.Pump(table);
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(41540, 1)}));
    // Alt+Shift+Enter and plain Enter each miss the Alt+Enter row, one for an extra modifier and
    // one for a missing one, so both arrive as keys.
    EXPECT_EQ(dispatchedKeyDowns(VK_RETURN), 2);
    EXPECT_EQ(dispatchedKeyDowns(VK_F1), 0);

    // Alt+F4 is no accelerator: the default procedure closes the window.
    window.Clear();
    press({VK_MENU, VK_F4});
    window.Pump(table);
    // The order matters: the system command leads to the close request, and that one to the
    // destruction. The handle is dead afterwards, so this chord has to come last in the test.
    EXPECT_EQ(window.Received({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(DestroyAcceleratorTable(table));
}

TEST(WinInputTest, MouseLeaveComesOnceForATrackedWindow) {
    CRecordingWindow window;
    const HWND handle = window.Handle();
    // cbSize must hold the structure's size; the end of the test sets it to 0 and expects a
    // refusal.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, handle, HOVER_DEFAULT};
    // Not over the window yet: the leave comes at once.
    window.Pump();
    window.Clear();
    ASSERT_TRUE(TrackMouseEvent(&track));
    window.Pump();
    EXPECT_EQ(window.Received({WM_MOUSELEAVE}).size(), 1u);

    // Puts the pointer inside the window, so the next tracking request stays pending instead of
    // being answered at once.
    Platform::InjectMouseMove(handle, 1, 1);
    window.Pump();
    window.Clear();
    ASSERT_TRUE(TrackMouseEvent(&track));
    window.Pump();
    EXPECT_TRUE(window.Received({WM_MOUSELEAVE}).empty());
    // The first leave uses up the tracking request. The second one finds none, because entering
    // again does not renew it, so a single message is expected.
    Platform::InjectWindowEvent(handle, Platform::EWindowEvent::MouseLeave);
    Platform::InjectWindowEvent(handle, Platform::EWindowEvent::MouseEnter);
    Platform::InjectWindowEvent(handle, Platform::EWindowEvent::MouseLeave);
    window.Pump();
    EXPECT_EQ(window.Received({WM_MOUSELEAVE}).size(), 1u);

    track.cbSize = 0;
    EXPECT_FALSE(TrackMouseEvent(&track));
}

TEST(WinInputTest, FullScreenClientAreaIsThePictureScaledIntoTheWindow) {
    // As the program goes full screen: a pop-up covering the screen, then SDL full screen.
    CRecordingWindow window(WS_POPUP, 1024, 768, 0, 0);
    const HWND handle = window.Handle();
    SDL_Window* sdl = Platform::GetSdlWindow(handle);
    ASSERT_EQ(SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP), 0);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    ASSERT_EQ(width, 1024);  // the offscreen desktop
    ASSERT_EQ(height, 768);
    window.Pump();
    // An 800 x 400 picture fills the width; 128 rows stay empty above and below.
    ASSERT_TRUE(Platform::SetWindowPictureSize(handle, 800, 400));
    // The scale is 1024 / 800 = 1.28, so the picture is 400 * 1.28 = 512 rows high and (768 - 512)
    // / 2 = 128 rows stay free at each end. The client area is reported in picture units, not in
    // window pixels.
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 400);

    window.Clear();
    // Pushed straight into SDL with window coordinates, so that the conversion to picture units is
    // what gets tested: x is 512 / 1.28 = 400 and y is (384 - 128) / 1.28 = 200.
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(sdl);
    motion.motion.x = 512;
    motion.motion.y = 384;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    window.Pump();
    const auto moves = Only(window, {WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, Point(400, 200));

    POINT point{512, 384};
    ASSERT_TRUE(ScreenToClient(handle, &point));
    EXPECT_EQ(point.x, 400);
    EXPECT_EQ(point.y, 200);
    // The opposite direction: the picture's top left corner lies below the upper empty band.
    point = POINT{0, 0};
    ClientToScreen(handle, &point);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 128);

    // Leaving full screen ends the scaling, so the client width is the window's own 1024 again and
    // not the picture's 800.
    ASSERT_EQ(SDL_SetWindowFullscreen(sdl, 0), 0);
    window.Pump();
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 1024);
}

TEST(WinInputTest, SentInputAndExecutionStateAreRecordedNotApplied) {
    // The records are kept outside the test, so they are emptied first to make the counts below
    // exact.
    Platform::ClearSentInputs();
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = 0xE8;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
    // A wrong structure size sends nothing and records nothing, which is why two inputs are found
    // below and not four.
    EXPECT_EQ(SendInput(2, inputs, sizeof(INPUT) - 1), 0u);
    const auto sent = Platform::SentInputs();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ki.wVk, 0xE8);
    EXPECT_EQ(sent[1].ki.dwFlags, KEYEVENTF_KEYUP);

    Platform::ClearExecutionStateCalls();
    SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    // The call returns the state that was set before it, here the flags from the line above.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
    EXPECT_EQ(Platform::ExecutionStateCalls(),
              (std::vector<EXECUTION_STATE>{ES_CONTINUOUS | ES_DISPLAY_REQUIRED, ES_CONTINUOUS}));
}

}  // namespace
