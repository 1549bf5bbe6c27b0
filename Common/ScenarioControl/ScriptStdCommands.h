// The script's own control statements as command handlers: no-operations and markers, goto,
// call and return, calls of script functions with arguments, two-way and multi-way conditional
// jumps and calls, a timed wait and a one-frame yield, on the typed command base
// (ScriptCommand.h). A bad jump kind or label is logged and answers E_FAIL, which ends the script.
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

// Puts the handlers into their slots of an adventure command table (slots at or beyond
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

// Reads all the command's parameters into `params` (their count was checked against the
// command's row at dispatch); a failed read is logged and answered.
HRESULT ReadScriptParams(CTWork_Scenario* work, CParamCtrl3* params);
// Steps past the command whose parameters were read and sets the continue flag.
HRESULT StepScriptAndContinue(CTaskInfo* task, bool* more);
// Parameter i of those read as UTF-16 text; false when it is missing or not a text.
bool GetScriptParamText(const CParamCtrl3& params, DWORD i, std::u16string* out);
// The conditions of the conditional jumps: "rv" (compared with the value given) is an equality.
enum class EScriptCondition { Rv, Eq, Ne, Lt, Gt, Le, Ge };
bool ScriptConditionHolds(EScriptCondition condition, LONG left, LONG right);
// The scenario variable "rv" becomes the value; E_FAIL (logged) when it is not defined.
HRESULT SetScriptResult(DWORD value);
