/*
 * Moves a running script to another file or label and keeps the scene parameters in step with it.
 * ScenarioCall saves the present place in a call frame and then does the work of ScenarioGoto;
 * ScenarioReturn pops that frame and reopens the place it names. The order matters, because
 * starting a file changes what the scenario work reports as its name and digest.
 */
#include "Common/ScenarioControl/ScriptControl.h"

#include <cstring>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioTask.h"
#include "Platform/win/MessageBox.h"

namespace {

constexpr HRESULT kNameTooLong = MakeHr(0x8007007A);  // HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)

bool InrGiven(const WCHAR* text) {
    return text && text[0] != 0;
}

// Refuses a long name instead of cutting it, since a shortened file name or label would lead the
// return to the wrong place.
HRESULT InrCopyName(WCHAR (&to)[SCRIPT_NAME_MAX + 1], const WCHAR* from) {
    const size_t length = std::char_traits<WCHAR>::length(from);
    if (length > SCRIPT_NAME_MAX) return LogHr(kNameTooLong, SRC_LOC, LOG_ERROR, u"error : \"%s\"", from);
    // The extra element copies the terminating zero; a name of exactly SCRIPT_NAME_MAX characters
    // still fits the array.
    std::memcpy(to, from, (length + 1) * sizeof(WCHAR));
    return S_OK;
}

}  // namespace

HRESULT ScenarioGoto(CTaskInfo* task, CLocalSceneParam* scene, const WCHAR* file, const WCHAR* label) {
    if (!task || !scene) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTWork_Scenario* work = nullptr;
    HRESULT hr = GetScenarioWork(task, &work);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (InrGiven(file)) {
        hr = StartScenarioAtOffset(task, file, 0);
        if (FAILED(hr)) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"",
                      u"シナリオファイル \"%s\" が存在していないか、無効なファイルです。", file);
            return hr;
        }
        // Name and digest are read back from the work after the start, so the scene describes the
        // file that was opened and not the argument.
        hr = scene->SetScenarioName(work->GetFileName());
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        scene->SetScenarioDigest(work->GetFileDigest());
    }
    CParamAccess3& access = work->GetParamAccess();
    if (InrGiven(label)) {
        if (!access.SeekLabel(label)) {
            // Without a file argument the label was looked for in the running file.
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR,
                         u"シナリオファイル \"%s\" 内にラベル \"%s\" が存在していません。",
                         InrGiven(file) ? file : work->GetFileName(), label);
        }
    } else {
        access.SeekOffset(0);
    }
    // Reached once the cursor stands at its target; a missing label returns earlier and leaves the
    // stored offset as it was.
    scene->SetScriptOffset(access.GetCursor().GetOffset());
    return S_OK;
}

HRESULT ScenarioCall(CTaskInfo* task, CLocalSceneParam* scene, const WCHAR* file, const WCHAR* label,
                     const WCHAR* returnLabel) {
    if (!task || !scene || !label || !returnLabel) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTWork_Scenario* work = nullptr;
    HRESULT hr = GetScenarioWork(task, &work);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The frame is filled before ScenarioGoto runs, as afterwards the work would give the target's
    // file name and source line.
    SScriptCallFrame frame{};
    hr = InrCopyName(frame.scenario, work->GetFileName());
    if (SUCCEEDED(hr)) hr = InrCopyName(frame.label, returnLabel);
    if (FAILED(hr)) return hr;
    frame.sourceLine = work->GetSourceLine();
    // This kind of call pushes no level of arguments, so the return must leave the parameter stack
    // alone.
    frame.popsArguments = 0;
    hr = scene->PushCallFrame(&frame);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return ScenarioGoto(task, scene, file, label);
}

HRESULT ScenarioReturn(CTaskInfo* task) {
    CTWork_Scenario* work = nullptr;
    HRESULT hr = GetScenarioWork(task, &work);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    CLocalSceneParam* scene = g_CurrentSceneParam;
    if (!scene) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no scene");
    // Tested before the pop so that an empty stack gets its own message and error code.
    if (scene->GetCallStackDepth() == 0) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"",
                  u"コールスタックが空です。これ以上戻ることはできません。");
        return E_CALL_STACK_EMPTY;
    }
    SScriptCallFrame frame{};
    hr = scene->PopCallFrame(&frame);
    if (FAILED(hr)) return hr;
    // Set for function calls, whose arguments lie on the parameter stack as a level of their own
    // until the return.
    if (frame.popsArguments) work->GetParamAccess().PopParamStack();
    hr = StartScenarioAtLabel(task, frame.scenario, frame.label, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"シナリオファイルを開けませんでした。");
    scene->SetScenarioDigest(work->GetFileDigest());
    // The return point marks the call command itself. Its parameter count is needed to step over
    // the whole record; without the step the same call would run again.
    DWORD count = 0;
    hr = GetCurrentCommandParamCount(&work->GetParamAccess(), &count);
    if (SUCCEEDED(hr)) hr = StepScenario(task, nullptr, count);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}
