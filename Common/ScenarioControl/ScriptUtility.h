// Helpers of the script engine that other parts call when a game starts or the program ends.
// Main thread only.
#pragma once

#include "Platform/win/WinTypes.h"

class CAdvTextInfoPack;

// Ends and deletes every sound object of the global sound manager.
void DeleteAllSoundObjects();
// Resets the scene's only text info pack: -1 or 0; any other index is logged and ignored.
void ResetTextInfoPack(INT index);
// The message text pack of the scene's current message window; null (logged) without a game or
// for a window other than 0.
CAdvTextInfoPack* GetCurrentTextInfoPack();
