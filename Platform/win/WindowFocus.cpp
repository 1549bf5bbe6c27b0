/*
 * Keeps one active window and one focus window for the process and sends the messages that go with
 * a change of either. Both handles are changed under the window lock, but messages are sent after
 * it is released, since a procedure may call back into these functions. Activate and SetFocus call
 * each other, and their early returns for an unchanged window end that exchange.
 */
#include "Platform/win/WindowFocus.h"

#include "Platform/win/SdlWindow.h"
#include "Platform/win/WindowInternal.h"
#include "Platform/win/WindowPos.h"

namespace {

struct SFocus {
    HWND active = nullptr;
    HWND focus = nullptr;
};

// Guarded by the window lock.
SFocus g_focus;

}  // namespace

namespace Platform::Inr {

void Activate(HWND target) {
    HWND old = nullptr;
    {
        std::lock_guard lock(WindowMutex());
        if (target && !FindWindowObject(target)) return;
        old = g_focus.active;
        if (old == target) return;
        // Stored before any message goes out, so procedures already see the new active window and
        // a nested call for the same target returns at once.
        g_focus.active = target;
    }
    if (old && IsWindow(old)) {
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                     reinterpret_cast<LPARAM>(target));
        if (!target) SendMessageW(old, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (!target) {
        SetFocus(nullptr);
        return;
    }
    if (!old) SendMessageW(target, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageW(target, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(target) ? 1 : 0),
                 reinterpret_cast<LPARAM>(old));
}

// Clears the handles without sending anything, so no later change sends messages to this window as
// the old one.
void ForgetFocus(HWND window) {
    std::lock_guard lock(WindowMutex());
    if (g_focus.active == window) g_focus.active = nullptr;
    if (g_focus.focus == window) g_focus.focus = nullptr;
}

}  // namespace Platform::Inr

HWND GetForegroundWindow() {
    return GetActiveWindow();
}

BOOL SetForegroundWindow(HWND window) {
    const auto found = Platform::Inr::OwnWindow(window);
    if (!found) return FALSE;
    SDL_Window* sdl = Platform::GetSdlWindow(window);
    if (sdl) SDL_RaiseWindow(sdl);
    Platform::Inr::Activate(window);
    return TRUE;
}

HWND GetActiveWindow() {
    std::lock_guard lock(Platform::Inr::WindowMutex());
    return g_focus.active;
}

HWND SetFocus(HWND window) {
    if (window && !Platform::Inr::OwnWindow(window)) return nullptr;
    const HWND previous = GetFocus();
    if (window && GetActiveWindow() != window) Platform::Inr::Activate(window);
    HWND old = nullptr;
    {
        std::lock_guard lock(Platform::Inr::WindowMutex());
        // Read again because Activate may already have moved the focus here, through the default
        // handling of WM_ACTIVATE. WM_SETFOCUS is then not sent twice.
        old = g_focus.focus;
        if (old == window) return previous;
        g_focus.focus = window;
    }
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window) SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

HWND GetFocus() {
    std::lock_guard lock(Platform::Inr::WindowMutex());
    return g_focus.focus;
}

HWND GetLastActivePopup(HWND window) {
    return IsWindow(window) ? window : nullptr;
}
