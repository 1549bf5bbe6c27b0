#include "Common/ScenarioControl/ScriptStdCommands.h"

#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/ScenarioControl/ScriptControl.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Platform/win/CodePage.h"

SScriptTimedWait g_ScriptTimedWait{};

namespace {

// Labels and file names as the program uses them: cp932 text of at most 1024 bytes.
constexpr int kTextMax = 1024;

enum class ECondition { Rv, Eq, Ne, Lt, Gt, Le, Ge };

// A string parameter as UTF-16; another type gives the empty text (an omitted file or label).
class CParamText {
public:
    CParamText(const CParamCtrl3& params, DWORD i) {
        if (params.GetType(i) != PARAM_TYPE_STRING) return;
        const int length = MultiByteToWideChar(932, 0, params.GetString(i), -1, m_text, kTextMax + 1);
        if (length <= 0) m_text[0] = 0;
        m_given = m_text[0] != 0;
    }
    const WCHAR* Get() const { return m_text; }
    bool Given() const { return m_given; }

private:
    WCHAR m_text[kTextMax + 1] = {};
    bool m_given = false;
};

DWORD InrJumpKind(CTWork_Scenario* work) {
    return work->GetParamAccess().GetCursor().GetCommandWord() & 0xFFFF;
}

HRESULT InrBadJumpKind(CTWork_Scenario* work) {
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : jump kind %u at 0x%08x", InrJumpKind(work),
                 work->GetParamAccess().GetCursor().GetOffset());
}

// The return point of a call: it must be named.
HRESULT InrReturnLabel(const CParamCtrl3& params, DWORD i, const CParamText& text) {
    if (text.Given()) return S_OK;
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : parameter %u names no return point (type %u)", i,
                 params.GetType(i));
}

// Goto or call the target, then start at the cursor.
HRESULT InrJump(CTaskInfo* task, bool call, const CParamText& label, const CParamText& file,
                const CParamText* returnLabel, bool* more) {
    HRESULT hr = call ? ScenarioCall(task, CurrentSceneParam, file.Get(), label.Get(), returnLabel->Get())
                      : ScenarioGoto(task, CurrentSceneParam, file.Get(), label.Get());
    if (SUCCEEDED(hr)) hr = StartScenarioAtCursor(task);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *more = true;
    return S_OK;
}

HRESULT InrConditional(CTaskInfo* task, CTWork_Scenario* work, bool* more, ECondition condition) {
    CheckScenarioInterrupt();
    const DWORD kind = InrJumpKind(work);
    if (kind != SCRIPT_JUMP_GOTO && kind != SCRIPT_JUMP_CALL) return InrBadJumpKind(work);
    const bool call = kind == SCRIPT_JUMP_CALL;
    // The value (or two values) compared, label, file, and the return point of a call.
    const DWORD first = condition == ECondition::Rv ? 1 : 2;
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = ReadScriptParams(work, &params, first + 2 + (call ? 1 : 0));
    if (FAILED(hr)) return hr;

    const LONG left = params.GetInt(0);
    LONG right = 0;
    if (condition == ECondition::Rv) {
        const DWORD* rv = GetScenarioVariable(u"rv");
        if (!rv) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no \"rv\"");
        right = static_cast<LONG>(*rv);
    } else {
        right = params.GetInt(1);
    }
    bool holds = false;
    switch (condition) {
        case ECondition::Rv:
        case ECondition::Eq:
            holds = left == right;
            break;
        case ECondition::Ne:
            holds = left != right;
            break;
        case ECondition::Lt:
            holds = left < right;
            break;
        case ECondition::Gt:
            holds = left > right;
            break;
        case ECondition::Le:
            holds = left <= right;
            break;
        case ECondition::Ge:
            holds = left >= right;
            break;
    }
    if (!holds) return StepScriptAndContinue(task, more);
    const CParamText label(params, first);
    const CParamText file(params, first + 1);
    if (!call) return InrJump(task, false, label, file, nullptr, more);
    const CParamText returnLabel(params, first + 2);
    hr = InrReturnLabel(params, first + 2, returnLabel);
    if (FAILED(hr)) return hr;
    return InrJump(task, true, label, file, &returnLabel, more);
}

