/*
 * Answers the Win32 monitor questions from a list of bounds and work areas that is rebuilt for
 * each call, from the hooked desktop or from SDL's displays. A handle is a fixed base plus a
 * position in that list, so there is nothing to store or free, and it is checked against the list
 * of the moment. It names a position and not a particular screen: after displays change, the same
 * handle may mean another one. Position 0 is treated as the primary monitor.
 */
#include "Platform/win/Monitor.h"

#include <algorithm>
#include <vector>

#include "Platform/win/SdlVideo.h"
#include "Platform/win/WindowInternal.h"
#include "Platform/win/WindowPos.h"

namespace {

// Not zero, so that the first monitor's handle differs from the null that means none; the second
// monitor is 0x00B00011.
constexpr std::uintptr_t FIRST_MONITOR_HANDLE = 0x00B00010;
constexpr UINT DEFAULT_WHEEL_SCROLL_LINES = 3;

struct SMonitor {
    RECT bounds;
    RECT work;
};

RECT InrRect(const SDL_Rect& rect) {
    // Right and bottom lie one past the last pixel: x 1920 with width 1280 gives left 1920 and
    // right 3200.
    return RECT{rect.x, rect.y, rect.x + rect.w, rect.y + rect.h};
}

// Asked afresh each time: displays come and go.
std::vector<SMonitor> InrMonitors() {
    Platform::SDesktopMode hooked{};
    if (Platform::Inr::HookedDesktop(&hooked)) {
        const RECT all{0, 0, hooked.width, hooked.height};
        return {SMonitor{all, all}};
    }
    std::vector<SMonitor> monitors;
    // Without video the list is empty, so callers must check before they use element 0.
    if (!Platform::Inr::StartSdlVideo()) return monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        // A display that can't be read is left out and later ones move up, so handles follow this
        // list and not SDL's display numbers.
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        SDL_Rect usable = bounds;
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        monitors.push_back(SMonitor{InrRect(bounds), InrRect(usable)});
    }
    return monitors;
}

HMONITOR InrHandle(size_t index) {
    return reinterpret_cast<HMONITOR>(FIRST_MONITOR_HANDLE + index);
}

bool InrIndex(HMONITOR monitor, size_t count, size_t* index) {
    const auto value = reinterpret_cast<std::uintptr_t>(monitor);
    // The lower bound is tested first because the unsigned subtraction would wrap for smaller
    // values, null among them. With two monitors 0x00B00012 gives 2 and is refused.
    if (value < FIRST_MONITOR_HANDLE || value - FIRST_MONITOR_HANDLE >= count) return false;
    *index = value - FIRST_MONITOR_HANDLE;
    return true;
}

LONGLONG InrOverlap(const RECT& a, const RECT& b) {
    // Each side is held at 0, or two negative sides of rectangles apart in both directions would
    // multiply to a positive area.
    const LONGLONG width = std::max<LONGLONG>(0, std::min(a.right, b.right) - std::max(a.left, b.left));
    const LONGLONG height = std::max<LONGLONG>(0, std::min(a.bottom, b.bottom) - std::max(a.top, b.top));
    return width * height;
}

// Squared distance from a point to a rectangle (0 inside).
LONGLONG InrDistance(POINT point, const RECT& rect) {
    // The right edge is outside, hence the + 1: for a rectangle from 0 to 1920, x = 1919 is 0
    // away, 1920 is 1 away and -10 is 10 away.
    const LONGLONG dx = point.x < rect.left     ? rect.left - point.x
                        : point.x >= rect.right ? point.x - rect.right + 1
                                                : 0;
    const LONGLONG dy = point.y < rect.top       ? rect.top - point.y
                        : point.y >= rect.bottom ? point.y - rect.bottom + 1
                                                 : 0;
    return dx * dx + dy * dy;
}

}  // namespace

namespace Platform::Inr {

int MonitorCount() {
    return static_cast<int>(InrMonitors().size());
}

}  // namespace Platform::Inr

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    const std::vector<SMonitor> monitors = InrMonitors();
    if (monitors.empty()) return nullptr;
    RECT rect{};
    if (GetWindowRect(window, &rect)) {
        size_t best = 0;
        LONGLONG bestOverlap = 0;
        for (size_t i = 0; i < monitors.size(); ++i) {
            const LONGLONG overlap = InrOverlap(rect, monitors[i].bounds);
            // Strictly greater, so the earlier monitor wins a tie, and a mere touch of edges (area
            // 0) doesn't count.
            if (overlap > bestOverlap) {
                best = i;
                bestOverlap = overlap;
            }
        }
        if (bestOverlap > 0) return InrHandle(best);
    }
    if (flags == MONITOR_DEFAULTTOPRIMARY) return InrHandle(0);
    // MONITOR_DEFAULTTONULL ends here, and so does any unknown flag.
    if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
    const POINT centre{rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
    size_t nearest = 0;
    for (size_t i = 1; i < monitors.size(); ++i) {
        // On equal distances the earlier monitor is kept.
        if (InrDistance(centre, monitors[i].bounds) < InrDistance(centre, monitors[nearest].bounds))
            nearest = i;
    }
    return InrHandle(nearest);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    // The size is checked before anything is written; a larger structure is accepted, but only the
    // fields of MONITORINFO are filled.
    if (!info || info->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<SMonitor> monitors = InrMonitors();
    size_t index = 0;
    if (!InrIndex(monitor, monitors.size(), &index)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    info->rcMonitor = monitors[index].bounds;
    info->rcWork = monitors[index].work;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data) {
    if (dc || clip || !callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<SMonitor> monitors = InrMonitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        // The callback gets a pointer to a copy, so its writes don't reach the list, which stays
        // the same for the whole enumeration.
        RECT bounds = monitors[i].bounds;
        if (!callback(InrHandle(i), nullptr, &bounds, data)) break;
    }
    return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT, void* value, UINT) {
    if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (action) {
        case SPI_GETWORKAREA: {
            const std::vector<SMonitor> monitors = InrMonitors();
            // Without any monitor there is no work area to give, and the caller's rectangle stays
            // untouched.
            if (monitors.empty()) {
                SetLastError(ERROR_NOT_SUPPORTED);
                return FALSE;
            }
            *static_cast<RECT*>(value) = monitors[0].work;
            return TRUE;
        }
        case SPI_GETWHEELSCROLLLINES:
            *static_cast<UINT*>(value) = DEFAULT_WHEEL_SCROLL_LINES;
            return TRUE;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
}
