/*
 * Moves the mouse cursor in a straight line at even speed from where it was at the start to a
 * target. StartCursorGlide fills one shared record and StepCursorMove advances it; a duration of 0
 * marks it idle. CancelCursorMove clears the duration and leaves a flag, which the next step
 * reports once.
 */
#include "Lib/dx/CursorMove.h"

#include "Platform/win/WinInput.h"

namespace {

struct SCursorMove {
    DWORD elapsed = 0;
    DWORD duration = 0;  // 0: no move running
    POINT target{};      // screen coordinates
    POINT start{};
    bool cancelled = false;
};

SCursorMove g_cursorMove;

}  // namespace

void StartCursorGlide(POINT screenTarget, DWORD duration) {
    g_cursorMove.elapsed = 0;
    g_cursorMove.duration = 0;
    if (duration == 0 || !GetCursorPos(&g_cursorMove.start)) return;
    g_cursorMove.target = screenTarget;
    g_cursorMove.duration = duration;
}

void CancelCursorMove() {
    if (g_cursorMove.duration == 0) return;
    g_cursorMove.duration = 0;
    g_cursorMove.cancelled = true;
}

bool IsCursorMoving() {
    return g_cursorMove.duration != 0;
}

bool StepCursorMove(DWORD elapsed) {
    bool ended = g_cursorMove.cancelled;
    g_cursorMove.cancelled = false;
    SCursorMove& move = g_cursorMove;
    if (move.duration == 0) return ended;
    // Compared with the time left, so a huge elapsed value can't overflow a sum. At 50 of 200 ms,
    // t is 0.25, and a glide from x 100 to 300 stands at 150.
    if (elapsed >= move.duration - move.elapsed) {
        move.elapsed = move.duration;
        ended = true;
    } else {
        move.elapsed += elapsed;
    }
    const float t = static_cast<float>(move.elapsed) / static_cast<float>(move.duration);
    SetCursorPos(static_cast<int>(static_cast<float>(move.start.x) +
                                  t * static_cast<float>(move.target.x - move.start.x)),
                 static_cast<int>(static_cast<float>(move.start.y) +
                                  t * static_cast<float>(move.target.y - move.start.y)));
    if (ended) move.duration = 0;
    return ended;
}
