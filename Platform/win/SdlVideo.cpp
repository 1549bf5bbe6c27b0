#include "Platform/win/SdlVideo.h"

#include <SDL.h>
#include <strings.h>

#include <cstdlib>
#include <mutex>

namespace {

// The software rasteriser's worker threads cost more to wake on every frame than they save on
// the engine's 800x600 picture; a headless run draws on the calling thread unless told otherwise.
constexpr const char* kHeadlessRasteriserThreads = "0";

bool InrSameIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), text.size()) == 0;
}

}  // namespace

namespace Platform::Inr {

bool IsHeadlessVideoDriver(std::string_view driver) {
    driver = driver.substr(0, driver.find(','));  // SDL takes a list; the first is tried first
    return InrSameIgnoringCase(driver, "offscreen") || InrSameIgnoringCase(driver, "dummy");
}

bool StartSdlVideo() {
    static std::mutex mutex;
    static bool up = false;
    std::lock_guard lock(mutex);
    if (up) return true;
    // Mesa reads this when the OpenGL library loads, which only happens after video is up.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && IsHeadlessVideoDriver(driver))
        setenv("LP_NUM_THREADS", kHeadlessRasteriserThreads, 0);
    // Ctrl+C in a terminal ends the program as for any process, instead of a quit event nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return up;
}

}  // namespace Platform::Inr
