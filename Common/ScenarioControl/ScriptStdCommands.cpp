/*
 * Runs the script commands that steer the flow of a scenario: jumps, calls, returns, conditions,
 * switches and waits, along with those that do nothing. Conditions and switches pick a target
 * parameter and pass it to InrJumpByKind, which makes a goto or a call of it through InrJump. A
 * handler that moves the cursor or installs a wait must say so with Then, or the slot would step
 * past one more command. The functions after the unnamed namespace offer the same reading,
 * stepping and result handling to other handlers.
 */
#include "Common/ScenarioControl/ScriptStdCommands.h"

#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptCommand.h"
#include "Common/ScenarioControl/ScriptControl.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/CodePage.h"

// State of the wait in progress, written by InrWait and counted down by InrTimedWaitProc. There is
// one for the whole program, so a new wait replaces the old.
SScriptTimedWait g_ScriptTimedWait{};

bool ScriptConditionHolds(EScriptCondition condition, LONG left, LONG right) {
    switch (condition) {
        // Rv differs from Eq in where the right side comes from, not in the comparison:
        // InrConditional fetches it from the variable.
        case EScriptCondition::Rv:
        case EScriptCondition::Eq:
            return left == right;
        case EScriptCondition::Ne:
            return left != right;
        case EScriptCondition::Lt:
            return left < right;
        case EScriptCondition::Gt:
            return left > right;
        case EScriptCondition::Le:
            return left <= right;
        case EScriptCondition::Ge:
            return left >= right;
    }
    return false;
}

namespace {

using ECondition = EScriptCondition;

// The low 16 bits of the record's command word tell a goto from a call, which lets the same
// handlers serve the jump and the call slots.
DWORD InrJumpKind(CScriptCall& call) {
    return call.Word() & 0xFFFF;
}

HRESULT InrBadJumpKind(CScriptCall& call) {
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : jump kind %u at 0x%08x", InrJumpKind(call), call.Offset());
}

// Parameter i as a label or file name; another type gives the empty text (an omitted file or label).
SScriptText InrText(CScriptCall& call, DWORD i) {
    // `i` is a copy, so the index that Take moves on is lost here on purpose; callers name each
    // position themselves.
    SScriptText text;
    ScriptArg<SScriptText>::Take(call, &i, &text);
    return text;
}

// The return point of a call: it must be named.
HRESULT InrReturnLabel(CScriptCall& call, DWORD i, SScriptText* text) {
    *text = InrText(call, i);
    if (text->given) return S_OK;
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : parameter %u names no return point (type %u)", i,
                 call.Params().GetType(i));
}

// Goto or call the target (the return point after the target's label and file), then start at
// the cursor.
HRESULT InrJump(CScriptCall& call, DWORD target, const SScriptText* returnLabel) {
    // An omitted text is empty, which ScenarioGoto takes as not given: a label alone is sought in
    // the running file, a file alone starts at its beginning, and neither goes to the beginning of
    // the running file.
    const SScriptText label = InrText(call, target);
    const SScriptText file = InrText(call, target + 1);
    CTaskInfo* task = call.Task();
    HRESULT hr = returnLabel ? ScenarioCall(task, g_CurrentSceneParam, file.Get(), label.Get(), returnLabel->Get())
                             : ScenarioGoto(task, g_CurrentSceneParam, file.Get(), label.Get());
    if (SUCCEEDED(hr)) hr = StartScenarioAtCursor(task);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The cursor already stands on the target command, so the slot must not step past it.
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

// A jump to `target` when taken: a goto, or a call returning to the point named last.
HRESULT InrJumpByKind(CScriptCall& call, DWORD target) {
    // Kinds other than a call go the goto way, so callers run InrCheckJumpKind first.
    if (InrJumpKind(call) != SCRIPT_JUMP_CALL) return InrJump(call, target, nullptr);
    SScriptText returnLabel;
    const HRESULT hr = InrReturnLabel(call, call.Count() - 1, &returnLabel);
    if (FAILED(hr)) return hr;
    return InrJump(call, target, &returnLabel);
}

// Made before the comparison or the search for a case, so a record with a wrong kind is refused
// even when it would not jump.
HRESULT InrCheckJumpKind(CScriptCall& call) {
    const DWORD kind = InrJumpKind(call);
    return kind == SCRIPT_JUMP_GOTO || kind == SCRIPT_JUMP_CALL ? S_OK : InrBadJumpKind(call);
}

// Parameter 0 arrives converted as `left`. Rv compares it with the variable, so the label is
// parameter 1 and the file 2; the other conditions compare it with parameter 1, which moves the
// label to 2 and the file to 3. A call has its return point after them.
template <ECondition Condition>
HRESULT InrConditional(CScriptCall& call, LONG left) {
    HRESULT hr = InrCheckJumpKind(call);
    if (FAILED(hr)) return hr;
    // The value (or two values) compared, label, file, and the return point of a call.
    const DWORD first = Condition == ECondition::Rv ? 1 : 2;
    LONG right = 0;
    if (Condition == ECondition::Rv) {
        const DWORD* rv = GetScenarioVariable(u"rv");
        if (!rv) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no \"rv\"");
        right = static_cast<LONG>(*rv);
    } else {
        right = call.Params().GetInt(1);
    }
    const bool holds = ScriptConditionHolds(Condition, left, right);
    // Not taken: the call keeps its default of Continue, and the slot steps to the command after
    // this one.
    if (!holds) return S_OK;
    return InrJumpByKind(call, first);
}

