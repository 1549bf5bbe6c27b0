// Linked into every test program: the environment the tests run in, set before main, so that a
// test program behaves the same under ctest, from a shell or in a debugger.
#include <cstdlib>

namespace {

// Headless unless the caller chose otherwise.
const bool g_environment = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // llvmpipe renders on the calling thread: its worker threads, still winding down when a
    // test program exits, can keep LeakSanitizer from stopping the world.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("TALVONEX_BIN_DIR", TALVONEX_BIN_DIR, 0);
    setenv("TALVONEX_TEST_DATA", TALVONEX_TEST_DATA, 0);
    return true;
}();

}  // namespace