HRESULT InrTimedWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    const bool input = IsInterruptInput();
    SScriptTimedWait& wait = g_ScriptTimedWait;
    const DWORD delta = GetFrameInput().gameDelta;
    wait.remaining = wait.remaining > delta ? wait.remaining - delta : 0;
    if (wait.inputEnds && input) wait.remaining = 0;
    if (wait.remaining != 0) return S_OK;
    return StepScriptAndContinue(task, more);
}

// Reads every parameter of the command and steps.
HRESULT InrReadAndStep(CTaskInfo* task, CTWork_Scenario* work, bool* more, DWORD need) {
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = ReadScriptParams(work, &params, need);
    if (FAILED(hr)) return hr;
    return StepScriptAndContinue(task, more);
}

}  // namespace

HRESULT CheckScriptParamCount(CTWork_Scenario* work, DWORD need) {
    const CCdReader31& cursor = work->GetParamAccess().GetCursor();
    if (cursor.GetParamCount() >= need) return S_OK;
    return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : command %u at 0x%08x has %u parameters, needs %u",
                 static_cast<DWORD>(cursor.GetCommandId()), cursor.GetOffset(),
                 static_cast<DWORD>(cursor.GetParamCount()), need);
}

HRESULT ReadScriptParams(CTWork_Scenario* work, CParamCtrl3* params, DWORD need) {
    HRESULT hr = CheckScriptParamCount(work, need);
    if (FAILED(hr)) return hr;
    hr = params->Setup(work->GetParamAccess().GetCursor().GetParamCount());
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT StepScriptAndContinue(CTaskInfo* task, bool* more) {
    const HRESULT hr = StepScenario(task, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *more = true;
    return S_OK;
}

bool GetScriptParamText(const CParamCtrl3& params, DWORD i, std::u16string* out) {
    if (i >= params.GetCount() || params.GetType(i) != PARAM_TYPE_STRING) return false;
    const char* bytes = params.GetString(i);
    if (!bytes) return false;
    *out = Platform::Cp932ToUtf16(bytes);
    return true;
}

HRESULT SetScriptResult(DWORD value) {
    DWORD* rv = GetScenarioVariable(u"rv");
    if (!rv) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no variable \"rv\"");
    *rv = value;
    return S_OK;
}

HRESULT ScriptNopProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    return StepScriptAndContinue(task, more);
}

HRESULT ScriptMarkerProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    return StepScriptAndContinue(task, more);
}

HRESULT ScriptReturnProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    CheckScenarioInterrupt();
    if (!CurrentSceneParam || CurrentSceneParam->GetCallStackDepth() == 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"",
                        u"コールスタックが空です。これ以上 return/ret を実行することはできません。");
        return E_ABORT;
    }
    const HRESULT hr = ScenarioReturn(task);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *more = true;
    return S_OK;
}

