// The current game's play time, kept with its save data.
#pragma once

#include "Platform/win/WinTypes.h"

// 9999 hours 59 minutes 59.999 seconds.
constexpr ULONGLONG PLAY_TIME_MAX_MS = 35999999999ull;

// Adds elapsed milliseconds; the total stops at PLAY_TIME_MAX_MS.
void AddPlayTime(DWORD ms);
ULONGLONG GetSavePlayTime();
// Splits a time, taken as at most 9999:59:59.999, into its parts (each out optional); answers 0.
int SplitTimeMs(ULONGLONG ms, DWORD* hours, DWORD* minutes, DWORD* seconds, DWORD* milliseconds);
