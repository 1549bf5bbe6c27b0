/*
 * Answers desktop questions in the Win32 shape: screen size and colour depth, frame metrics and a
 * minimal DC. The mode comes from the installed hook or, without one, from SDL. A DC is only a
 * number that leads to the mode stored when it was created. One mutex guards the hook and the DCs,
 * and it is released before a hook or SDL is called.
 */
#include "Platform/win/Desktop.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "Platform/win/SdlVideo.h"
#include "Platform/win/WindowInternal.h"

namespace {

// Classic frame metrics; a window manager draws its own frame, these only size the outer rectangle.
constexpr int FIXED_FRAME = 3;
constexpr int SIZING_FRAME = 4;
constexpr int DRAG_DISTANCE = 4;  // the system default of both axes
constexpr int CAPTION_HEIGHT = 19;
constexpr int MENU_HEIGHT = 19;

struct SDesktopState {
    std::mutex mutex;
    Platform::DesktopHook hook;
    std::map<std::uintptr_t, Platform::SDesktopMode> dcs;  // open DCs by handle value
    std::uintptr_t nextDc = 0x7D000;
};

// Allocated once and never destroyed, so calls made during static destruction still find a live
// mutex.
SDesktopState& State() {
    static auto* state = new SDesktopState;
    return *state;
}

// The size is the box around the displays, the colour format that of display 0. Two 1920x1080
// displays side by side give 3840x1080.
bool InrQuerySdl(Platform::SDesktopMode* mode) {
    if (!Platform::Inr::StartSdlVideo()) return false;
    bool ok = false;
    const int count = SDL_GetNumVideoDisplays();
    SDL_DisplayMode desktop{};
    if (count > 0 && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        SDL_Rect all{};
        for (int i = 0; i < count; ++i) {
            SDL_Rect bounds{};
            if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
            // The first usable bounds replace the empty start value, so that the box begins at a
            // real display. A display whose bounds cannot be read is left out.
            if (all.w == 0 || all.h == 0) {
                all = bounds;
            } else {
                SDL_UnionRect(&all, &bounds, &all);
            }
        }
        // Windows counts a 32-bit desktop as 32 bits where SDL names 24 bits of colour in 4 bytes.
        const int bytes = SDL_BYTESPERPIXEL(desktop.format);
        mode->bitsPerPixel = bytes == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(desktop.format));
        mode->width = all.w;
        mode->height = all.h;
        ok = all.w > 0 && all.h > 0;
    }
    return ok;
}

}  // namespace

namespace Platform {

void SetDesktopHook(DesktopHook hook) {
    std::lock_guard lock(State().mutex);
    State().hook = std::move(hook);
}

bool GetDesktopMode(SDesktopMode* mode) {
    if (!mode) return false;
    // The hook is copied and called outside the lock, so it may itself use functions here that
    // take the same non-recursive mutex.
    DesktopHook hook;
    {
        std::lock_guard lock(State().mutex);
        hook = State().hook;
    }
    *mode = {};
    return hook ? hook(mode) : InrQuerySdl(mode);
}

}  // namespace Platform

namespace Platform::Inr {

// Unlike GetDesktopMode, this never turns to SDL: without a hook it answers false and leaves the
// mode untouched.
bool HookedDesktop(SDesktopMode* mode) {
    DesktopHook hook;
    {
        std::lock_guard lock(State().mutex);
        hook = State().hook;
    }
    if (!hook) return false;
    *mode = {};
    return hook(mode);
}

}  // namespace Platform::Inr

HDC CreateCompatibleDC(HDC source) {
    if (source) return nullptr;
    Platform::SDesktopMode mode{};
    // The mode is fetched before the lock is taken, because GetDesktopMode locks the same mutex.
    if (!Platform::GetDesktopMode(&mode)) return nullptr;
    std::lock_guard lock(State().mutex);
    const std::uintptr_t key = State().nextDc;
    State().nextDc += 4;
    // The DC keeps the mode of this moment; GetDeviceCaps does not see later changes.
    State().dcs[key] = mode;
    return reinterpret_cast<HDC>(key);
}

BOOL DeleteDC(HDC dc) {
    std::lock_guard lock(State().mutex);
    return State().dcs.erase(reinterpret_cast<std::uintptr_t>(dc)) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
    std::lock_guard lock(State().mutex);
    const auto it = State().dcs.find(reinterpret_cast<std::uintptr_t>(dc));
    if (it == State().dcs.end()) return 0;
    switch (index) {
        case BITSPIXEL:
            return it->second.bitsPerPixel;
        case HORZRES:
            return it->second.width;
        case VERTRES:
            return it->second.height;
        default:
            return 0;
    }
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXVIRTUALSCREEN:
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN: {
            // Queried anew on each call, unlike the mode held by a DC.
            Platform::SDesktopMode mode{};
            if (!Platform::GetDesktopMode(&mode)) return 0;
            return index == SM_CXSCREEN || index == SM_CXVIRTUALSCREEN ? mode.width : mode.height;
        }
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN:
            return 0;
        case SM_CMONITORS:
            return Platform::Inr::MonitorCount();
        case SM_CYCAPTION:
            return CAPTION_HEIGHT;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return FIXED_FRAME;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return SIZING_FRAME;
        case SM_CXDRAG:
        case SM_CYDRAG:
            return DRAG_DISTANCE;
        default:
            return 0;
    }
}

// Grows a client rectangle to the outer one. With WS_CAPTION and no sizing frame, (0, 0, 640, 480)
// becomes (-3, -22, 643, 483): 3 for the frame on each side and 19 more on top. A menu moves the
// top to -41.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD /*exStyle*/) {
    if (!rect) return FALSE;
    int frame = 0;
    // The styles are tested from the thickest frame down, since WS_CAPTION contains both
    // WS_DLGFRAME and WS_BORDER and must get the dialog frame's width.
    if (style & WS_THICKFRAME) {
        frame = SIZING_FRAME;
    } else if (style & WS_DLGFRAME) {
        frame = FIXED_FRAME;
    } else if (style & WS_BORDER) {
        frame = 1;
    }
    rect->left -= frame;
    rect->right += frame;
    rect->top -= frame;
    rect->bottom += frame;
    // WS_CAPTION is two bits, so both are compared; a plain test would add a title bar to a window
    // that has only a border.
    if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= CAPTION_HEIGHT;
    if (menu) rect->top -= MENU_HEIGHT;
    return TRUE;
}
