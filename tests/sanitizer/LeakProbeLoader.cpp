// A library that loads another, runs it and unloads it again, as EGL does with the GL driver:
// its dlclose is resolved when it is loaded, like that of any library the program loads later.
#include <dlfcn.h>

#include <cstdio>
#include <thread>

using CloseFunc = int (*)(void*);

// 0 when the module was loaded, run and closed (by `close`, or by dlclose when it is null).
extern "C" __attribute__((visibility("default"))) int TvxLeakProbeRun(const char* path, CloseFunc close) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "leak probe: %s\n", dlerror());
        return 1;
    }
    auto lose = reinterpret_cast<void (*)()>(dlsym(module, "TvxLeakProbeLose"));
    if (!lose) return 1;
    // On a thread of its own, so that no stale copy of the pointer stays on a live stack.
    std::thread(lose).join();
    return (close ? close(module) : dlclose(module)) == 0 ? 0 : 1;
}
