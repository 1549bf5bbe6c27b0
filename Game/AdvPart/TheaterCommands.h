// The scenario's theater commands: start and end the theater, load and unload its script, and
// wait at an anchor until the theater script meets it there (or ends). Start and end wait while
// the adventure runs a battle, menu or dialog in the scenario's place. Commands that find no
// theater log it and go on. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

namespace AdvPart {

HRESULT TheaterStartProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TheaterEndProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TheaterScriptLoadProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TheaterScriptUnloadProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TheaterAnchorWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
// The waits the commands above install.
HRESULT TheaterStartEndWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT TheaterAnchorWaitFrameProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

}  // namespace AdvPart

// Puts the handlers above into their slots of an adventure command table.
void SetTheaterScriptCommands(ScriptCommandHandler* table, DWORD count);
