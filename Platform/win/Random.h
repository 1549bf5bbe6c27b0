// The run-time library's pseudo-random numbers: the classic linear congruential generator
// (seed = seed x 214013 + 2531011; the result is bits 16 to 30, 0 to 32767). Each thread has
// its own seed, 1 until it calls srand, so a sequence that other code depends on (the vibration
// noise table, battle results) is the same on every run and untouched by other threads.
#pragma once

namespace Platform {

constexpr int RAND_LIMIT = 0x7FFF;

int rand();
void srand(unsigned int seed);

}  // namespace Platform
