// The block indicator's script commands: show (normal or wide panel) or hide it, blink it, set
// or count to its number, set its colour. Each stores what it changes in the adventure work, acts
// on the panel when one exists, then waits until the panel is steady and passes its parameter
// record; without a panel the wait ends at once. A failed read or action ends the scenario.
// Main thread only.
#pragma once

#include "Common/ScenarioControl/ScenarioTask.h"

namespace AdvPart {

// The wait's record of how many parameter records to pass (always 1).
class CQavWork_BlockIndicator : public IScriptCommandWork {
public:
    DWORD skip = 1;
};

// Each frame: the wait work must be a CQavWork_BlockIndicator (none: E_POINTER, another class:
// 0x80040204, logged); waits while the panel is busy, then steps without continuing.
HRESULT BlockIndicatorWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

}  // namespace AdvPart

void SetBlockIndicatorScriptCommands(ScriptCommandHandler* table, DWORD count);