// Frame handler of a timed wait. It returns without setting `more` while time is left; with 100 to
// wait and 16 passing per frame, the seventh run ends it.
HRESULT InrTimedWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    const bool input = IsInterruptInput();
    SScriptTimedWait& wait = g_ScriptTimedWait;
    const DWORD delta = GetFrameInput().gameDelta;
    // Stops at zero, since the unsigned subtraction would wrap when the frame took longer than the
    // rest, say 10 left and 16 passed.
    wait.remaining = wait.remaining > delta ? wait.remaining - delta : 0;
    if (wait.inputEnds && input) wait.remaining = 0;
    if (wait.remaining != 0) return S_OK;
    // InrWait left the cursor unstepped, so the step past the wait command is made here, and the
    // next command runs in the same frame.
    return StepScriptAndContinue(task, more);
}

HRESULT InrNop(CScriptCall&) {
    return S_OK;
}

HRESULT InrReturn(CScriptCall& call) {
    // The depth is looked at here as well as in ScenarioReturn so that a script's surplus return
    // gets its own message and answers E_ABORT.
    if (!g_CurrentSceneParam || g_CurrentSceneParam->GetCallStackDepth() == 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"",
                        u"コールスタックが空です。これ以上 return/ret を実行することはできません。");
        return E_ABORT;
    }
    const HRESULT hr = ScenarioReturn(call.Task());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // ScenarioReturn has already stepped over the call command; another step would drop the
    // command after it.
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

// Labels and file names as the program uses them: cp932 text of at most 1024 bytes.
constexpr int kTextMax = 1024;

// The arguments become a parameter level of their own, which the function reads and which the
// return pops: the parameters are read there, not by the slot.
HRESULT InrCallFunction(CScriptCall& call) {
    if (!g_CurrentSceneParam) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no scene");
    CTWork_Scenario* work = call.Work();
    CParamAccess3& access = work->GetParamAccess();
    // Must come first, as the texts below are read from the new level. Until the frame is pushed,
    // a failure has to pop this level again.
    HRESULT hr = access.PushParamStack();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const SParamStackFactor* level = access.GetParamStack().front();
    const DWORD n = level->count;
    // The function's name, its file or an omitted one, and the return point last.
    const auto text = [&](DWORD i, WCHAR(&out)[kTextMax + 1]) {
        out[0] = 0;
        const SParamValue* value = level->At(i);
        // A parameter of another type counts as not given, which is how the file is left out.
        if (!value || value->type != PARAM_TYPE_STRING) return false;
        // With length -1 the result includes the terminating zero: "ab" gives 3, an empty text 1
        // and a failed conversion 0. Above 1 thus means at least one character.
        return MultiByteToWideChar(932, 0, value->Text(), -1, out, kTextMax + 1) > 1;
    };
    WCHAR function[kTextMax + 1];
    WCHAR file[kTextMax + 1];
    WCHAR returnLabel[kTextMax + 1];
    const bool hasFunction = text(0, function);
    const bool hasFile = text(1, file);
    const bool hasReturn = text(n - 1, returnLabel);
    SScriptCallFrame frame{};
    // The buffers here hold up to kTextMax characters, but a frame's names end at SCENE_NAME_MAX,
    // so a longer one is refused before copying.
    const auto copy = [](WCHAR(&to)[SCENE_NAME_MAX + 1], const WCHAR* from) {
        const size_t length = std::char_traits<WCHAR>::length(from);
        if (length > SCENE_NAME_MAX) return false;
        std::char_traits<WCHAR>::copy(to, from, length + 1);
        return true;
    };
    // The calling file's name has to be saved now; starting the function's file would replace it.
    if (!hasFunction || !hasReturn || !copy(frame.scenario, work->GetFileName()) ||
        !copy(frame.label, returnLabel)) {
        access.PopParamStack();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : call of \"%s\" returning to \"%s\"", function,
                     returnLabel);
    }
    frame.sourceLine = work->GetSourceLine();
    // Hands the argument level to the frame: ScenarioReturn pops it together with the frame, so
    // later code here must not.
    frame.popsArguments = 1;
    hr = g_CurrentSceneParam->PushCallFrame(&frame);
    if (FAILED(hr)) {
        access.PopParamStack();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    // Without a file the function is sought in the running one, whose digest the scene already
    // has.
    if (hasFile) {
        hr = StartScenarioAtOffset(call.Task(), file, 0);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        g_CurrentSceneParam->SetScenarioDigest(work->GetFileDigest());
    }
    if (!access.SeekFunction(function)) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : function \"%s\" is not in \"%s\"", function,
                     work->GetFileName());
    }
    // Comes after SeekFunction, as it starts from wherever the cursor stands.
    hr = StartScenarioAtCursor(call.Task());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

