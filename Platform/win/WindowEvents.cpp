// SDL's video thread and the translation of its events into window messages.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "Platform/input/KeyboardInternal.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"
#include "Platform/win/Format.h"
#include "Platform/win/SdlVideo.h"
#include "Platform/win/SdlWindow.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WinInput.h"
#include "Platform/win/WinTime.h"
#include "Platform/win/WindowFocus.h"
#include "Platform/win/WindowInternal.h"
#include "Platform/win/WindowPos.h"

namespace {

using Platform::Inr::SWindow;

// Held through the whole of StartVideo, so two threads cannot both find no owner and both start
// SDL.
std::mutex g_startMutex;
// Zero until StartVideo succeeds, then the owning thread's id. Atomic because OnVideoThread and
// VideoThread read it without g_startMutex.
std::atomic<DWORD> g_videoThread{0};
std::atomic<Uint32> g_userEvent{0};
// Only ever grows, so a reader learns of a loss by comparing with a number it took earlier.
std::atomic<ULONGLONG> g_pictureLosses{0};

LPARAM InrPointParam(POINT point) {
    // The casts keep the low 16 bits, so a negative coordinate survives as two's complement: -5
    // travels as 0xFFFB and must be sign-extended by whoever unpacks it.
    return MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
}

void InrPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message goes to the calling thread's queue, so the handlers below must run on the thread
    // that retrieves the window's messages.
    Platform::Inr::PostToThread(GetCurrentThreadId(), MSG{window, message, wParam, lParam, timeGetTime()});
}

// Asks the procedure, as a click on the frame would, and undoes the desktop's change when it
// kept the command for itself.
void InrDesktopShowCommand(HWND window, WPARAM command) {
    SendMessageW(window, WM_SYSCOMMAND, command, 0);
    // Looked up only after the send, because the procedure may have destroyed the window while
    // handling the command.
    SDL_Window* sdl = Platform::GetSdlWindow(window);
    if (!sdl) return;
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const Uint32 flags = SDL_GetWindowFlags(sdl);
    // The style shows what the procedure accepted and the flags what the desktop did. Minimised in
    // SDL without WS_MINIMIZE means the command was kept back, so SDL is put back as well.
    if ((flags & SDL_WINDOW_MINIMIZED) && !(style & WS_MINIMIZE)) SDL_RestoreWindow(sdl);
    if ((flags & SDL_WINDOW_MAXIMIZED) && !(style & WS_MAXIMIZE)) SDL_RestoreWindow(sdl);
}

