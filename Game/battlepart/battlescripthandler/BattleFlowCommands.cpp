/*
 * Decides which command a battle script runs next: jumps, calls, conditions, switches, select
 * blocks and the end of a section. A handler that has moved the position itself reports
 * EBattleNext::Jumped; a plain S_OK lets the script advance to the following command. Jumps and
 * calls read their label and file in parameter order and pass them to the script's Goto or Call.
 * Select blocks work by skipping records: the selector is stored in the script, and each case
 * compares its own value with it.
 */
#include "Game/battlepart/battlescripthandler/BattleFlowCommands.h"

#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/cdreader/BattleCommandTable.h"
#include "Game/battlepart/battlescripthandler/BattleScriptCommand.h"
#include "Lib/app/Log.h"

namespace {

enum class ECompare { Rv, Eq, Ne, Lt, Gt, Le, Ge };

// The form comes from the compiled file, so a value other than the known ones fails the run. With
// callOnly the goto form is refused too.
HRESULT InrCheckForm(CBattleScriptCall& call, bool callOnly) {
    const WORD form = call.Command().word1;
    if (form == BATTLE_JUMP_CALL || (!callOnly && form == BATTLE_JUMP_GOTO)) return S_OK;
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : command %u in \"%s\" has the form %u", call.Command().id,
                 call.Script()->GetFile().GetFileName(), form);
}

// The index moves past the parameter read, so calls in a row take parameters in a row.
SBattleText InrText(CBattleScriptCall& call, DWORD* index) {
    SBattleText text;
    TakeBattleArg(call, index, &text);
    return text;
}

// Jumps to, or in the call form calls, the label (and file) given; the call's return label is the
// parameter at `returnIndex`.
HRESULT InrTake(CBattleScriptCall& call, const SBattleText& label, const SBattleText& file, DWORD returnIndex) {
    CBattleScript* script = call.Script();
    HRESULT hr = S_OK;
    if (call.Command().word1 == BATTLE_JUMP_CALL) {
        // The return label is read only in the call form; in the goto form returnIndex is not
        // used.
        const SBattleText back = InrText(call, &returnIndex);
        hr = script->Call(back.Get() ? back.Get() : u"", label.Get() ? label.Get() : u"", file.Get());
    } else {
        hr = script->Goto(label.Get() ? label.Get() : u"", file.Get(), false);
    }
    if (FAILED(hr)) return hr;
    // Goto and Call have already made the target's handler current; a normal advance after them
    // would skip the first command at the label.
    call.Then(EBattleNext::Jumped);
    return S_OK;
}

HRESULT BattleNopProc(CBattleScriptCall&) {
    return S_OK;
}

HRESULT BattleReturnProc(CBattleScriptCall& call) {
    const HRESULT hr = call.Script()->Return();
    if (FAILED(hr)) return hr;
    // Return has already stepped past the call command and its parameters, so no further advance
    // may follow.
    call.Then(EBattleNext::Jumped);
    return S_OK;
}

HRESULT BattleGotoProc(CBattleScriptCall& call) {
    HRESULT hr = InrCheckForm(call, false);
    if (FAILED(hr)) return hr;
    DWORD i = 0;
    const SBattleText label = InrText(call, &i);
    // Without a file parameter the index stays where it is, and the empty text makes the jump stay
    // in the current file.
    const SBattleText file = call.Command().word2 == BATTLE_JUMP_NO_FILE ? SBattleText{} : InrText(call, &i);
    hr = call.Script()->Goto(label.Get() ? label.Get() : u"", file.Get(), false);
    if (FAILED(hr)) return hr;
    call.Then(EBattleNext::Jumped);
    return S_OK;
}

