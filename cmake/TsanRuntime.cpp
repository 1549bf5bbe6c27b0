// Linked into every executable of the ThreadSanitizer build and into nothing else: the settings
// that build runs under, so a test program behaves the same under ctest and from a shell.

// Races of the program's own code are never suppressed; the file lists only reports whose racing
// access lies inside an uninstrumented library. A report fails the run at exit.
extern "C" const char* __tsan_default_options() {
    return "suppressions=" TALVONEX_TSAN_SUPPRESSIONS ":second_deadlock_stack=1:exitcode=66";
}
