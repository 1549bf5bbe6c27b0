// Play times as the save screen shows them. The running game's play time is the one in the local
// save header (AddPlayTime, LocalSaveSlot.h), which every save stores.
#pragma once

#include "Platform/win/WinTypes.h"

// 9999 hours 59 minutes 59.999 seconds.
constexpr ULONGLONG PLAY_TIME_MAX_MS = 35999999999ull;

// Splits a time, taken as at most 9999:59:59.999, into its parts (each out optional); answers 0.
int SplitTimeMs(ULONGLONG ms, DWORD* hours, DWORD* minutes, DWORD* seconds, DWORD* milliseconds);
