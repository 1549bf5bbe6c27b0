// The transition and fade commands. 125 starts a transition between the screen as it stands and
// the scene the next commands build (in the adventure work's transition slot, ending the one
// there), 126 waits for it. 127, 129 and 131 fade the screen to a colour, hide the message window
// and wait; once covered the whole scene is cleared and background 1 is left as a fill of that
// colour. Skip mode and screen effects off start nothing: waits end at once. 128, 130 and 132 are
// not provided (E_NOTIMPL). Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

constexpr DWORD TRANSITION_EFFECT_MAX = 38;
constexpr DWORD TRANSITION_DURATION_MAX = 30000;

// What a fade command's wait keeps: the colour (0xRRGGBB) the scene is cleared to.
class CQavWork_Fade : public IScriptCommandWork {
public:
    DWORD color = 0;
};

// The transition of an effect number (0 to 38) in the slot; each kind's start error is answered.
HRESULT StartScriptTransition(CTaskInfo** slot, CTaskInfo* parent, DWORD effect, DWORD option, DWORD duration,
                              DWORD drawPriority);

// Puts the command handlers into slots 125 to 132 of an adventure command table.
void SetTransitionScriptCommands(ScriptCommandHandler* table, DWORD count);
