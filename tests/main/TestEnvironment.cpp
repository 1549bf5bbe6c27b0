// Linked into every test program: the environment the tests run in, set before main, so that a
// test program behaves the same under ctest, from a shell or in a debugger.
#include <cstdlib>

// Leak reports from system libraries (GL driver, SDL's video back ends, fontconfig) are
// suppressed by library name; never the project's own code.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:libopenal.so\n";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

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
