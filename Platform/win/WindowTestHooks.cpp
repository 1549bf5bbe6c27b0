/*
 * Puts made-up input and window events into SDL's event queue, where PumpVideoEvents and
 * WaitVideoEvent pick them up like real ones. The window injectors turn the handle into an SDL
 * window id, convert client points to SDL window pixels, fill in an SDL_Event and push it.
 * InjectDisplayChange names no window and posts a user event instead. A true answer means that the
 * event was queued; the program sees its message only once the video thread handles SDL's events.
 */
#include "Platform/win/WindowTestHooks.h"

#include <algorithm>
#include <string>

#include "Platform/input/KeyboardInternal.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/WindowInternal.h"

namespace {

// The SDL window id and the client point in SDL window pixels.
bool InrTarget(HWND window, POINT client, Uint32* id, POINT* pixel) {
    const auto found = Platform::Inr::FindWindowObject(window);
    // SDL never gives a window the id 0, so 0 here means there is no SDL window to address.
    if (!found || found->sdlId == 0) return false;
    Platform::Inr::IsFullScreen(*found);
    *id = found->sdlId;
    *pixel = Platform::Inr::ClientToWindowPixel(*found, client);
    return true;
}

bool InrPush(SDL_Event& event) {
    Platform::Inr::MarkInjected();
    // SDL answers 1 when the event was queued, 0 when a filter dropped it and a negative value on
    // failure; both of the latter count as false.
    return SDL_PushEvent(&event) == 1;
}

}  // namespace

namespace Platform {

bool InjectKey(HWND window, UINT virtualKey, bool down, bool repeat) {
    // Checked before the cast, which would cut 0x141 down to 0x41 and press a different key.
    if (virtualKey > 0xFF) return false;
    const SDL_Scancode scancode = Inr::ScancodeOfVirtualKey(static_cast<BYTE>(virtualKey));
    return scancode != SDL_SCANCODE_UNKNOWN && InjectScancode(window, scancode, down, repeat);
}

bool InjectScancode(HWND window, int sdlScancode, bool down, bool repeat) {
    Uint32 id = 0;
    POINT unused{};
    // Shuts out SDL_SCANCODE_UNKNOWN and anything past SDL's table. The int parameter could hold
    // either.
    if (sdlScancode <= SDL_SCANCODE_UNKNOWN || sdlScancode >= SDL_NUM_SCANCODES) return false;
    // A key has no position, so an empty point is passed and the pixel is ignored.
    if (!InrTarget(window, POINT{}, &id, &unused)) return false;
    SDL_Event event{};
    event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = id;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    // The key code follows from the scancode under SDL's current layout, so both fields agree as
    // in a real event.
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdlScancode));
    return InrPush(event);
}

// Sends one event for each character. Empty text sends nothing and answers true; if a push fails,
// the characters before it stay queued.
bool InjectText(HWND window, std::u16string_view text) {
    Uint32 id = 0;
    POINT unused{};
    if (!InrTarget(window, POINT{}, &id, &unused)) return false;
    for (size_t i = 0; i < text.size();) {
        // A surrogate pair is one character.
        const size_t units = i + 1 < text.size() && text[i] >= 0xD800 && text[i] < 0xDC00 ? 2 : 1;
        const std::string utf8 = Utf16ToUtf8(text.substr(i, units));
        i += units;
        SDL_Event event{};
        event.text.type = SDL_TEXTINPUT;
        event.text.timestamp = SDL_GetTicks();
        event.text.windowID = id;
        // A character takes at most 4 bytes of UTF-8. The event starts zeroed and the last byte is
        // left out of the copy, so the text stays terminated.
        utf8.copy(event.text.text, sizeof event.text.text - 1);
        if (!InrPush(event)) return false;
    }
    return true;
}

bool InjectMouseMove(HWND window, int x, int y) {
    Uint32 id = 0;
    POINT pixel{};
    // x and y are client coordinates; with a full-screen picture they are scaled to the place
    // where that pixel is shown.
    if (!InrTarget(window, POINT{x, y}, &id, &pixel)) return false;
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.timestamp = SDL_GetTicks();
    event.motion.windowID = id;
    event.motion.x = pixel.x;
    event.motion.y = pixel.y;
    return InrPush(event);
}

bool InjectMouseButton(HWND window, int button, bool down, int x, int y) {
    Uint32 id = 0;
    POINT pixel{};
    if (button < SDL_BUTTON_LEFT || button > SDL_BUTTON_X2) return false;
    if (!InrTarget(window, POINT{x, y}, &id, &pixel)) return false;
    SDL_Event event{};
    event.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.windowID = id;
    event.button.button = static_cast<Uint8>(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Fixed at 1, so two quick presses do not carry SDL's double-click count.
    event.button.clicks = 1;
    event.button.x = pixel.x;
    event.button.y = pixel.y;
    return InrPush(event);
}

bool InjectMouseWheel(HWND window, int delta) {
    Uint32 id = 0;
    POINT unused{};
    if (!InrTarget(window, POINT{}, &id, &unused)) return false;
    SDL_Event event{};
    event.wheel.type = SDL_MOUSEWHEEL;
    event.wheel.timestamp = SDL_GetTicks();
    event.wheel.windowID = id;
    // y holds whole notches and preciseY the exact amount. With Win32's WHEEL_DELTA of 120, a
    // delta of 60 gives 0 and 0.5, and -180 gives -1 and -1.5.
    event.wheel.y = delta / WHEEL_DELTA;
    event.wheel.preciseY = static_cast<float>(delta) / WHEEL_DELTA;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return InrPush(event);
}

// Queues only the notification. SDL's own window is not minimised, closed or focused by it, so its
// flags stay as they were.
bool InjectWindowEvent(HWND window, EWindowEvent kind) {
    Uint32 id = 0;
    POINT unused{};
    if (!InrTarget(window, POINT{}, &id, &unused)) return false;
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.timestamp = SDL_GetTicks();
    event.window.windowID = id;
    switch (kind) {
        case EWindowEvent::Close:
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            break;
        case EWindowEvent::Minimise:
            event.window.event = SDL_WINDOWEVENT_MINIMIZED;
            break;
        case EWindowEvent::Maximise:
            event.window.event = SDL_WINDOWEVENT_MAXIMIZED;
            break;
        case EWindowEvent::Restore:
            event.window.event = SDL_WINDOWEVENT_RESTORED;
            break;
        case EWindowEvent::FocusGained:
            event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            break;
        case EWindowEvent::FocusLost:
            event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            break;
        case EWindowEvent::Exposed:
            event.window.event = SDL_WINDOWEVENT_EXPOSED;
            break;
        case EWindowEvent::MouseEnter:
            event.window.event = SDL_WINDOWEVENT_ENTER;
            break;
        case EWindowEvent::MouseLeave:
            event.window.event = SDL_WINDOWEVENT_LEAVE;
            break;
    }
    return InrPush(event);
}

bool InjectDisplayChange(int bitsPerPixel, int width, int height) {
    Inr::MarkInjected();
    // Width goes into the upper 16 bits and height into the lower: 1024x768 becomes 0x04000300.
    // Clamping keeps a large height from spilling into the width and turns negative sizes into 0.
    const auto size = (static_cast<std::uintptr_t>(std::clamp(width, 0, 0xFFFF)) << 16) |
                      static_cast<std::uintptr_t>(std::clamp(height, 0, 0xFFFF));
    return Inr::PushUserEvent(Inr::USER_DISPLAY_CHANGE, bitsPerPixel, static_cast<std::intptr_t>(size));
}

}  // namespace Platform