void InrOnWindowEvent(const SDL_WindowEvent& event) {
    const HWND window = Platform::Inr::WindowFromSdlId(event.windowID);
    const auto found = Platform::Inr::FindWindowObject(window);
    if (!found) return;
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const Uint8 kind = event.event;
    if (kind == SDL_WINDOWEVENT_SHOWN || kind == SDL_WINDOWEVENT_EXPOSED ||
        kind == SDL_WINDOWEVENT_SIZE_CHANGED || kind == SDL_WINDOWEVENT_RESTORED) {
        // Counted before the switch, so a procedure that runs during the handling below already
        // sees the new number.
        ++g_pictureLosses;
    }
    switch (kind) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
            Platform::Inr::InvalidateWindow(window);
            break;
        case SDL_WINDOWEVENT_MOVED:
            Platform::Inr::AdoptSdlPosition(window, event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Platform::Inr::AdoptSdlSize(window, event.data1, event.data2);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // With WS_MINIMIZE already set, the event only echoes a change this layer knows about,
            // and sending the command again would ask the procedure twice. The next two cases test
            // the style for the same reason.
            if (!(style & WS_MINIMIZE)) InrDesktopShowCommand(window, SC_MINIMIZE);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (!(style & WS_MAXIMIZE)) InrDesktopShowCommand(window, SC_MAXIMIZE);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (style & (WS_MINIMIZE | WS_MAXIMIZE)) InrDesktopShowCommand(window, SC_RESTORE);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Platform::Inr::ResyncKeys();
            Platform::Inr::Activate(window);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Platform::Inr::ReleaseAllKeys();
            // When focus moves between two windows of this process, the gain may be handled before
            // the loss. The other window is then active already, and this late loss must not
            // deactivate it.
            if (GetActiveWindow() == window) Platform::Inr::Activate(nullptr);
            break;
        case SDL_WINDOWEVENT_ENTER: {
            std::lock_guard lock(Platform::Inr::WindowMutex());
            found->pointerInside = true;
            break;
        }
        case SDL_WINDOWEVENT_LEAVE: {
            bool leave = false;
            {
                std::lock_guard lock(Platform::Inr::WindowMutex());
                found->pointerInside = false;
                // A leave request serves once: it is read and cleared under one lock, so a second
                // WM_MOUSELEAVE needs a new request. The post waits until the lock is released.
                leave = found->trackLeave;
                found->trackLeave = false;
            }
            if (leave) InrPost(window, WM_MOUSELEAVE, 0, 0);
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        default:
            break;
    }
}

void InrOnKey(const SDL_KeyboardEvent& event) {
    const Platform::Inr::SKeyCode code = Platform::Inr::MapSdlKey(event.keysym.scancode, event.keysym.sym);
    if (code.vk == 0) return;
    // An event without a window id goes to the focus window, then to the active one. With neither,
    // the key is dropped before its recorded state changes.
    HWND window = event.windowID ? Platform::Inr::WindowFromSdlId(event.windowID) : GetFocus();
    if (!window) window = GetActiveWindow();
    if (!window) return;

    const bool down = event.type == SDL_KEYDOWN;
    // These three must be read before SetKeyDown. Read afterwards, a first press would look like a
    // repeat.
    const bool wasDown = Platform::Inr::IsKeyDown(code.vk);
    const bool altBefore = Platform::Inr::IsKeyDown(VK_MENU);
    const bool ctrlBefore = Platform::Inr::IsKeyDown(VK_CONTROL);
    Platform::Inr::SetKeyDown(code.vk, down);
    // While Alt is held without Ctrl keys are system keys, the Alt key's own press and release
    // included, and so is F10. The Alt context bit tells whether Alt is down as the key moves.
    const bool isAlt = code.vk == VK_MENU;
    // Pressing Alt alone gives WM_SYSKEYDOWN with the context bit. Releasing it gives WM_SYSKEYUP
    // without the bit, since wasDown still counts Alt as held while altContext follows down. With
    // Ctrl also held, both become plain key messages.
    const bool altHeld = isAlt ? (down || wasDown) : altBefore;
    const bool altContext = isAlt ? down : altBefore;
    const bool ctrl = code.vk == VK_CONTROL ? (down || wasDown) : ctrlBefore;
    const bool system = (altHeld && !ctrl) || code.vk == VK_F10;
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (system) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;

    // These bits form the high word of lParam. For scan code 0x1E without Alt, a first press gives
    // 0x001E0001, an auto-repeat 0x401E0001 and a release 0xC01E0001.
    DWORD flags = static_cast<DWORD>(code.scan);
    if (code.extended) flags |= KF_EXTENDED;
    if (system && altContext) flags |= KF_ALTDOWN;
    if (wasDown) flags |= KF_REPEAT;
    // A release reports the previous state as down even if the press was never seen here.
    if (!down) flags |= KF_UP | KF_REPEAT;
    const LPARAM lParam = static_cast<LPARAM>(static_cast<DWORD>(1) | (flags << 16));
    InrPost(window, message, code.vk, lParam);
}

// The window that gets a mouse event: the captured one, else the one under the pointer.
HWND InrMouseWindow(Uint32 windowId) {
    const HWND captured = GetCapture();
    return captured ? captured : Platform::Inr::WindowFromSdlId(windowId);
}

// Tells the procedure where the pointer is (hit test, cursor) and answers the client point.
bool InrPointerAt(HWND window, int x, int y, UINT mouseMessage, POINT* client) {
    // False, here and at the end, tells the caller to drop the mouse event.
    const auto found = Platform::Inr::FindWindowObject(window);
    if (!found) return false;
    Platform::Inr::IsFullScreen(*found);  // refreshes what the scaling reads
    const POINT origin = Platform::Inr::ClientOrigin(*found);
    // SDL reports positions relative to the client area: with the origin at (100, 50), an event at
    // (20, 30) is screen point (120, 80).
    const POINT screen{origin.x + x, origin.y + y};
    Platform::Inr::TrackPointer(screen);
    {
        std::lock_guard lock(Platform::Inr::WindowMutex());
        found->pointerInside = true;
    }
    *client = Platform::Inr::WindowPixelToClient(*found, x, y);
    // While the mouse is captured there is no hit test and no cursor message, as on Windows.
    if (!GetCapture()) {
        const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, InrPointParam(screen));
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(mouseMessage)));
    }
    // Both sends run the window procedure, which may have destroyed the window, so the caller must
    // not post to it unchecked.
    return IsWindow(window) != FALSE;
}

