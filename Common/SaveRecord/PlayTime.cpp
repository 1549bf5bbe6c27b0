/*
 * Breaks a millisecond count into clock parts by whole division and remainder: 3723004 gives 1
 * hour, 2 minutes, 3 seconds, 4 milliseconds.
 */
#include "Common/SaveRecord/PlayTime.h"

int SplitTimeMs(ULONGLONG ms, DWORD* hours, DWORD* minutes, DWORD* seconds, DWORD* milliseconds) {
    if (ms > PLAY_TIME_MAX_MS) ms = PLAY_TIME_MAX_MS;
    if (hours) *hours = static_cast<DWORD>(ms / 3600000);
    if (minutes) *minutes = static_cast<DWORD>(ms / 60000 % 60);
    if (seconds) *seconds = static_cast<DWORD>(ms / 1000 % 60);
    if (milliseconds) *milliseconds = static_cast<DWORD>(ms % 1000);
    return 0;
}