HRESULT ScriptCallFunctionProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    if (!CurrentSceneParam) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no scene");
    // The function's name, its file or an omitted one, and the return point last.
    HRESULT hr = CheckScriptParamCount(work, 3);
    if (FAILED(hr)) return hr;
    CParamAccess3& access = work->GetParamAccess();
    hr = access.PushParamStack();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    const SParamStackFactor* level = access.GetParamStack().front();
    const DWORD n = level->count;
    // The pushed level holds the parameters now: read them there.
    const auto text = [&](DWORD i, WCHAR(&out)[kTextMax + 1]) {
        out[0] = 0;
        const SParamValue* value = level->At(i);
        if (!value || value->type != PARAM_TYPE_STRING) return false;
        return MultiByteToWideChar(932, 0, value->Text(), -1, out, kTextMax + 1) > 1;
    };
    WCHAR function[kTextMax + 1];
    WCHAR file[kTextMax + 1];
    WCHAR returnLabel[kTextMax + 1];
    const bool hasFunction = text(0, function);
    const bool hasFile = text(1, file);
    const bool hasReturn = text(n - 1, returnLabel);
    SScriptCallFrame frame{};
    const auto copy = [](WCHAR(&to)[SCENE_NAME_MAX + 1], const WCHAR* from) {
        const size_t length = std::char_traits<WCHAR>::length(from);
        if (length > SCENE_NAME_MAX) return false;
        std::char_traits<WCHAR>::copy(to, from, length + 1);
        return true;
    };
    if (!hasFunction || !hasReturn || !copy(frame.scenario, work->GetFileName()) ||
        !copy(frame.label, returnLabel)) {
        access.PopParamStack();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : call of \"%s\" returning to \"%s\"", function,
                     returnLabel);
    }
    frame.sourceLine = work->GetSourceLine();
    frame.popsArguments = 1;
    hr = CurrentSceneParam->PushCallFrame(&frame);
    if (FAILED(hr)) {
        access.PopParamStack();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    if (hasFile) {
        hr = StartScenarioAtOffset(task, file, 0);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        CurrentSceneParam->SetScenarioDigest(work->GetFileDigest());
    }
    if (!access.SeekFunction(function)) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : function \"%s\" is not in \"%s\"", function,
                     work->GetFileName());
    }
    hr = StartScenarioAtCursor(task);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    *more = true;
    return S_OK;
}

HRESULT ScriptGotoProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = ReadScriptParams(work, &params, 2);
    if (FAILED(hr)) return hr;
    return InrJump(task, false, CParamText(params, 0), CParamText(params, 1), nullptr, more);
}

HRESULT ScriptIfRvProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrConditional(task, work, more, ECondition::Rv);
}
HRESULT ScriptIfEqProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrConditional(task, work, more, ECondition::Eq);
}
HRESULT ScriptIfNeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrConditional(task, work, more, ECondition::Ne);
}
HRESULT ScriptIfLtProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrConditional(task, work, more, ECondition::Lt);
}
HRESULT ScriptIfGtProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrConditional(task, work, more, ECondition::Gt);
}
HRESULT ScriptIfLeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrConditional(task, work, more, ECondition::Le);
}
HRESULT ScriptIfGeProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrConditional(task, work, more, ECondition::Ge);
}

HRESULT ScriptUnimplementedProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    return ScenarioNotImplementedProc(task, work, more, u"");
}

HRESULT ScriptSwitchProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    const DWORD kind = InrJumpKind(work);
    if (kind != SCRIPT_JUMP_GOTO && kind != SCRIPT_JUMP_CALL) return InrBadJumpKind(work);
    const bool call = kind == SCRIPT_JUMP_CALL;
    // The value, the default label and file, three parameters a case, the return point of a call.
    const DWORD fixed = 3 + (call ? 1 : 0);
    const DWORD n = work->GetParamAccess().GetCursor().GetParamCount();
    if (n >= fixed && (n - fixed) % 3 != 0) {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %u parameters leave a case incomplete", n);
    }
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = ReadScriptParams(work, &params, fixed);
    if (FAILED(hr)) return hr;
    const LONG value = params.GetInt(0);
    DWORD target = 1;
    for (DWORD k = 1; k <= (n - fixed) / 3; ++k) {
        if (params.GetInt(3 * k) == value) {
            target = 3 * k + 1;
            break;
        }
    }
    const CParamText label(params, target);
    const CParamText file(params, target + 1);
    if (!call) return InrJump(task, false, label, file, nullptr, more);
    const CParamText returnLabel(params, n - 1);
    hr = InrReturnLabel(params, n - 1, returnLabel);
    if (FAILED(hr)) return hr;
    return InrJump(task, true, label, file, &returnLabel, more);
}

