/*
 * Keeps a window's rectangle, style bits and client size in step with its SDL window and tells the
 * window procedure what changed. A change made by the program alters the SWindow fields under the
 * window lock, releases it, hands the result to SDL through SyncSdlWindow and then lets
 * ReportGeometry send WM_MOVE and WM_SIZE. A change made by the desktop comes in through the
 * AdoptSdl functions, which rewrite the rectangle and report it without going back to SDL.
 * Messages go out with the lock released, because a window procedure may call straight back into
 * these functions.
 */
#include "Platform/win/WindowPos.h"

#include <algorithm>

#include "Platform/win/SdlWindow.h"
#include "Platform/win/WindowFocus.h"
#include "Platform/win/WindowInternal.h"

namespace {

using Platform::Inr::SWindow;

// The mutex is recursive, and the code relies on it: SyncSdlWindow and ReportGeometry call
// ClientOrigin and ClientSize, which lock again, while already holding it.
std::recursive_mutex& Mutex() {
    return Platform::Inr::WindowMutex();
}

bool InrIconic(const SWindow& window) {
    return (window.style & WS_MINIMIZE) != 0;
}

// The rule the Direct3D stand-in presents by, so a pointer maps onto the pixel it shows.
RECT InrLetterbox(UINT pictureWidth, UINT pictureHeight, int windowWidth, int windowHeight) {
    // Negative sizes become 0 before the cast; as UINT, -1 would turn into a huge window.
    return Platform::LetterboxRect(pictureWidth, pictureHeight, static_cast<UINT>(std::max(windowWidth, 0)),
                                   static_cast<UINT>(std::max(windowHeight, 0)));
}

// Caller holds the lock.
bool InrUsesPicture(SWindow& window) {
    // The IsFullScreen call also refreshes sdlWidth and sdlHeight, which the two pointer mappings
    // read right after this test. Without a picture SDL is not asked at all.
    return window.pictureWidth && window.pictureHeight && Platform::Inr::IsFullScreen(window);
}

// Divides rounding down, where C++ rounds towards zero. With -3 / 2 the quotient is -1, a
// remainder is left and the signs differ, so the result is -2. Plain division would fold points
// just left of or above the picture onto client coordinate 0, as if they were inside it.
LONG InrFloorDiv(LONGLONG value, LONGLONG divisor) {
    LONGLONG quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --quotient;
    return static_cast<LONG>(quotient);
}

// Flips WS_VISIBLE; ShowWindow tells the procedure with WM_SHOWWINDOW, SetWindowPos does not.
void InrSetVisible(HWND handle, SWindow& window, bool visible, bool notify) {
    {
        std::lock_guard lock(Mutex());
        // Already in the wanted state: no message, no SDL call and no repaint.
        if (((window.style & WS_VISIBLE) != 0) == visible) return;
        // Toggling is enough because the test above has shown that the bit differs from the wanted
        // state.
        window.style ^= WS_VISIBLE;
        // A hidden window loses its pending paint; showing it asks for a new one below.
        if (!visible) window.needsPaint = false;
    }
    // The style bit has already changed, so a procedure that calls IsWindowVisible here gets the
    // new state.
    if (notify) SendMessageW(handle, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    Platform::Inr::SyncSdlWindow(handle);
    if (visible) Platform::Inr::InvalidateWindow(handle);
}

// Leaves rect alone, so it remains the rectangle a restore gives back, and leaves WS_MAXIMIZE set
// if it was. Both bits can therefore be on together.
void InrMinimise(HWND handle, SWindow& window) {
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard lock(Mutex());
        if (InrIconic(window)) return;
        window.style |= WS_MINIMIZE;
        // Recorded by hand, with WM_SIZE sent directly below, because ReportGeometry returns at
        // once for a minimised window.
        window.reportedSize = SIZE{0, 0};
        sdl = window.sdl;
    }
    if (sdl) SDL_MinimizeWindow(sdl);
    SendMessageW(handle, WM_SIZE, SIZE_MINIMIZED, 0);
}

// Leaves the minimised and the maximised state in one step: a window with both bits set goes
// straight to its normal rectangle. A window with neither bit is left as it is, without a message.
void InrRestore(HWND handle, SWindow& window) {
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard lock(Mutex());
        if (!(window.style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
        // Must come before the bits are cleared, since normal is only taken over for a maximised
        // window; one that is just minimised already has the right rectangle in rect.
        if (window.style & WS_MAXIMIZE) window.rect = window.normal;
        window.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        window.reportedSize = SIZE{-1, -1};  // a restore always reports its size
        sdl = window.sdl;
    }
    if (sdl) SDL_RestoreWindow(sdl);
    // Needs the cleared bits: while either is set, SyncSdlWindow does not place the window.
    Platform::Inr::SyncSdlWindow(handle);
    Platform::Inr::ReportGeometry(handle);
}

// No maximised rectangle is computed here. SDL is asked to maximise, and the size the desktop
// chooses is taken over in AdoptSdlSize, which reports again if the client size differs.
void InrMaximise(HWND handle, SWindow& window) {
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard lock(Mutex());
        if (window.style & WS_MAXIMIZE) return;
        if (!InrIconic(window)) window.normal = window.rect;
        window.style = (window.style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        // Differs from the client size, so WM_SIZE with SIZE_MAXIMIZED goes out even when the
        // rectangle has not changed yet.
        window.reportedSize = SIZE{-1, -1};
        sdl = window.sdl;
    }
    if (sdl) SDL_MaximizeWindow(sdl);
    Platform::Inr::SyncSdlWindow(handle);
    Platform::Inr::ReportGeometry(handle);
}

}  // namespace

namespace Platform::Inr {

// Grows an empty rectangle at the origin by the frame, without a menu. Left and top come out
// negative and are flipped, so a result of {-8, -31, 8, 8} gives insets of 8, 31, 8 and 8.
RECT FrameInsets(DWORD style, DWORD exStyle) {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return RECT{-frame.left, -frame.top, frame.right, frame.bottom};
}

// The client area starts inside the frame: a window at (100, 50) with insets of 8 and 31 has its
// origin at (108, 81).
POINT ClientOrigin(const SWindow& window) {
    std::lock_guard lock(Mutex());
    const RECT insets = FrameInsets(window.style, window.exStyle);
    return POINT{window.rect.left + insets.left, window.rect.top + insets.top};
}

bool IsFullScreen(SWindow& window) {
    std::lock_guard lock(Mutex());
    // SDL is asked only when the caller owns the window and is on the video thread. Other callers
    // get the stored answer, which may lag behind the desktop.
    if (window.sdl && window.thread == GetCurrentThreadId() && OnVideoThread()) {
        window.fullScreen = (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_GetWindowSize(window.sdl, &window.sdlWidth, &window.sdlHeight);
    }
    return window.fullScreen;
}

SIZE ClientSize(SWindow& window) {
    std::lock_guard lock(Mutex());
    // Minimised is tested first, so a window with a picture also answers zero then.
    if (InrIconic(window)) return SIZE{0, 0};
    if (InrUsesPicture(window)) {
        return SIZE{static_cast<LONG>(window.pictureWidth), static_cast<LONG>(window.pictureHeight)};
    }
    const RECT insets = FrameInsets(window.style, window.exStyle);
    // A rectangle smaller than its frame gives 0, not a negative size: width 10 with insets of 8
    // and 8 would be -6.
    return SIZE{std::max<LONG>(0, window.rect.right - window.rect.left - insets.left - insets.right),
                std::max<LONG>(0, window.rect.bottom - window.rect.top - insets.top - insets.bottom)};
}

// Takes a pixel of the SDL window, not of the screen. For a 640x480 picture in a 1920x1080 window
// the box runs from x 240 to 1680, so pixel (960, 540) becomes (720 * 640 / 1440, 540 * 480 /
// 1080) = (320, 240). A pixel in the left bar, x = 0, becomes -107, outside the picture.
POINT WindowPixelToClient(SWindow& window, int x, int y) {
    std::lock_guard lock(Mutex());
    if (!InrUsesPicture(window)) return POINT{x, y};
    const RECT box =
        InrLetterbox(window.pictureWidth, window.pictureHeight, window.sdlWidth, window.sdlHeight);
    // An SDL size of 0 gives an empty box; at least 1 keeps the divisions below defined.
    const LONGLONG width = std::max<LONG>(1, box.right - box.left);
    const LONGLONG height = std::max<LONG>(1, box.bottom - box.top);
    return POINT{InrFloorDiv((static_cast<LONGLONG>(x) - box.left) * window.pictureWidth, width),
                 InrFloorDiv((static_cast<LONGLONG>(y) - box.top) * window.pictureHeight, height)};
}

// The way back: client x 320 in the same setup gives 240 + 320 * 1440 / 640 = 960. The divisors
// need no guard, as InrUsesPicture has ruled out a picture side of 0.
POINT ClientToWindowPixel(SWindow& window, POINT client) {
    std::lock_guard lock(Mutex());
    if (!InrUsesPicture(window)) return client;
    const RECT box =
        InrLetterbox(window.pictureWidth, window.pictureHeight, window.sdlWidth, window.sdlHeight);
    return POINT{
        box.left + InrFloorDiv(static_cast<LONGLONG>(client.x) * (box.right - box.left), window.pictureWidth),
        box.top +
            InrFloorDiv(static_cast<LONGLONG>(client.y) * (box.bottom - box.top), window.pictureHeight)};
}

// Copies what it needs under the lock, then talks to SDL without it. On any thread but the
// window's own it does nothing.
void SyncSdlWindow(HWND handle) {
    const auto window = FindWindowObject(handle);
    if (!window || window->thread != GetCurrentThreadId()) return;
    SDL_Window* sdl = nullptr;
    bool bordered = false;
    bool resizable = false;
    bool topmost = false;
    bool visible = false;
    bool place = false;
    POINT origin{};
    SIZE size{};
    {
        std::lock_guard lock(Mutex());
        sdl = window->sdl;
        bordered = (window->style & WS_CAPTION) == WS_CAPTION;
        resizable = (window->style & WS_THICKFRAME) != 0;
        topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
        visible = (window->style & WS_VISIBLE) != 0;
        // A minimised, maximised or full-screen SDL window keeps the geometry the desktop gave it.
        place = !(window->style & (WS_MINIMIZE | WS_MAXIMIZE)) && !IsFullScreen(*window);
        origin = ClientOrigin(*window);
        size = ClientSize(*window);
    }
    if (!sdl) return;
    SDL_SetWindowBordered(sdl, bordered ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(sdl, resizable ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(sdl, topmost ? SDL_TRUE : SDL_FALSE);
    // Position and size are read back first and set only where they differ, so a call that changes
    // nothing requests no move or resize.
    if (place) {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        SDL_GetWindowPosition(sdl, &x, &y);
        SDL_GetWindowSize(sdl, &width, &height);
        if (x != origin.x || y != origin.y) SDL_SetWindowPosition(sdl, origin.x, origin.y);
        // SDL takes only positive window sizes, while a client area may well be 0.
        const int wantWidth = std::max<int>(1, size.cx);
        const int wantHeight = std::max<int>(1, size.cy);
        if (width != wantWidth || height != wantHeight) SDL_SetWindowSize(sdl, wantWidth, wantHeight);
        // Stored for callers on other threads, which cannot ask SDL themselves.
        std::lock_guard lock(Mutex());
        window->sdlWidth = wantWidth;
        window->sdlHeight = wantHeight;
    }
    // Visibility comes last, so a window being shown appears with its border, place and size
    // already set.
    const bool shown = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN) != 0;
    if (visible && !shown) SDL_ShowWindow(sdl);
    if (!visible && shown) SDL_HideWindow(sdl);
}

// Compares the present client area with the last reported one and sends only the differences, the
// move before the size.
void ReportGeometry(HWND handle) {
    const auto window = FindWindowObject(handle);
    if (!window) return;
    bool moved = false;
    bool sized = false;
    POINT origin{};
    SIZE size{};
    WPARAM kind = SIZE_RESTORED;
    {
        std::lock_guard lock(Mutex());
        // A minimised window reports nothing; its SIZE_MINIMIZED message comes from InrMinimise.
        if (InrIconic(*window)) return;
        origin = ClientOrigin(*window);
        size = ClientSize(*window);
        moved = origin.x != window->reportedOrigin.x || origin.y != window->reportedOrigin.y;
        sized = size.cx != window->reportedSize.cx || size.cy != window->reportedSize.cy;
        // Stored before anything is sent: a procedure that calls SetWindowPos while handling the
        // message ends up here again and must compare with the new values, or the same change
        // would be sent twice.
        window->reportedOrigin = origin;
        window->reportedSize = size;
        if (window->style & WS_MAXIMIZE) kind = SIZE_MAXIMIZED;
    }
    if (sized) InvalidateWindow(handle);
    if (moved) {
        // Each coordinate travels as its low 16 bits, so -10 is packed as 0xFFF6 and the receiver
        // has to read it back as signed.
        SendMessageW(handle, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    }
    if (sized) {
        SendMessageW(handle, WM_SIZE, kind,
                     MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
    }
}

// x and y are the client area's position, not the frame's. The whole rectangle shifts by the
// difference: with the origin at 108 and x = 120, both left and right move by 12 and the size
// stays.
void AdoptSdlPosition(HWND handle, int x, int y) {
    const auto window = FindWindowObject(handle);
    if (!window) return;
    {
        std::lock_guard lock(Mutex());
        if (InrIconic(*window) || IsFullScreen(*window)) return;
        const POINT origin = ClientOrigin(*window);
        const LONG dx = x - origin.x;
        const LONG dy = y - origin.y;
        window->rect = RECT{window->rect.left + dx, window->rect.top + dy, window->rect.right + dx,
                            window->rect.bottom + dy};
    }
    ReportGeometry(handle);
}

// width and height are the client area's, so the frame is added back while the top left corner
// stays: left 100, insets of 8 and 8 and width 800 give right 916.
void AdoptSdlSize(HWND handle, int width, int height) {
    const auto window = FindWindowObject(handle);
    if (!window) return;
    {
        std::lock_guard lock(Mutex());
        // Stored before the early return, because the pointer mapping needs the SDL size in full
        // screen, just when the rectangle is kept.
        window->sdlWidth = width;
        window->sdlHeight = height;
        if (InrIconic(*window) || IsFullScreen(*window)) return;
        const RECT insets = FrameInsets(window->style, window->exStyle);
        window->rect.right = window->rect.left + insets.left + width + insets.right;
        window->rect.bottom = window->rect.top + insets.top + height + insets.bottom;
    }
    ReportGeometry(handle);
}

}  // namespace Platform::Inr

namespace Platform {

BOOL SetWindowPictureSize(HWND handle, UINT width, UINT height) {
    const auto window = Inr::FindWindowObject(handle);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(Mutex());
        // One zero side clears both, so a half-set picture is not stored.
        const bool none = width == 0 || height == 0;
        window->pictureWidth = none ? 0 : width;
        window->pictureHeight = none ? 0 : height;
    }
    // From another thread nothing is sent here. ClientSize uses the new picture at once, and
    // WM_SIZE follows with the next ReportGeometry for this window.
    if (window->thread == GetCurrentThreadId()) Inr::ReportGeometry(handle);
    return TRUE;
}

// Finds the largest centred rectangle with the source's proportions. For 640x480 in 1280x1024,
// 1280 * 480 is no more than 1024 * 640, so the full width is used, the height is 960 and top is
// (1024 - 960) / 2 = 32. If a side is zero there are no proportions to keep, and the whole
// destination is returned.
RECT LetterboxRect(UINT sourceWidth, UINT sourceHeight, UINT destWidth, UINT destHeight) {
    if (!sourceWidth || !sourceHeight || !destWidth || !destHeight) {
        return RECT{0, 0, static_cast<LONG>(destWidth), static_cast<LONG>(destHeight)};
    }
    ULONGLONG width = destWidth;
    ULONGLONG height = destHeight;
    // Compares the two aspect ratios by cross multiplication, in 64 bits so that the products
    // cannot overflow.
    if (static_cast<ULONGLONG>(destWidth) * sourceHeight <=
        static_cast<ULONGLONG>(destHeight) * sourceWidth) {
        // Adding half the divisor rounds to the nearest pixel. The branch taken ensures the result
        // is no larger than the destination, so the unsigned subtractions below cannot wrap.
        height = (static_cast<ULONGLONG>(destWidth) * sourceHeight + sourceWidth / 2) / sourceWidth;
    } else {
        width = (static_cast<ULONGLONG>(destHeight) * sourceWidth + sourceHeight / 2) / sourceHeight;
    }
    LONG left = static_cast<LONG>((destWidth - width) / 2);
    LONG top = static_cast<LONG>((destHeight - height) / 2);
    return RECT{left, top, left + static_cast<LONG>(width), top + static_cast<LONG>(height)};
}

}  // namespace Platform

BOOL ShowWindow(HWND handle, int command) {
    // The shared pointer keeps the SWindow alive until the end, even if a procedure called on the
    // way destroys the window.
    const auto window = Platform::Inr::OwnWindow(handle);
    if (!window) return FALSE;
    bool wasVisible = false;
    {
        // Read before any change, since the answer is about the state before the call.
        std::lock_guard lock(Mutex());
        wasVisible = (window->style & WS_VISIBLE) != 0;
    }
    // Applies only if this window is the active one; hiding or minimising another leaves the focus
    // where it is.
    auto deactivate = [&] {
        if (GetActiveWindow() == handle) Platform::Inr::Activate(nullptr);
    };
    switch (command) {
        case SW_HIDE:
            InrSetVisible(handle, *window, false, true);
            deactivate();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            // Visibility is settled before the minimise, so a hidden window gets WM_SHOWWINDOW
            // first and WM_SIZE after it. SW_SHOWMINNOACTIVE then touches activation in neither
            // direction.
            InrSetVisible(handle, *window, true, true);
            InrMinimise(handle, *window);
            if (command == SW_SHOWMINIMIZED) Platform::Inr::Activate(handle);
            if (command == SW_MINIMIZE) deactivate();
            break;
        case SW_SHOWMAXIMIZED:
            InrSetVisible(handle, *window, true, true);
            InrMaximise(handle, *window);
            Platform::Inr::Activate(handle);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
        case SW_SHOWNOACTIVATE:
            InrSetVisible(handle, *window, true, true);
            InrRestore(handle, *window);
            if (command != SW_SHOWNOACTIVATE) Platform::Inr::Activate(handle);
            break;
        case SW_SHOW:
            InrSetVisible(handle, *window, true, true);
            Platform::Inr::Activate(handle);
            break;
        // Only makes the window visible: a minimised or maximised one stays so, and activation is
        // left alone.
        case SW_SHOWNA:
            InrSetVisible(handle, *window, true, true);
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL OpenIcon(HWND window) {
    if (!Platform::Inr::OwnWindow(window)) return FALSE;
    ShowWindow(window, SW_RESTORE);
    // ShowWindow's result tells about earlier visibility, not success, so it is not passed on.
    return TRUE;
}

BOOL CloseWindow(HWND window) {
    if (!Platform::Inr::OwnWindow(window)) return FALSE;
    ShowWindow(window, SW_MINIMIZE);
    return TRUE;
}

BOOL IsWindowVisible(HWND handle) {
    const auto window = Platform::Inr::FindWindowObject(handle);
    if (!window) return FALSE;
    std::lock_guard lock(Mutex());
    // Looks at the style bit alone, so a minimised window still counts as visible.
    return (window->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND handle) {
    const auto window = Platform::Inr::FindWindowObject(handle);
    if (!window) return FALSE;
    std::lock_guard lock(Mutex());
    return InrIconic(*window) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    const auto window = Platform::Inr::FindWindowObject(handle);
    if (!window || !rect) {
        // An unknown window is reported ahead of a null rect when both are wrong.
        SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const SIZE size = Platform::Inr::ClientSize(*window);
    *rect = RECT{0, 0, size.cx, size.cy};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    const auto window = Platform::Inr::FindWindowObject(handle);
    if (!window || !rect) {
        SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(Mutex());
    *rect = window->rect;
    return TRUE;
}

// Updates the fields first, then visibility, then SDL and the messages. Showing after the
// rectangle is set lets the window appear at its new place.
BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    const auto window = Platform::Inr::OwnWindow(handle);
    if (!window) return FALSE;
    {
        std::lock_guard lock(Mutex());
        RECT& rect = window->rect;
        if (!(flags & SWP_NOMOVE)) {
            // Moving carries the old width and height along; the size step below then measures
            // from the new left and top.
            rect = RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
        }
        if (!(flags & SWP_NOSIZE)) {
            rect.right = rect.left + std::max(width, 0);
            rect.bottom = rect.top + std::max(height, 0);
        }
        if (!(flags & SWP_NOZORDER)) {
            // Only these two values have an effect; any other insertAfter leaves the topmost flag
            // as it was.
            if (insertAfter == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
        }
    }
    if (flags & SWP_SHOWWINDOW) InrSetVisible(handle, *window, true, false);
    if (flags & SWP_HIDEWINDOW) {
        InrSetVisible(handle, *window, false, false);
        if (GetActiveWindow() == handle) Platform::Inr::Activate(nullptr);
    }
    // Needed even after a show or hide, because InrSetVisible returns without syncing when the
    // visibility was already right.
    Platform::Inr::SyncSdlWindow(handle);
    Platform::Inr::ReportGeometry(handle);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    // The null insertAfter is not looked at because SWP_NOZORDER is set.
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
    const auto window = Platform::Inr::FindWindowObject(handle);
    if (!window || !placement) {
        SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(Mutex());
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    // Minimised is tested first because WS_MAXIMIZE may be set at the same time.
    placement->showCmd = InrIconic(*window)                   ? SW_SHOWMINIMIZED
                         : (window->style & WS_MAXIMIZE) != 0 ? SW_SHOWMAXIMIZED
                                                              : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = (window->style & WS_MAXIMIZE) ? window->normal : window->rect;
    return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
    const auto window = Platform::Inr::FindWindowObject(handle);
    if (!window || !point) {
        SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes from client to SDL window pixels, then to the screen. The helpers take the lock
    // themselves.
    const POINT pixel = Platform::Inr::ClientToWindowPixel(*window, *point);
    const POINT origin = Platform::Inr::ClientOrigin(*window);
    *point = POINT{origin.x + pixel.x, origin.y + pixel.y};
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    const auto window = Platform::Inr::FindWindowObject(handle);
    if (!window || !point) {
        SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The origin comes off first, since WindowPixelToClient expects pixels of the SDL window. This
    // is ClientToScreen's order reversed.
    const POINT origin = Platform::Inr::ClientOrigin(*window);
    *point = Platform::Inr::WindowPixelToClient(*window, point->x - origin.x, point->y - origin.y);
    return TRUE;
}