HRESULT InrGoto(CScriptCall& call) {
    return InrJump(call, 0, nullptr);
}

HRESULT InrUnimplemented(CScriptCall& call) {
    // It steps past the command itself; the script goes on next frame.
    call.Then(EScriptNext::Wait);
    // A local flag, so whatever the procedure writes to it does not reach the slot's own `more`.
    bool more = false;
    return ScenarioNotImplementedProc(call.Task(), call.Work(), &more, u"");
}

// The value, the default label and file, three parameters a case, the return point of a call.
HRESULT InrSwitch(CScriptCall& call, LONG value) {
    HRESULT hr = InrCheckJumpKind(call);
    if (FAILED(hr)) return hr;
    // Parameters that belong to no case: value, default label and default file, plus the return
    // point when it is a call.
    const DWORD fixed = InrJumpKind(call) == SCRIPT_JUMP_CALL ? 4 : 3;
    // The default target, kept when no case matches.
    DWORD target = 1;
    // Case k has its value at 3k, its label at 3k + 1 and its file at 3k + 2. A call with 10
    // parameters has (10 - 4) / 3 = 2 cases, at 3 and 6, and its return point at 9; a match with
    // the second gives target 7. Of equal case values the first wins.
    for (DWORD k = 1; k <= (call.Count() - fixed) / 3; ++k) {
        if (call.Params().GetInt(3 * k) == value) {
            target = 3 * k + 1;
            break;
        }
    }
    return InrJumpByKind(call, target);
}

// [0] return point, [1] label, [2] file.
HRESULT InrCall(CScriptCall& call) {
    // The return point stands first in this record, not last, so it goes to InrJump directly and
    // not through InrJumpByKind.
    if (InrJumpKind(call) != SCRIPT_JUMP_CALL) return InrBadJumpKind(call);
    SScriptText returnLabel;
    const HRESULT hr = InrReturnLabel(call, 0, &returnLabel);
    if (FAILED(hr)) return hr;
    return InrJump(call, 1, &returnLabel);
}

HRESULT InrWait(CScriptCall& call, DWORD milliseconds, bool inputEnds) {
    // Set before the handler is installed, which reads it on its first run. A wait of 0 still
    // lasts until that run, since nothing more happens in this frame.
    g_ScriptTimedWait = {milliseconds, inputEnds};
    call.Work()->SetFrameHandler(InrTimedWaitProc, nullptr);
    call.Then(EScriptNext::Wait);
    return S_OK;
}

// Gives up the rest of the frame: the slot steps past the command but does not ask for the next
// one.
HRESULT InrYield(CScriptCall& call) {
    call.Then(EScriptNext::NextFrame);
    return S_OK;
}

}  // namespace

