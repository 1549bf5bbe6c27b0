/*
 * Turns a command record's parameters into the handler's typed arguments and, once the handler has
 * succeeded, carries out the step it asked for. Each TakeBattleArg overload reads one parameter
 * and moves the index past it, so the handler's argument order is the record's parameter order.
 */
#include "Game/battlepart/battlescripthandler/BattleScriptCommand.h"

#include "Lib/app/Log.h"
#include "Platform/win/CodePage.h"

namespace {

constexpr size_t kTextChars = 1024;

}  // namespace

HRESULT TakeBattleArg(CBattleScriptCall& call, DWORD* index, LONG* out) {
    *out = call.Params().GetInt((*index)++);
    return S_OK;
}

HRESULT TakeBattleArg(CBattleScriptCall& call, DWORD* index, SBattleText* out) {
    const DWORD i = (*index)++;
    CParamCtrl3& params = call.Params();
    out->given = params.GetType(i) == PARAM_TYPE_STRING;
    out->text.clear();
    if (!out->given) return S_OK;
    out->text = Platform::Cp932ToUtf16(params.GetString(i));
    // An overlong text is cut here without an error.
    if (out->text.size() > kTextChars) out->text.resize(kTextChars);
    return S_OK;
}

HRESULT TakeBattleArg(CBattleScriptCall& call, DWORD* index, SBattleVarRef* out) {
    const DWORD i = (*index)++;
    out->slot = call.Params().GetVarRef(i);
    if (!out->slot)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : parameter %u of command %u in \"%s\" is not a variable", i,
                     call.Command().id, call.Script()->GetFile().GetFileName());
    return S_OK;
}

HRESULT FinishBattleCall(CBattleScriptCall& call, bool* continueNow) {
    switch (call.Next()) {
        case EBattleNext::Continue: {
            const HRESULT hr = StepBattleScript(SRC_LOC, call.Script());
            if (FAILED(hr)) return hr;
            *continueNow = true;
            return S_OK;
        }
        case EBattleNext::Jumped:
            *continueNow = true;
            return S_OK;
        // The 1 is a success code, so it passes SUCCEEDED checks, and continueNow stays as the
        // caller set it.
        case EBattleNext::Wait:
            return 1;
        case EBattleNext::End:
            break;
    }
    return S_OK;
}
