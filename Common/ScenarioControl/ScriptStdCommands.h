// The script's own control statements as command handlers: no-operations and markers, goto,
// call and return, calls of script functions with arguments, two-way and multi-way conditional
// jumps and calls, a timed wait and a one-frame yield. Each checks its parameter count before
// reading; a bad count, jump kind or label is logged and answers E_FAIL, which ends the script.
// Main thread only.
#pragma once

#include <string>

#include "Common/ScenarioControl/ScenarioTask.h"

// The timed wait shared by every scenario task; not saved (a game saved during a wait waits
// again from the start).
struct SScriptTimedWait {
    DWORD remaining;  // milliseconds
    bool inputEnds;   // interrupting input ends it
};
extern SScriptTimedWait g_ScriptTimedWait;

HRESULT ScriptNopProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptMarkerProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptReturnProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptCallFunctionProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptGotoProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptIfRvProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptIfEqProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptIfNeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptIfLtProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptIfGtProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptIfLeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptIfGeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptUnimplementedProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptSwitchProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptCallProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptNoteProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptYieldProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);
HRESULT ScriptValueProc(CTaskInfo* task, CTWork_Scenario* work, bool* more);

// Puts the handlers above into their slots of an adventure command table (slots at or beyond
// `count` are left out).
void SetStandardScriptCommands(ScriptCommandHandler* table, DWORD count);

// A command's handler for its slot of a command table.
struct SScriptCommandSlot {
    WORD id;
    ScriptCommandHandler handler;
};
// Puts the handlers into their slots of the table; slots at or beyond `count` are left out, and a
// null table gets nothing.
template <size_t N>
void SetScriptCommandSlots(ScriptCommandHandler* table, DWORD count, const SScriptCommandSlot (&slots)[N]) {
    if (!table) return;
    for (const SScriptCommandSlot& slot : slots)
        if (slot.id < count) table[slot.id] = slot.handler;
}

// Shared by the command handlers: the record's parameter count is at least `need`, else the
// command is logged and E_FAIL answered.
HRESULT CheckScriptParamCount(CTWork_Scenario* work, DWORD need);
// Checks the count as CheckScriptParamCount, then reads all the command's parameters into
// `params`; a failed read is logged and answered.
HRESULT ReadScriptParams(CTWork_Scenario* work, CParamCtrl3* params, DWORD need);
// Steps past the command whose parameters were read and sets the continue flag.
HRESULT StepScriptAndContinue(CTaskInfo* task, bool* more);
// Parameter i of those read as UTF-16 text; false when it is missing or not a text.
bool GetScriptParamText(const CParamCtrl3& params, DWORD i, std::u16string* out);
// The scenario variable "rv" becomes the value; E_FAIL (logged) when it is not defined.
HRESULT SetScriptResult(DWORD value);
