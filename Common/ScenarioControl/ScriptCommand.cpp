#include "Common/ScenarioControl/ScriptCommand.h"

#include "Common/ScenarioControl/ScriptStdCommands.h"

HRESULT ScriptArg<SScriptText>::Take(CScriptCall& call, DWORD* index, SScriptText* out) {
    out->given = GetScriptParamText(call.Params(), (*index)++, &out->text) && !out->text.empty();
    if (!out->given) out->text.clear();
    return S_OK;
}

HRESULT ReadScriptCall(CScriptCall& call) {
    const HRESULT hr = call.Params().Setup(call.Work()->GetParamAccess().GetCursor().GetParamCount());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : parameters : hr=0x%08x", hr);
    return S_OK;
}

HRESULT FinishScriptCall(CScriptCall& call, bool* more) {
    if (call.Next() == EScriptNext::Wait) return S_OK;
    if (call.Next() == EScriptNext::Jumped) {
        *more = true;
        return S_OK;
    }
    const HRESULT hr = StepScenario(call.Task(), nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (call.Next() == EScriptNext::Continue) *more = true;
    return S_OK;
}
