/*
 * Lists the displays SDL reports, as text entries appended to the caller's list. Existing entries
 * are kept, and a null list or a video start that fails returns before anything is added.
 */
#include "Platform/win/DisplayDevices.h"

#include <SDL.h>

#include <string>

#include "Platform/win/CodePage.h"
#include "Platform/win/SdlVideo.h"

namespace Platform {

HRESULT QueryDisplayDevices(std::vector<std::u16string>* list) {
    if (!list) return E_POINTER;
    if (!Inr::StartSdlVideo()) return E_FAIL;
    const char* driver = SDL_GetCurrentVideoDriver();
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetDisplayName(i);
        std::string entry = std::string(driver ? driver : "?") + ": " + (name ? name : "display");
        SDL_DisplayMode mode{};
        entry += '\t';
        // When the mode cannot be read, the entry is still added and ends at the tab.
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0) {
            const int bytes = SDL_BYTESPERPIXEL(mode.format);
            // Four-byte formats without alpha count only 24 bits in SDL, so they are reported as
            // 32.
            const int bits = bytes == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(mode.format));
            entry += std::to_string(mode.w) + "x" + std::to_string(mode.h) + " " + std::to_string(bits) +
                     " bit " + std::to_string(mode.refresh_rate) + " Hz";
        }
        list->push_back(Utf8ToUtf16(entry));
    }
    return S_OK;
}

}  // namespace Platform
