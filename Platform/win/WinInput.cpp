/*
 * Keeps the program's view of cursor, pointer, capture and sent input in one mutex-guarded state
 * and passes on to SDL what the desktop can show. Cursor calls record their change first and then
 * let InrApplyCursor bring SDL in line, which happens on the video thread only. Pointer positions
 * come from the tracked point unless the desktop can be asked directly. Leave tracking is the
 * exception: its flags live in the window object under WindowMutex. The state's mutex is not
 * recursive, so helpers that lock it are called after it is released.
 */
#include "Platform/win/WinInput.h"

#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "Platform/win/WindowInternal.h"
#include "Platform/win/WindowTestHooks.h"

namespace {

constexpr std::uintptr_t SYSTEM_CURSOR_BASE = 0x00A00000;
constexpr std::uintptr_t RESOURCE_CURSOR_BASE = 0x00A10000;
constexpr int MAX_CURSOR_SIDE = 256;
constexpr size_t MAX_RECORDS = 4096;

// Either a system shape named by systemId or an image with its own pixels; the size, hot spot and
// pixels stay unset for a system shape.
struct SCursor {
    bool system = false;
    SDL_SystemCursor systemId = SDL_SYSTEM_CURSOR_ARROW;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<DWORD> pixels;
    SDL_Cursor* sdl = nullptr;  // made on the video thread when first set
};

struct SInputState {
    std::mutex mutex;
    std::map<std::uintptr_t, SCursor> cursors;
    // Resource id to the cursor's key in the map above, which is also its handle value.
    std::map<WORD, std::uintptr_t> resources;
    std::uintptr_t nextResource = RESOURCE_CURSOR_BASE;
    HCURSOR current = nullptr;
    int showCount = 0;
    POINT pointer{};
    bool injected = false;
    HWND capture = nullptr;
    std::deque<INPUT> sent;
};

SInputState& State() {
    // Never destroyed, so cursor handles and the mutex outlast static destructors at exit.
    static auto* state = new SInputState;
    return *state;
}

// X11 is the only desktop here that tells where the pointer is outside the window.
bool InrDesktopKnowsPointer() {
    // The driver name is null before SDL's video is started; that counts as not knowing.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "x11";
}

// Video thread only: gives SDL the cursor shape and visibility that Windows would show.
void InrApplyCursor() {
    // On another thread the change stays recorded only; the next call that gets here on the video
    // thread applies it.
    if (!Platform::Inr::OnVideoThread()) return;
    SDL_Cursor* shape = nullptr;
    bool visible = false;
    {
        std::lock_guard lock(State().mutex);
        // Both conditions must hold: a count of -1 hides even a set cursor, and a null cursor
        // stays hidden at count 0.
        visible = State().showCount >= 0 && State().current != nullptr;
        const auto found = State().cursors.find(reinterpret_cast<std::uintptr_t>(State().current));
        if (found != State().cursors.end()) {
            SCursor& cursor = found->second;
            if (!cursor.sdl && cursor.system) {
                cursor.sdl = SDL_CreateSystemCursor(cursor.systemId);
            } else if (!cursor.sdl && !cursor.pixels.empty()) {
                // The surface borrows the pixel vector instead of copying it, so the vector must
                // stay unchanged until the surface is freed. The pitch is width * 4 because a
                // pixel is one 32-bit word: 32 pixels wide gives 128 bytes a row.
                SDL_Surface* surface =
                    SDL_CreateRGBSurfaceWithFormatFrom(cursor.pixels.data(), cursor.width, cursor.height, 32,
                                                       cursor.width * 4, SDL_PIXELFORMAT_ARGB8888);
                if (surface) {
                    cursor.sdl = SDL_CreateColorCursor(surface, cursor.hotX, cursor.hotY);
                    SDL_FreeSurface(surface);
                }
            }
            shape = cursor.sdl;
        }
    }
    // With no shape to give, SDL keeps its former one and only the visibility changes.
    if (shape) SDL_SetCursor(shape);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

namespace Platform::Inr {

void TrackPointer(POINT screen) {
    std::lock_guard lock(State().mutex);
    State().pointer = screen;
}

// Nothing in this code clears the flag again, so from the first injected event on GetCursorPos
// answers the tracked point.
void MarkInjected() {
    std::lock_guard lock(State().mutex);
    State().injected = true;
}

// Does nothing unless this very window holds the capture, so a window going away cannot end
// another's capture. SDL is called after the lock is dropped.
void ForgetCapture(HWND window) {
    bool release = false;
    {
        std::lock_guard lock(State().mutex);
        release = State().capture == window;
        if (release) State().capture = nullptr;
    }
    if (release && OnVideoThread()) SDL_CaptureMouse(SDL_FALSE);
}

}  // namespace Platform::Inr

namespace Platform {

BOOL AddCursorResource(WORD id, int width, int height, const DWORD* pixels, int hotX, int hotY) {
    // The hot spot must lie inside the image: for a width of 32, hotX runs from 0 to 31.
    if (!pixels || width <= 0 || height <= 0 || width > MAX_CURSOR_SIDE || height > MAX_CURSOR_SIDE ||
        hotX < 0 || hotY < 0 || hotX >= width || hotY >= height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(State().mutex);
    if (State().resources.count(id)) return TRUE;
    SCursor cursor;
    cursor.width = width;
    cursor.height = height;
    cursor.hotX = hotX;
    cursor.hotY = hotY;
    // Copied, because the SDL cursor is made only when the cursor is first set, when the caller's
    // array may be gone.
    cursor.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
    // Keys run 0x00A10000, 0x00A10004 and so on; entries are never erased, which keeps each handle
    // valid.
    const std::uintptr_t key = State().nextResource;
    State().nextResource += 4;
    State().cursors[key] = std::move(cursor);
    State().resources[id] = key;
    return TRUE;
}

std::vector<INPUT> SentInputs() {
    std::lock_guard lock(State().mutex);
    return std::vector<INPUT>(State().sent.begin(), State().sent.end());
}

void ClearSentInputs() {
    std::lock_guard lock(State().mutex);
    State().sent.clear();
}

}  // namespace Platform

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const WORD id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
    std::lock_guard lock(State().mutex);
    // Any non-null instance searches the same resource table; its value is not looked at.
    if (instance) {
        const auto found = State().resources.find(id);
        if (found == State().resources.end()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        return reinterpret_cast<HCURSOR>(found->second);
    }
    SDL_SystemCursor shape;
    switch (id) {
        case IDC_ARROW_ID:
            shape = SDL_SYSTEM_CURSOR_ARROW;
            break;
        case IDC_WAIT_ID:
            shape = SDL_SYSTEM_CURSOR_WAIT;
            break;
        case IDC_APPSTARTING_ID:
            shape = SDL_SYSTEM_CURSOR_WAITARROW;
            break;
        default:
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
    }
    // IDC_ARROW_ID, 32512 or 0x7F00, gives key 0x00A07F00. A 16-bit id cannot reach
    // RESOURCE_CURSOR_BASE, so the two kinds never share a key. Loading the same id again finds
    // the existing entry, with the SDL cursor it may already have.
    const std::uintptr_t key = SYSTEM_CURSOR_BASE + id;
    SCursor& cursor = State().cursors[key];
    cursor.system = true;
    cursor.systemId = shape;
    return reinterpret_cast<HCURSOR>(key);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = nullptr;
    {
        std::lock_guard lock(State().mutex);
        previous = State().current;
        State().current = cursor;
    }
    InrApplyCursor();
    return previous;
}

HCURSOR GetCursor() {
    std::lock_guard lock(State().mutex);
    return State().current;
}

int ShowCursor(BOOL show) {
    int count = 0;
    {
        std::lock_guard lock(State().mutex);
        // The count has no limits, so two hides from 0 reach -2 and need two shows before the
        // cursor is visible again.
        count = State().showCount += show ? 1 : -1;
    }
    InrApplyCursor();
    return count;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool injected = false;
    {
        std::lock_guard lock(State().mutex);
        injected = State().injected;
        *point = State().pointer;
    }
    // Injected positions win over the real pointer, so that tests read back what they sent. Off
    // the video thread the tracked point is the answer as well.
    if (!injected && Platform::Inr::OnVideoThread() && InrDesktopKnowsPointer()) {
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        *point = POINT{x, y};
    }
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Recorded before the warp and whether or not one follows, so GetCursorPos has the point on
    // desktops that cannot move the pointer.
    Platform::Inr::TrackPointer(POINT{x, y});
    if (Platform::Inr::OnVideoThread() && InrDesktopKnowsPointer()) SDL_WarpMouseGlobal(x, y);
    return TRUE;
}

HWND SetCapture(HWND window) {
    // A window that fails this test leaves the present capture as it was.
    if (!Platform::Inr::OwnWindow(window)) return nullptr;
    HWND previous = nullptr;
    {
        std::lock_guard lock(State().mutex);
        previous = State().capture;
        State().capture = window;
    }
    SDL_CaptureMouse(SDL_TRUE);  // some desktops cannot; the messages still go to the window
    return previous;
}

BOOL ReleaseCapture() {
    HWND captured = nullptr;
    {
        std::lock_guard lock(State().mutex);
        captured = State().capture;
    }
    // ForgetCapture takes the same mutex, hence the copy made under the lock above. It compares
    // again, so a capture that moved to another window in between is left alone.
    if (captured) Platform::Inr::ForgetCapture(captured);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard lock(State().mutex);
    return State().capture;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    // TME_CANCEL alone is refused; it has to come together with TME_LEAVE.
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT) || (track->dwFlags & ~(TME_LEAVE | TME_CANCEL)) ||
        !(track->dwFlags & TME_LEAVE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto window = Platform::Inr::FindWindowObject(track->hwndTrack);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool leaveNow = false;
    {
        std::lock_guard lock(Platform::Inr::WindowMutex());
        if (track->dwFlags & TME_CANCEL) {
            window->trackLeave = false;
            return TRUE;
        }
        // With the pointer already outside, no later crossing would trigger the message, so it is
        // posted now and tracking stays off, which keeps it to one message per request.
        leaveNow = !window->pointerInside;
        window->trackLeave = !leaveNow;
    }
    if (leaveNow) PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

UINT SendInput(UINT count, const INPUT* inputs, int size) {
    if (size != static_cast<int>(sizeof(INPUT)) || (count > 0 && !inputs)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(State().mutex);
    for (UINT i = 0; i < count; ++i) {
        State().sent.push_back(inputs[i]);
        // Drops the oldest record beyond 4096: after 5000 inputs the last 4096 remain, though the
        // answer is still 5000.
        if (State().sent.size() > MAX_RECORDS) State().sent.pop_front();
    }
    return count;
}

BOOL WINNLSEnableIME(HWND, BOOL enable) {
    // Elsewhere nothing is switched and FALSE is the answer, whatever the present state. The
    // window is ignored, since SDL's text input is switched for the whole program.
    if (!Platform::Inr::OnVideoThread()) return FALSE;
    const BOOL previous = SDL_IsTextInputActive() ? TRUE : FALSE;
    if (enable) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
    return previous;
}
