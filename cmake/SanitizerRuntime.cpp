// Linked into every executable of the sanitizer build (test programs, fuzz replays, tools and the
// game itself) and into nothing else: the settings of the sanitizers that the project runs under.
#include <dlfcn.h>

// LeakSanitizer names the module of each frame when it reports at exit. A library unloaded
// before then (EGL unloads the GL driver when SDL quits its video) leaves frames of
// "<unknown module>", which no suppression by library name can match. So no shared object is
// ever unmapped here: dlclose keeps it loaded for the life of the process. The program's own
// code is never unloaded, so its leaks are reported as before.
extern "C" int dlclose(void*) noexcept {
    return 0;
}

// Leaks of system libraries (GL drivers, SDL's video back ends, fontconfig) are suppressed by
// library name; never the project's own code.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:_dri.so\n"
           "leak:libLLVM\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:libopenal.so\n";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// The runtime's tracking of dynamically loaded modules' thread-local blocks misreads glibc's
// table of them for some layouts of the program (the leak check at exit then crashes on a bogus
// range); the GL driver's thread-local data it would scan holds only the driver's own memory.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
