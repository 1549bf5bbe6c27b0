/*
 * Steps a per-thread seed in unsigned arithmetic, which wraps on overflow by definition.
 */
#include "Platform/win/Random.h"

namespace {

thread_local unsigned int t_seed = 1;

}  // namespace

namespace Platform {

int rand() {
    t_seed = t_seed * 214013u + 2531011u;
    // Seed 1 becomes 2745024, which gives 41.
    return static_cast<int>((t_seed >> 16) & 0x7FFFu);
}

void srand(unsigned int seed) {
    t_seed = seed;
}

}  // namespace Platform
