// Loses a block and exits, so that LeakSanitizer reports it at exit.
//   leak_probe kept      a library loses it; the library that loaded it unloads it by dlclose
//   leak_probe unloaded  the same, but closed by the C library's own dlclose, which unmaps it
//   leak_probe own       the program itself loses it
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using CloseFunc = int (*)(void*);
using RunFunc = int (*)(const char*, CloseFunc);

__attribute__((noinline)) void LoseOwnBlock() {
    void* volatile block = std::malloc(128);
    (void)block;
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc == 2 ? argv[1] : "";
    if (std::strcmp(mode, "own") == 0) {
        std::thread(LoseOwnBlock).join();
        return 0;
    }
    CloseFunc close = nullptr;
    if (std::strcmp(mode, "unloaded") == 0) {
        close = reinterpret_cast<CloseFunc>(dlsym(RTLD_NEXT, "dlclose"));
    } else if (std::strcmp(mode, "kept") != 0) {
        std::fprintf(stderr, "usage: leak_probe kept|unloaded|own\n");
        return 2;
    }
    void* loader = dlopen(TVX_LEAKPROBE_LOADER, RTLD_NOW | RTLD_LOCAL);
    auto run = loader ? reinterpret_cast<RunFunc>(dlsym(loader, "TvxLeakProbeRun")) : nullptr;
    if (!run) {
        std::fprintf(stderr, "leak probe: %s\n", dlerror());
        return 2;
    }
    return run(TVX_LEAKPROBE_MODULE, close) == 0 ? 0 : 2;
}
