/*
 * Keeps the running play time in milliseconds, capped after each addition at PLAY_TIME_MAX_MS.
 */
#include "Common/SaveControl/PlayTime.h"

namespace {
ULONGLONG g_playTimeMs = 0;
}

void AddPlayTime(DWORD ms) {
    g_playTimeMs += ms;
    if (g_playTimeMs > PLAY_TIME_MAX_MS) g_playTimeMs = PLAY_TIME_MAX_MS;
}

ULONGLONG GetSavePlayTime() {
    return g_playTimeMs;
}
