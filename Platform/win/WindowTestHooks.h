// Test hooks of the window layer: what a desktop would deliver, injected in-process, and what the
// program handed to the desktop, read back. Injected events go through SDL's event queue (any
// thread may inject) and become window messages in the next message pump of the windows' thread,
// exactly as real events do; so a headless run can be scripted end to end. Coordinates are
// client coordinates of the window (through the picture scaling of SdlWindow.h when full screen).
// Each answers false when the window does not exist or SDL refuses the event.
#pragma once

#include <string_view>
#include <vector>

#include "Platform/win/WinInput.h"
#include "Platform/win/WinPower.h"

namespace Platform {

// A key by its virtual key: the key of the keyboard that gives it (the main key where the keypad
// or the right-hand side has one too). False as well for a virtual key no key gives. repeat marks
// an auto-repeated press.
bool InjectKey(HWND window, UINT virtualKey, bool down, bool repeat = false);
// A key by SDL scancode, for tests of the key mapping itself: the virtual key follows the keyboard
// layout for letters and digits, the key's position otherwise.
bool InjectScancode(HWND window, int sdlScancode, bool down, bool repeat = false);
// Typed text, as the desktop's text input gives it: one text event a character.
bool InjectText(HWND window, std::u16string_view text);
bool InjectMouseMove(HWND window, int x, int y);
// SDL's button numbers: 1 left, 2 middle, 3 right, 4 and 5 the X buttons.
bool InjectMouseButton(HWND window, int button, bool down, int x, int y);
// In wheel units: 120 is one notch away from the player; parts of a notch are allowed.
bool InjectMouseWheel(HWND window, int delta);

enum class EWindowEvent {
    Close,        // the close box
    Minimise,     // minimised by the desktop
    Maximise,     // maximised by the desktop
    Restore,      // restored by the desktop
    FocusGained,  // the desktop gave the window the focus
    FocusLost,
    Exposed,  // part of the window must be drawn again
    MouseEnter,
    MouseLeave,
};
bool InjectWindowEvent(HWND window, EWindowEvent event);
// Every window gets WM_DISPLAYCHANGE with this depth and size.
bool InjectDisplayChange(int bitsPerPixel, int width, int height);

// SendInput's records, oldest first (the latest 4096).
std::vector<INPUT> SentInputs();
void ClearSentInputs();
// The flags of every SetThreadExecutionState call, oldest first (the latest 4096).
std::vector<EXECUTION_STATE> ExecutionStateCalls();
void ClearExecutionStateCalls();

}  // namespace Platform
