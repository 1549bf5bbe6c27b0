// A library that loses a block, as a driver that keeps an allocation until it is unloaded does.
#include <cstdlib>

extern "C" __attribute__((visibility("default"), noinline)) void TvxLeakProbeLose() {
    void* volatile block = std::realloc(nullptr, 128);
    (void)block;
}
