// The staff roll: a scene of its own over the ending. Until its credits exist it is a black
// screen that holds for STAFF_ROLL_HOLD_MS of game time, or until a click or the decide key,
// and then ends, which brings back the scene below. Main thread only.
#pragma once

#include "Platform/win/WinError.h"

constexpr DWORD STAFF_ROLL_HOLD_MS = 3000;

// The staff roll of the kind as the next scene root: 0x80040200 while another next root is
// pending; a failed creation answered (logged).
HRESULT StartStaffRoll(DWORD kind);
