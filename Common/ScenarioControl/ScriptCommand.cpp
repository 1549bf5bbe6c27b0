/*
 * Holds the steps around a typed command handler that do not depend on its parameter types. The
 * slot template reads the parameters with ReadScriptCall, converts them, runs the handler and ends
 * in FinishScriptCall, which acts on the EScriptNext left in the call.
 */
#include "Common/ScenarioControl/ScriptCommand.h"

#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/cdreader/ScriptCommandTable.h"

// The index moves on even when no text was given, so the parameters after an omitted one keep
// their places.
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

// `more` is written just to set it true; for Wait and NextFrame the caller's initial value stands.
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

std::string AllowedParamCounts(const SScriptCommandInfo& row) {
    const std::string least = std::to_string(row.minParams);
    if (row.maxParams == row.minParams) return least;
    if (row.maxParams != SCRIPT_PARAMS_ANY) {
        std::string text = least + " to " + std::to_string(row.maxParams);
        return row.paramStep == 1 ? text : text + " in steps of " + std::to_string(row.paramStep);
    }
    if (row.paramStep == 1) return least + " or more";
    return least + " plus groups of " + std::to_string(row.paramStep);
}
