// The scenario's theater commands: start and end the theater, load and unload its script, and
// wait at an anchor until the theater script meets it there (or ends). Start and end wait while
// the adventure runs a battle, menu or dialog in the scenario's place. Commands that find no
// theater log it and go on. Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

// Puts the command handlers into their slots of an adventure command table.
void SetTheaterScriptCommands(ScriptCommandHandler* table, DWORD count);
