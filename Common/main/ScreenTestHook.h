// Test hook of the main loop: TALVONEX_TEST_REGIONS lists screen rectangles "X:Y:W:H",
// comma-separated, whose mean colours the frame limit's last frame logs ("test hook : region
// (%d, %d, %d, %d) mean 0x%06x"), so that an end-to-end run can check what is on the screen.
#pragma once

#include "Platform/win/WinTypes.h"

// The mean colour (0xRRGGBB) of the rectangle of the last frame drawn, clipped to the screen;
// false (logged) when the screen can't be read or nothing of the rectangle is on it.
bool ReadScreenMean(const RECT& rect, DWORD* colour);
// At the frame limit: one line a listed region.
void LogScreenTestHook();