// The return label comes first here, while the conditional and switch commands carry it last.
HRESULT BattleCallProc(CBattleScriptCall& call) {
    HRESULT hr = InrCheckForm(call, true);
    if (FAILED(hr)) return hr;
    DWORD i = 0;
    const SBattleText back = InrText(call, &i);
    const SBattleText label = InrText(call, &i);
    const SBattleText file = call.Command().word2 == BATTLE_JUMP_NO_FILE ? SBattleText{} : InrText(call, &i);
    hr = call.Script()->Call(back.Get() ? back.Get() : u"", label.Get() ? label.Get() : u"", file.Get());
    if (FAILED(hr)) return hr;
    call.Then(EBattleNext::Jumped);
    return S_OK;
}

template <ECompare C>
HRESULT BattleConditionalProc(CBattleScriptCall& call) {
    const HRESULT hr = InrCheckForm(call, false);
    if (FAILED(hr)) return hr;
    CParamCtrl3& p = call.Params();
    LONG left = 0;
    LONG right = p.GetInt(0);
    DWORD i = 1;
    // The Rv form compares parameter 0 with the variable "rv" and has its label at 1. The others
    // compare parameters 0 and 1 and have the label at 2. All compares are signed, so a stored
    // 0xFFFFFFFF equals -1.
    if (C == ECompare::Rv) {
        const DWORD* rv = GetScenarioVariable(u"rv");
        if (!rv) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no \"rv\"");
        left = static_cast<LONG>(*rv);
    } else {
        left = right;
        right = p.GetInt(i++);
    }
    // Label and file are read even when the condition fails to hold. Afterwards i stands at the
    // return label: for an Eq call that is 4 with a file parameter and 3 without.
    const SBattleText label = InrText(call, &i);
    const SBattleText file = call.Command().word2 == BATTLE_JUMP_NO_FILE ? SBattleText{} : InrText(call, &i);
    bool holds = false;
    switch (C) {
        case ECompare::Rv:
        case ECompare::Eq:
            holds = left == right;
            break;
        case ECompare::Ne:
            holds = left != right;
            break;
        case ECompare::Lt:
            holds = left < right;
            break;
        case ECompare::Gt:
            holds = left > right;
            break;
        case ECompare::Le:
            holds = left <= right;
            break;
        case ECompare::Ge:
            holds = left >= right;
            break;
    }
    return holds ? InrTake(call, label, file, i) : S_OK;
}

// [0] value, [1] default label, [2] default file, then {key, label, file}; the call form's return
// label last.
HRESULT BattleSwitchProc(CBattleScriptCall& call) {
    const HRESULT hr = InrCheckForm(call, false);
    if (FAILED(hr)) return hr;
    CParamCtrl3& p = call.Params();
    const bool callForm = call.Command().word1 == BATTLE_JUMP_CALL;
    const DWORD count = p.GetCount();
    // The fixed parameters are the value, the default label and the default file, plus the return
    // label in the call form. Ten parameters in the call form leave (10 - 4) / 3 = 2 groups, with
    // keys at 3 and 6 and the return label at 9.
    const DWORD extra = 3 + (callForm ? 1 : 0);
    const DWORD groups = count >= extra ? (count - extra) / 3 : 0;
    const LONG value = p.GetInt(0);
    // Stays at the default label unless a key matches. The first match wins: for the second group
    // the key is at 6, so the label is at 7 and the file at 8.
    DWORD labelAt = 1;
    for (DWORD g = 0; g < groups; ++g) {
        if (p.GetInt(3 + 3 * g) == value) {
            labelAt = 4 + 3 * g;
            break;
        }
    }
    DWORD i = labelAt;
    const SBattleText label = InrText(call, &i);
    const SBattleText file = InrText(call, &i);
    return InrTake(call, label, file, count - 1);
}

// Does nothing when run; it is the mark at which the skips of a select block stop.
HRESULT BattleEndSelectProc(CBattleScriptCall&) {
    return S_OK;
}

HRESULT BattleCaseProc(CBattleScriptCall& call, LONG value);
HRESULT BattleEndCaseProc(CBattleScriptCall& call);