void InrOnMotion(const SDL_MouseMotionEvent& event) {
    const HWND window = InrMouseWindow(event.windowID);
    POINT client{};
    if (!window || !InrPointerAt(window, event.x, event.y, WM_MOUSEMOVE, &client)) return;
    InrPost(window, WM_MOUSEMOVE, Platform::Inr::MouseKeyFlags(), InrPointParam(client));
}

void InrOnButton(const SDL_MouseButtonEvent& event) {
    struct SButton {
        BYTE vk;
        UINT downMessage;
        UINT upMessage;
        WORD xButton;
    };
    SButton button{};
    switch (event.button) {
        case SDL_BUTTON_LEFT:
            button = {VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, 0};
            break;
        case SDL_BUTTON_RIGHT:
            button = {VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, 0};
            break;
        case SDL_BUTTON_MIDDLE:
            button = {VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, 0};
            break;
        case SDL_BUTTON_X1:
            button = {VK_XBUTTON1, WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON1};
            break;
        case SDL_BUTTON_X2:
            button = {VK_XBUTTON2, WM_XBUTTONDOWN, WM_XBUTTONUP, XBUTTON2};
            break;
        default:
            // Other buttons are ignored before any message is sent or state changed.
            return;
    }
    const HWND window = InrMouseWindow(event.windowID);
    const bool down = event.state == SDL_PRESSED;
    const UINT message = down ? button.downMessage : button.upMessage;
    POINT client{};
    if (!window || !InrPointerAt(window, event.x, event.y, message, &client)) return;
    // The state changes before the flags are read, because MK_ flags describe the buttons after
    // the event: a press includes its own button and a release does not.
    Platform::Inr::SetKeyDown(button.vk, down);
    InrPost(window, message, MAKEWPARAM(Platform::Inr::MouseKeyFlags(), button.xButton),
            InrPointParam(client));
}

void InrOnWheel(const SDL_MouseWheelEvent& event) {
    // Windows gives the wheel to the focus window, with the pointer in screen coordinates.
    HWND window = GetFocus();
    if (!window) window = Platform::Inr::WindowFromSdlId(event.windowID);
    if (!window) return;
    // The precise value carries part notches: 0.5 becomes a delta of 60, or -60 when the direction
    // is flipped. The whole-number field serves only when the precise one is zero.
    double notches = event.preciseY != 0.0f ? event.preciseY : static_cast<double>(event.y);
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // The delta must fit a signed 16-bit half of wParam. 273 notches make 32760 and pass, while
    // 274 would make 32880 and are held at 32767.
    const long delta = std::clamp(std::lround(notches * WHEEL_DELTA), -32768L, 32767L);
    // Purely horizontal scrolling ends here, as do movements that round to zero; such remainders
    // are not carried over to the next event.
    if (delta == 0) return;
    POINT screen{};
    GetCursorPos(&screen);
    InrPost(window, WM_MOUSEWHEEL,
            MAKEWPARAM(Platform::Inr::MouseKeyFlags(), static_cast<WORD>(static_cast<SHORT>(delta))),
            InrPointParam(screen));
}

void InrSendDisplayChange(int bitsPerPixel, int width, int height) {
    for (const auto& window : Platform::Inr::AllWindows()) {
        // Windows of other threads are skipped, so each send calls a procedure on its own thread.
        if (window->thread != GetCurrentThreadId()) continue;
        SendMessageW(window->handle, WM_DISPLAYCHANGE, static_cast<WPARAM>(bitsPerPixel),
                     MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    }
}

void InrOnDisplayEvent() {
    Platform::SDesktopMode mode{};
    // If the mode cannot be read, no message goes out, rather than one with zero sizes.
    if (!Platform::GetDesktopMode(&mode)) return;
    InrSendDisplayChange(mode.bitsPerPixel, mode.width, mode.height);
}

void InrOnUserEvent(const SDL_UserEvent& event) {
    if (event.code == Platform::Inr::USER_DISPLAY_CHANGE) {
        // The sender must pack the width above the height: 1920 x 1080 arrives as 0x07800438.
        // USER_WAKE matches no branch, as its arrival alone ends a wait.
        const auto size = reinterpret_cast<std::uintptr_t>(event.data2);
        InrSendDisplayChange(static_cast<int>(reinterpret_cast<std::uintptr_t>(event.data1)),
                             static_cast<int>((size >> 16) & 0xFFFF), static_cast<int>(size & 0xFFFF));
    }
}

}  // namespace

