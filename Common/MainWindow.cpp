#include "Common/MainWindow.h"

namespace {

struct SMouseWheel {
    int notches = 0;
    DWORD scrollLines = 1;
};

struct SCursorMove {
    DWORD duration = 0;  // 0: no move running
};

SMouseWheel g_wheel;
SCursorMove g_cursorMove;

}  // namespace

int GetWheelNotches() {
    return g_wheel.notches;
}

DWORD GetWheelScrollLines() {
    return g_wheel.scrollLines;
}

bool IsCursorMoving() {
    return g_cursorMove.duration != 0;
}