// SkipUntil recognises a command by its handler's address, so the table has to hold these same
// functions for the case and end-select ids.
constexpr BattleScriptCommandHandler kCase = BattleCommand<BattleCaseProc>;
constexpr BattleScriptCommandHandler kEndSelect = BattleCommand<BattleEndSelectProc>;

HRESULT InrSkip(CBattleScriptCall& call, BattleScriptCommandHandler a, BattleScriptCommandHandler b) {
    const HRESULT hr = call.Script()->SkipUntil(a, b);
    if (FAILED(hr)) return hr;
    call.Then(EBattleNext::Jumped);
    return S_OK;
}

// With selector 2 and cases 1 and 2, the skip stops at case 1, which does not match and skips on
// to case 2. That one matches and its body runs until the end-case command skips to the end of the
// block. Without a matching case the block ends with nothing run.
HRESULT BattleSelectProc(CBattleScriptCall& call, LONG selector) {
    call.Script()->SetSelector(selector);
    return InrSkip(call, kCase, kEndSelect);
}

// A match simply advances into the body that follows.
HRESULT BattleCaseProc(CBattleScriptCall& call, LONG value) {
    if (value == call.Script()->GetSelector()) return S_OK;
    return InrSkip(call, kEndSelect, kCase);
}

// With no second handler to stop at, the skip passes over the remaining cases.
HRESULT BattleEndCaseProc(CBattleScriptCall& call) {
    return InrSkip(call, kEndSelect, nullptr);
}

// The owner takes the end of the run as the end of the section it started.
HRESULT BattleEndSectionProc(CBattleScriptCall& call) {
    call.Then(EBattleNext::End);
    return S_OK;
}

}  // namespace

void SetBattleFlowCommands(BattleScriptCommandHandler* table) {
    table[BCMD_NOP] = BattleCommand<BattleNopProc>;
    // The ids from 2 up to the one before BCMD_RETURN get a handler that does nothing, so a script
    // holding them goes on instead of failing on an empty slot.
    for (WORD id = 2; id < BCMD_RETURN; ++id)
        table[id] = BattleCommand<BattleNopProc, BATTLE_OWN_READ>;
    table[BCMD_RETURN] = BattleCommand<BattleReturnProc>;
    table[BCMD_GOTO] = BattleCommand<BattleGotoProc>;
    // The jump and call ids share one handler, because the form in word1, not the id, decides
    // between them.
    table[BCMD_IF_RV] = table[BCMD_CALL_IF_RV] = BattleCommand<BattleConditionalProc<ECompare::Rv>>;
    table[BCMD_IF_EQ] = table[BCMD_CALL_IF_EQ] = BattleCommand<BattleConditionalProc<ECompare::Eq>>;
    table[BCMD_IF_NE] = table[BCMD_CALL_IF_NE] = BattleCommand<BattleConditionalProc<ECompare::Ne>>;
    table[BCMD_IF_LT] = table[BCMD_CALL_IF_LT] = BattleCommand<BattleConditionalProc<ECompare::Lt>>;
    table[BCMD_IF_GT] = table[BCMD_CALL_IF_GT] = BattleCommand<BattleConditionalProc<ECompare::Gt>>;
    table[BCMD_IF_LE] = table[BCMD_CALL_IF_LE] = BattleCommand<BattleConditionalProc<ECompare::Le>>;
    table[BCMD_IF_GE] = table[BCMD_CALL_IF_GE] = BattleCommand<BattleConditionalProc<ECompare::Ge>>;
    table[BCMD_SWITCH] = table[BCMD_CALL_SWITCH] = BattleCommand<BattleSwitchProc>;
    table[BCMD_CALL] = BattleCommand<BattleCallProc>;
    table[BCMD_SELECT] = BattleCommand<BattleSelectProc>;
    table[BCMD_END_SELECT] = kEndSelect;
    table[BCMD_CASE] = kCase;
    table[BCMD_END_CASE] = BattleCommand<BattleEndCaseProc>;
    table[BCMD_END_SECTION] = BattleCommand<BattleEndSectionProc, BATTLE_OWN_READ>;
}
