/*
 * Keeps the installed resolver that turns window handles into SDL windows, and computes the
 * rectangle in which a picture lands in a drawable.
 */
#include "Platform/gfx/GfxWindow.h"

#include <atomic>

#include "Platform/gfx/GlDevice.h"

namespace Platform {
namespace {
std::atomic<GfxWindowResolver> g_resolver{nullptr};
}

void GfxSetWindowResolver(GfxWindowResolver resolver) {
    g_resolver.store(resolver);
}

RECT GfxLetterboxRect(UINT sourceWidth, UINT sourceHeight, UINT destWidth, UINT destHeight) {
    if (!sourceWidth || !sourceHeight || !destWidth || !destHeight) {
        return RECT{0, 0, static_cast<LONG>(destWidth), static_cast<LONG>(destHeight)};
    }
    ULONGLONG width = destWidth;
    ULONGLONG height = destHeight;
    // 640x480 into 1920x1080: 921600 is more than 691200, so the height stays 1080, the width
    // becomes 1440 and left is 240. The 64-bit products keep large sizes from wrapping.
    if (static_cast<ULONGLONG>(destWidth) * sourceHeight <=
        static_cast<ULONGLONG>(destHeight) * sourceWidth) {
        height = (static_cast<ULONGLONG>(destWidth) * sourceHeight + sourceWidth / 2) / sourceWidth;
    } else {
        width = (static_cast<ULONGLONG>(destHeight) * sourceWidth + sourceHeight / 2) / sourceHeight;
    }
    LONG left = static_cast<LONG>((destWidth - width) / 2);
    LONG top = static_cast<LONG>((destHeight - height) / 2);
    return RECT{left, top, left + static_cast<LONG>(width), top + static_cast<LONG>(height)};
}

namespace Gfx {
SDL_Window* ResolveGfxWindow(HWND window) {
    // Loaded once, so that the null test and the call see the same resolver.
    GfxWindowResolver resolver = g_resolver.load();
    return window && resolver ? resolver(window) : nullptr;
}
}  // namespace Gfx

}  // namespace Platform
