/*
 * Turns wheel messages into whole notches for one frame, all in one global: OnMouseWheel fills it,
 * the getters read it during the frame, and EndFrameWheel, which zeroes the notches, has to run
 * after them.
 */
#include "Lib/dx/MouseWheel.h"

#include "Lib/app/Log.h"
#include "Platform/win/Monitor.h"
#include "Platform/win/WinMessage.h"

namespace {

constexpr DWORD WHEEL_REMAINDER_TIMEOUT = 1000;

struct SMouseWheel {
    int notches = 0;
    int remainder = 0;
    int step = WHEEL_DELTA;
    DWORD idle = 0;
    DWORD timeout = WHEEL_REMAINDER_TIMEOUT;
    DWORD scrollLines = 1;
};

SMouseWheel g_wheel;

}  // namespace

void SetWheelStep(int step) {
    if (step <= 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return;
    }
    g_wheel.step = step;
}

void SetWheelRemainderTimeout(DWORD milliseconds) {
    g_wheel.timeout = milliseconds;
}

void OnMouseWheel(WPARAM wParam) {
    const int value = GET_WHEEL_DELTA_WPARAM(wParam) + g_wheel.remainder;
    // With a step of 120, a delta of 50 on top of a carried 100 gives 150: one notch, 30 carried.
    // Division truncates towards zero, so -150 gives -1 and carries -30.
    g_wheel.notches = value / g_wheel.step;
    g_wheel.remainder = value - g_wheel.notches * g_wheel.step;
    g_wheel.idle = 0;
    UINT lines = 0;
    g_wheel.scrollLines = SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0) ? lines : 1;
}

int GetWheelNotches() {
    return g_wheel.notches;
}

DWORD GetWheelScrollLines() {
    return g_wheel.scrollLines;
}

void EndFrameWheel(DWORD gameDelta) {
    // Saturating: the idle time only has to reach the timeout.
    g_wheel.idle = gameDelta > 0xFFFFFFFFu - g_wheel.idle ? 0xFFFFFFFFu : g_wheel.idle + gameDelta;
    // A timeout of 0 drops the remainder at every frame's end.
    if (g_wheel.idle >= g_wheel.timeout) {
        g_wheel.idle = 0;
        g_wheel.remainder = 0;
    }
    g_wheel.notches = 0;
}