// The count comes from the record under the cursor and reading moves the cursor on, so call this
// once per command, before anything else reads it. It is the counterpart of ReadScriptCall for
// code without a CScriptCall.
HRESULT ReadScriptParams(CTWork_Scenario* work, CParamCtrl3* params) {
    const HRESULT hr = params->Setup(work->GetParamAccess().GetCursor().GetParamCount());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

// Ends a wait from a frame handler. `more` is set after the step succeeded, so a failure does not
// ask for another command.
HRESULT StepScriptAndContinue(CTaskInfo* task, bool* more) {
    const HRESULT hr = StepScenario(task, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *more = true;
    return S_OK;
}

// Converts the cp932 bytes of parameter i to UTF-16. `out` is written on success alone; an empty
// string counts as success here, and ScriptArg<SScriptText> adds the test for that.
bool GetScriptParamText(const CParamCtrl3& params, DWORD i, std::u16string* out) {
    // The index is checked first so that the type is not asked of a parameter that was not read.
    if (i >= params.GetCount() || params.GetType(i) != PARAM_TYPE_STRING) return false;
    const char* bytes = params.GetString(i);
    if (!bytes) return false;
    *out = Platform::Cp932ToUtf16(bytes);
    return true;
}

// Leaves a command's result in "rv", where the Rv conditions and the selecting arithmetic commands
// look for it.
HRESULT SetScriptResult(DWORD value) {
    DWORD* rv = GetScenarioVariable(u"rv");
    if (!rv) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no variable \"rv\"");
    *rv = value;
    return S_OK;
}

void SetStandardScriptCommands(ScriptCommandHandler* table, DWORD count) {
    // Jump and call slots name the same handlers because the record's word carries the kind. The
    // slots given by number have no effect of their own, yet they keep the interrupt check, so
    // input arriving there can still end skip or auto mode.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_NOP, ScriptCommand<InrNop>},
        {SCMD_MARKER2, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_MARKER3, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_MARKER4, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_MARKER5, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_MARKER6, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_MARKER7, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_MARKER8, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_MARKER9, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_RETURN, ScriptCommand<InrReturn>},
        {SCMD_MARKER11, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_CALL_FUNCTION, ScriptCommand<InrCallFunction, SCRIPT_OWN_READ>},
        {SCMD_GOTO, ScriptCommand<InrGoto>},
        {SCMD_IF_RV, ScriptCommand<InrConditional<ECondition::Rv>>},
        {SCMD_IF_EQ, ScriptCommand<InrConditional<ECondition::Eq>>},
        {SCMD_IF_NE, ScriptCommand<InrConditional<ECondition::Ne>>},
        {SCMD_IF_LT, ScriptCommand<InrConditional<ECondition::Lt>>},
        {SCMD_IF_GT, ScriptCommand<InrConditional<ECondition::Gt>>},
        {SCMD_IF_LE, ScriptCommand<InrConditional<ECondition::Le>>},
        {SCMD_IF_GE, ScriptCommand<InrConditional<ECondition::Ge>>},
        {SCMD_UNIMPLEMENTED21, ScriptCommand<InrUnimplemented>},
        {SCMD_SWITCH, ScriptCommand<InrSwitch>},
        {SCMD_CALL, ScriptCommand<InrCall>},
        {SCMD_CALL_IF_RV, ScriptCommand<InrConditional<ECondition::Rv>>},
        {SCMD_CALL_IF_EQ, ScriptCommand<InrConditional<ECondition::Eq>>},
        {SCMD_CALL_IF_NE, ScriptCommand<InrConditional<ECondition::Ne>>},
        {SCMD_CALL_IF_LT, ScriptCommand<InrConditional<ECondition::Lt>>},
        {SCMD_CALL_IF_GT, ScriptCommand<InrConditional<ECondition::Gt>>},
        {SCMD_CALL_IF_LE, ScriptCommand<InrConditional<ECondition::Le>>},
        {SCMD_CALL_IF_GE, ScriptCommand<InrConditional<ECondition::Ge>>},
        {SCMD_UNIMPLEMENTED31, ScriptCommand<InrUnimplemented>},
        {SCMD_CALL_SWITCH, ScriptCommand<InrSwitch>},
        {SCMD_NOTE, ScriptCommand<InrNop>},
        {SCMD_WAIT, ScriptCommand<InrWait>},
        {SCMD_YIELD, ScriptCommand<InrYield>},
        {SCMD_VALUE, ScriptCommand<InrNop, SCRIPT_NO_INTERRUPT_CHECK>},
        {202, ScriptCommand<InrNop>},
        {203, ScriptCommand<InrNop>},
        {207, ScriptCommand<InrNop>},
        {208, ScriptCommand<InrNop>},
        {209, ScriptCommand<InrNop>},
        {210, ScriptCommand<InrNop>},
        {211, ScriptCommand<InrNop>},
        {216, ScriptCommand<InrNop>},
        {217, ScriptCommand<InrNop>},
        {218, ScriptCommand<InrNop>},
        {225, ScriptCommand<InrNop>},
        {230, ScriptCommand<InrNop>},
        {231, ScriptCommand<InrNop>},
        {232, ScriptCommand<InrNop>},
        {236, ScriptCommand<InrNop>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
