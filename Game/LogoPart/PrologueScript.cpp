/*
 * Runs the prologue's script in a scenario task and holds it at each note until the part catches
 * up. StartPrologueScript readies the local variables, makes the task with the command table and
 * starts "main"; each note then raises one counter of the gate and waits, frame by frame, until
 * the part has raised the other. Both note handlers find the gate through the task's owner, so the
 * state must outlive the task.
 */
#include "Game/LogoPart/PrologueScript.h"

#include "Common/AdvObject/ObjectScriptCommands.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioTask.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptCalcCommands.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/cdreader/ScriptCommandTable.h"

namespace {

CPrologueScriptState* InrState(CTWork_Scenario* work) {
    return dynamic_cast<CPrologueScriptState*>(work->GetOwner());
}

HRESULT InrNoteWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CPrologueScriptState* state = InrState(work);
    if (!state) return LogHr(E_TASK_BAD_CAST, SRC_LOC, LOG_ERROR, u"error : the prologue's script has no state");
    // The first note makes reached 1 and waits while passed is 0; once the part makes passed 1,
    // the script steps on.
    if (state->gate.passed < state->gate.reached) return S_OK;
    return StepScriptAndContinue(task, more);
}

// A note: the part shows its line; the script waits until the part moves on.
HRESULT InrNoteProc(CTaskInfo*, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CPrologueScriptState* state = InrState(work);
    if (!state) return LogHr(E_TASK_BAD_CAST, SRC_LOC, LOG_ERROR, u"error : the prologue's script has no state");
    CParamCtrl3 params(&work->GetParamAccess());
    const HRESULT hr = ReadScriptParams(work, &params, 2);
    if (FAILED(hr)) return hr;
    ++state->gate.reached;
    work->SetFrameHandler(InrNoteWaitProc, nullptr);
    *more = true;
    return S_OK;
}

struct SPrologueCommands {
    ScriptCommandHandler table[SCRIPT_COMMAND_SLOTS] = {};
    SPrologueCommands() {
        SetStandardScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetArithmeticScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        SetObjectScriptCommands(table, SCRIPT_COMMAND_SLOTS);
        // Set last, so that it replaces whatever the sets above put in the note's slot.
        table[SCMD_NOTE] = InrNoteProc;
    }
};

}  // namespace

CPrologueScriptState::~CPrologueScriptState() {
    // Another owner may have set these pointers, so they are cleared only while they still point
    // into this state.
    if (CurrentSceneParam == &scene) CurrentSceneParam = nullptr;
    if (CurrentLocalVariables == &locals) CurrentLocalVariables = nullptr;
}

HRESULT StartPrologueScript(CTaskInfo** slot, CTaskInfo* parent, CPrologueScriptState* state) {
    // Built once, on the first call, and kept to the program's end, so the table handed to the
    // task stays valid.
    static const SPrologueCommands commands;
    if (!slot || !state) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = state->locals.Init(VAR_MAX_LOCALS, &g_LocalVariableNames);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"prologue : no local variables : hr=0x%08x", hr);
    if (!CurrentSceneParam) CurrentSceneParam = &state->scene;
    if (!CurrentLocalVariables) CurrentLocalVariables = &state->locals;
    hr = CreateScenarioTask(slot, parent, PROLOGUE_SCRIPT_MOVE_PRIORITY, &g_GlobalVariables, &state->locals,
                            SCENARIO_VARIABLE_SPLIT, commands.table, SCRIPT_COMMAND_SLOTS, state);
    if (SUCCEEDED(hr)) hr = StartScenarioAtOffset(*slot, u"main", 0);
    if (FAILED(hr)) {
        KillTask(*slot);
        return LogHr(hr, SRC_LOC, LOG_WARNING, u"prologue : the script does not run : hr=0x%08x", hr);
    }
    Log(SRC_LOC, LOG_REPORT, u"prologue : script started");
    return S_OK;
}
