/*
 * Keeps the one caret as a mutex-guarded record that readers get as a copy. Creating or moving it
 * changes the record under the lock, then hands a copy to SDL's text-input rectangle once the lock
 * is released. Showing, hiding and destroying it touch the record alone.
 */
#include "Platform/win/Caret.h"

#include <SDL.h>

#include <mutex>

#include "Platform/win/WindowInternal.h"

namespace {

std::mutex g_caretMutex;
Platform::SCaretState g_caret{};

// The input method's candidate window follows the caret.
void PlaceTextInput(const Platform::SCaretState& caret) {
    // Off the video thread the SDL call is skipped, but the record has already changed and the
    // caller still answers TRUE.
    if (!Platform::Inr::OnVideoThread()) return;
    SDL_Rect rect{caret.x, caret.y, caret.width, caret.height};
    SDL_SetTextInputRect(&rect);
}

}  // namespace

BOOL CreateCaret(HWND window, HBITMAP, int width, int height) {
    if (width < 0 || height < 0) return FALSE;
    Platform::SCaretState caret;
    {
        std::lock_guard lock(g_caretMutex);
        g_caret = {true, false, window, 0, 0, width, height};
        caret = g_caret;
    }
    PlaceTextInput(caret);
    return TRUE;
}

BOOL DestroyCaret() {
    std::lock_guard lock(g_caretMutex);
    if (!g_caret.exists) return FALSE;
    g_caret = {};
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    Platform::SCaretState caret;
    {
        std::lock_guard lock(g_caretMutex);
        if (!g_caret.exists) return FALSE;
        g_caret.x = x;
        g_caret.y = y;
        caret = g_caret;
    }
    PlaceTextInput(caret);
    return TRUE;
}

BOOL ShowCaret(HWND window) {
    std::lock_guard lock(g_caretMutex);
    // A null window stands for whichever window owns the caret; the handle of another window is
    // refused.
    if (!g_caret.exists || (window && window != g_caret.window)) return FALSE;
    g_caret.shown = true;
    return TRUE;
}

BOOL HideCaret(HWND window) {
    std::lock_guard lock(g_caretMutex);
    if (!g_caret.exists || (window && window != g_caret.window)) return FALSE;
    g_caret.shown = false;
    return TRUE;
}

namespace Platform {

SCaretState GetCaretState() {
    std::lock_guard lock(g_caretMutex);
    return g_caret;
}

}  // namespace Platform