HRESULT ScriptCallProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    if (InrJumpKind(work) != SCRIPT_JUMP_CALL) return InrBadJumpKind(work);
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = ReadScriptParams(work, &params, 3);
    if (FAILED(hr)) return hr;
    const CParamText returnLabel(params, 0);
    hr = InrReturnLabel(params, 0, returnLabel);
    if (FAILED(hr)) return hr;
    return InrJump(task, true, CParamText(params, 1), CParamText(params, 2), &returnLabel, more);
}

HRESULT ScriptNoteProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    CheckScenarioInterrupt();
    return InrReadAndStep(task, work, more, 2);
}

HRESULT ScriptWaitProc(CTaskInfo*, CTWork_Scenario* work, bool*) {
    CheckScenarioInterrupt();
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = ReadScriptParams(work, &params, 2);
    if (FAILED(hr)) return hr;
    g_ScriptTimedWait = {static_cast<DWORD>(params.GetInt(0)), params.GetInt(1) != 0};
    work->SetFrameHandler(InrTimedWaitProc, nullptr);
    return S_OK;
}

HRESULT ScriptYieldProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    CheckScenarioInterrupt();
    const HRESULT hr = StepScenario(task, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT ScriptValueProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrReadAndStep(task, work, more, 1);
}

void SetStandardScriptCommands(ScriptCommandHandler* table, DWORD count) {
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_NOP, ScriptNopProc},
        {SCMD_MARKER2, ScriptMarkerProc},
        {SCMD_MARKER3, ScriptMarkerProc},
        {SCMD_MARKER4, ScriptMarkerProc},
        {SCMD_MARKER5, ScriptMarkerProc},
        {SCMD_MARKER6, ScriptMarkerProc},
        {SCMD_MARKER7, ScriptMarkerProc},
        {SCMD_MARKER8, ScriptMarkerProc},
        {SCMD_MARKER9, ScriptMarkerProc},
        {SCMD_RETURN, ScriptReturnProc},
        {SCMD_MARKER11, ScriptMarkerProc},
        {SCMD_CALL_FUNCTION, ScriptCallFunctionProc},
        {SCMD_GOTO, ScriptGotoProc},
        {SCMD_IF_RV, ScriptIfRvProc},
        {SCMD_IF_EQ, ScriptIfEqProc},
        {SCMD_IF_NE, ScriptIfNeProc},
        {SCMD_IF_LT, ScriptIfLtProc},
        {SCMD_IF_GT, ScriptIfGtProc},
        {SCMD_IF_LE, ScriptIfLeProc},
        {SCMD_IF_GE, ScriptIfGeProc},
        {SCMD_UNIMPLEMENTED21, ScriptUnimplementedProc},
        {SCMD_SWITCH, ScriptSwitchProc},
        {SCMD_CALL, ScriptCallProc},
        {SCMD_CALL_IF_RV, ScriptIfRvProc},
        {SCMD_CALL_IF_EQ, ScriptIfEqProc},
        {SCMD_CALL_IF_NE, ScriptIfNeProc},
        {SCMD_CALL_IF_LT, ScriptIfLtProc},
        {SCMD_CALL_IF_GT, ScriptIfGtProc},
        {SCMD_CALL_IF_LE, ScriptIfLeProc},
        {SCMD_CALL_IF_GE, ScriptIfGeProc},
        {SCMD_UNIMPLEMENTED31, ScriptUnimplementedProc},
        {SCMD_CALL_SWITCH, ScriptSwitchProc},
        {SCMD_NOTE, ScriptNoteProc},
        {SCMD_WAIT, ScriptWaitProc},
        {SCMD_YIELD, ScriptYieldProc},
        {SCMD_VALUE, ScriptValueProc},
        {202, ScriptNopProc},
        {203, ScriptNopProc},
        {207, ScriptNopProc},
        {208, ScriptNopProc},
        {209, ScriptNopProc},
        {210, ScriptNopProc},
        {211, ScriptNopProc},
        {216, ScriptNopProc},
        {217, ScriptNopProc},
        {218, ScriptNopProc},
        {225, ScriptNopProc},
        {230, ScriptNopProc},
        {231, ScriptNopProc},
        {232, ScriptNopProc},
        {236, ScriptNopProc},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
