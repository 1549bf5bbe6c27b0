#include "Platform/win/SdlVideo.h"

#include <SDL.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The software rasteriser's worker threads cost more to wake on every frame than they save on
// the engine's 800x600 picture; a headless run draws on the calling thread unless told otherwise.
constexpr const char* kHeadlessRasteriserThreads = "0";

bool InrSameIgnoringCase(std::string_view text, std::string_view word) {
    return text.size() == word.size() && strncasecmp(text.data(), word.data(), text.size()) == 0;
}

// Xlib ends the program with exit() when the connection to the X server breaks. exit() then runs
// the static objects' destructors and the loader's clean-up under a GL driver whose display is
// gone, where the loader's own clean-up was seen to crash. quick_exit() runs only what the program
// listed for such an ending (stopping its threads, releasing what outlives the device object).
[[noreturn]] int InrDisplayLost(void*) {
    static constexpr char kText[] = "the connection to the X server was lost: the program ends\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    std::quick_exit(1);
}

// Xlib's own handler of a failed request (a window destroyed by another client gives BadWindow on
// the next call that names it) prints and calls exit(), with the same outcome as a lost
// connection; the program ends as it does for that. SDL and the GL driver put their own handlers
// in place only around the calls whose errors they expect, and restore this one after them.
int InrXRequestFailed(void*, void* event) {
    struct SXErrorEvent {  // Xlib's XErrorEvent
        int type;
        void* display;
        unsigned long resourceId, serial;
        unsigned char errorCode, requestCode, minorCode;
    };
    const auto* e = static_cast<const SXErrorEvent*>(event);
    char text[160];
    const int length = std::snprintf(
        text, sizeof text, "an X request failed (error %u, request %u, resource 0x%lx): the program ends\n",
        e ? e->errorCode : 0u, e ? e->requestCode : 0u, e ? e->resourceId : 0ul);
    if (length > 0) {
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, text, std::min(static_cast<size_t>(length), sizeof text - 1));
    }
    std::quick_exit(1);
}

// SDL loads Xlib itself when its X11 driver comes up; Xlib's handlers are global to the process.
void InrHandleLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !InrSameIgnoringCase(driver, "x11")) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using IoErrorHandler = int (*)(void* display);
    auto* setHandler =
        reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setHandler) setHandler(InrDisplayLost);
    using ErrorHandler = int (*)(void* display, void* event);
    auto* setErrorHandler = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(xlib, "XSetErrorHandler"));
    if (setErrorHandler) setErrorHandler(InrXRequestFailed);
    dlclose(xlib);  // SDL's own reference keeps it loaded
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
    if (up) InrHandleLostDisplay();
    return up;
}

}  // namespace Platform::Inr
