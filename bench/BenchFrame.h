// What the frame benchmarks share: this thread's CPU clock, which leaves out what other threads
// and the rasteriser's wait cost, and the screen of pictures an adventure frame shows.
#pragma once

#include <time.h>

#include "Platform/win/WinTypes.h"

namespace Bench {

inline double ThreadCpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A background and three bust-ups: object id, size, position and layer.
struct SBenchPicture {
    DWORD id;
    INT width, height;
    INT x, y;
    DWORD layer;
};
inline constexpr SBenchPicture kScreenPictures[] = {{1, 800, 600, 0, 0, 0x00},
                                                    {11, 320, 480, 40, 120, 0x10},
                                                    {12, 320, 480, 240, 120, 0x10},
                                                    {13, 320, 480, 440, 120, 0x10}};

}  // namespace Bench