namespace Platform::Inr {

bool StartVideo() {
    std::lock_guard lock(g_startMutex);
    const DWORD self = GetCurrentThreadId();
    const DWORD owner = g_videoThread.load();
    // The owner may call this again freely; another thread is refused, and a failed start leaves
    // the owner at zero so a later call can try again.
    if (owner == self) return true;
    if (owner != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (!Platform::Inr::StartSdlVideo()) {
        OutputDebugStringW(
            Platform::Format(u"window layer: SDL video failed: %s\n", Platform::Utf8ToUtf16(SDL_GetError()))
                .c_str());
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    const Uint32 type = SDL_RegisterEvents(1);
    // SDL answers -1 when it has no event numbers left. Video still starts, but PushUserEvent then
    // answers false.
    g_userEvent.store(type == static_cast<Uint32>(-1) ? 0 : type);
    // Published last, so a thread that sees an owner also finds the user event type stored.
    g_videoThread.store(self);
    return true;
}

bool OnVideoThread() {
    const DWORD owner = g_videoThread.load();
    return owner != 0 && owner == GetCurrentThreadId();
}

DWORD VideoThread() {
    return g_videoThread.load();
}

void PumpVideoEvents() {
    if (!OnVideoThread()) return;
    SDL_PumpEvents();
    SDL_Event event;
    // Each event leaves SDL's queue before it is handled, so a procedure that pumps messages from
    // inside a handler goes on with the next event and does not repeat this one.
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        HandleSdlEvent(event);
    }
}

void WaitVideoEvent(DWORD milliseconds) {
    if (!OnVideoThread()) return;
    SDL_Event event;
    // A negative timeout has its own meaning to SDL, so INFINITE is cut to 0x7FFFFFFF, about 24.8
    // days.
    const int timeout = static_cast<int>(std::min<DWORD>(milliseconds, 0x7FFFFFFF));
    // Handles at most one event, which may post nothing, so the caller must check its message
    // queue again and be ready to wait once more.
    if (SDL_WaitEventTimeout(&event, timeout) == 1) HandleSdlEvent(event);
}

bool PushUserEvent(EUserEventCode code, std::intptr_t data1, std::intptr_t data2) {
    const Uint32 type = g_userEvent.load();
    if (type == 0) return false;
    SDL_Event event{};
    event.user.type = type;
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(data1);
    event.user.data2 = reinterpret_cast<void*>(data2);
    // SDL answers 1 only when the event was queued; 0 means it was filtered out and a negative
    // value is an error.
    return SDL_PushEvent(&event) == 1;
}

void WakeVideoThread() {
    PushUserEvent(USER_WAKE, 0, 0);
}

namespace {
std::atomic<SdlEventFilter> g_eventFilter{nullptr};
}  // namespace

void SetSdlEventFilter(SdlEventFilter filter) {
    g_eventFilter.store(filter);
}

void HandleSdlEvent(const SDL_Event& event) {
    // The pointer is loaded once, so clearing the filter from another thread cannot make it null
    // between the test and the call. An event the filter claims changes no key, pointer or window
    // state here.
    if (const SdlEventFilter filter = g_eventFilter.load(); filter && filter(event)) return;
    switch (event.type) {
        case SDL_WINDOWEVENT:
            InrOnWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            InrOnKey(event.key);
            break;
        case SDL_MOUSEMOTION:
            InrOnMotion(event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            InrOnButton(event.button);
            break;
        case SDL_MOUSEWHEEL:
            InrOnWheel(event.wheel);
            break;
        case SDL_DISPLAYEVENT:
            InrOnDisplayEvent();
            break;
        default:
            // The type is known only at run time, so it cannot be a case label.
            if (event.type == g_userEvent.load() && g_userEvent.load() != 0) InrOnUserEvent(event.user);
            break;
    }
}

}  // namespace Platform::Inr

namespace Platform {

ULONGLONG WindowPictureLosses() {
    return g_pictureLosses.load();
}

}  // namespace Platform
