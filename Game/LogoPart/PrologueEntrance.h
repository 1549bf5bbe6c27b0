// Akari and Ren step into the prologue when they first speak: her bust-up fades in, his slides
// in from beyond the right edge of the screen. Until the scenario's object commands start such
// motions, the part that shows the prologue starts them itself, as two-key-frame motions under
// the key of motion 1. Main thread only.
#pragma once

#include <string>

#include "Common/AdvObject/AdvObjectManager.h"

constexpr DWORD PROLOGUE_ENTRANCE_MS = 600;
constexpr INT PROLOGUE_SLIDE_DISTANCE = 400;  // from his place: the whole picture right of the screen
constexpr DWORD PROLOGUE_ENTRANCE_KEY = 11;

// The bust-ups wait out of sight: Akari's transparent, Ren's moved right by the slide distance.
// Bust-ups the manager does not hold are passed over.
void HidePrologueBustups(AdvObject::CManager* manager);

// The bust-up of the speaker (the cp932 name before the opening quote) starts its entrance when
// it still waits out of sight; other speakers, and bust-ups that have entered, are left alone.
// S_FALSE when nothing started; a motion that can't be made or started is logged and returned.
HRESULT StartPrologueEntrance(AdvObject::CManager* manager, const std::string& speaker);
