// The background commands: `bg` changes the scene's main picture and overlay in one step, `BgSet`
// sets one of the ten background objects with its layer and priority, `BgColor` turns one into a
// screen-sized colour fill. None waits past its own frame: each may block on a picture load and
// then lets the next command run at once. Bad numbers are reported; `bg` and `BgSet` then leave
// the screen as it was, `BgColor` goes on with the value. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

// Background pictures 1 to 374 are gallery pictures as well.
constexpr DWORD BG_CG_PICTURES = 374;

// Background `number` (0: all ten go) shows picture `image` (from 1; 0 deletes it) on the layer at
// the priority; with the CG mark a gallery picture is recorded as seen. The helper's failure is
// logged and answered.
HRESULT ApplyBackground(DWORD number, DWORD layer, DWORD priority, DWORD image, bool cgMark);

// Puts the command handlers into their slots of an adventure command table.
void SetBgScriptCommands(ScriptCommandHandler* table, DWORD count);
