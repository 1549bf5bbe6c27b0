// The noise the vibrate effect of screen objects reads at random positions.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr DWORD VIBRATE_NOISE_SIZE = 262144;

// Low bytes of the first 262,144 values of the run-time generator on the main thread, taken
// before anything seeds it: the same on every run.
extern signed char g_VibrateNoiseTable[VIBRATE_NOISE_SIZE];
