#include "Game/AdvPart/TheaterCommands.h"

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/Utilitys/StringUtility.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterTask.h"
#include "Game/AdvPart/AdventureWork.h"

namespace AdvPart {

namespace {

constexpr DWORD kNoAnchorId = 0xFFFFFFFF;
constexpr int kScriptAbort = 3;

HRESULT InrContext(CTaskInfo* task, SAdvHandlerContext* context) {
    CheckScenarioInterrupt();
    const HRESULT hr = GetAdventureWork(task, context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT InrStartEnd(CTaskInfo* task, CTWork_Scenario* work, bool* more, bool start) {
    SAdvHandlerContext context{};
    HRESULT hr = InrContext(task, &context);
    if (FAILED(hr)) return hr;
    hr = start ? context.adventure->BeginTheater() : context.adventure->EndTheater();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : theater %s : hr=0x%08x", start ? u"start" : u"end", hr);
    work->SetFrameHandler(TheaterStartEndWaitProc, nullptr);
    *more = true;
    return S_OK;
}

// The context and the command's parameters.
HRESULT InrRead(CTaskInfo* task, CTWork_Scenario* work, CParamCtrl3* params, SAdvHandlerContext* context) {
    const HRESULT hr = InrContext(task, context);
    return FAILED(hr) ? hr : ReadScriptParams(work, params);
}

HRESULT InrStep(CTaskInfo* task, bool* more) {
    const HRESULT hr = StepScriptAndContinue(task, more);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : step : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace

HRESULT TheaterStartProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrStartEnd(task, work, more, true);
}

HRESULT TheaterEndProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrStartEnd(task, work, more, false);
}

HRESULT TheaterStartEndWaitProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    SAdvHandlerContext context{};
    const HRESULT hr = InrContext(task, &context);
    if (FAILED(hr)) return hr;
    if (context.adventure->IsBusy()) return S_OK;
    Log(SRC_LOC, LOG_REPORT, u"script : theater %s, %u screen objects",
        IsTaskAlive(context.adventure->Scene().theater) ? u"running" : u"gone",
        static_cast<DWORD>(g_AdvObjectManager.GetObjects().size()));
    return InrStep(task, more);
}

HRESULT TheaterScriptLoadProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrRead(task, work, &params, &context);
    if (FAILED(hr)) return hr;
    params.GetInt(0);
    WCHAR name[CP932_TO_WIDE_CHARS];
    const char* text = params.GetString(1);
    const WCHAR* wide = text ? Cp932ToWide(name, text) : nullptr;
    if (IAdvTheater* player = GetTheaterPlayer(context.adventure->Scene().theater)) {
        hr = player->LoadScript(wide);
        if (FAILED(hr)) {
            Log(SRC_LOC, LOG_ERROR, u"error : theater script : hr=0x%08x", hr);
            if (LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"スクリプト \"%s\" をロードできませんでした。",
                                wide ? wide : u"") == kScriptAbort)
                return E_ABORT;
        } else {
            Log(SRC_LOC, LOG_REPORT, u"script : theater script \"%s\" loaded", wide);
        }
    }
    return InrStep(task, more);
}

HRESULT TheaterScriptUnloadProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrRead(task, work, &params, &context);
    if (FAILED(hr)) return hr;
    if (IAdvTheater* player = GetTheaterPlayer(context.adventure->Scene().theater)) player->UnloadScript();
    return InrStep(task, more);
}

HRESULT TheaterAnchorWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    SAdvHandlerContext context{};
    CParamCtrl3 params(&work->GetParamAccess());
    HRESULT hr = InrRead(task, work, &params, &context);
    if (FAILED(hr)) return hr;
    params.GetInt(0);
    const DWORD anchor = static_cast<DWORD>(params.GetInt(1));
    IAdvTheater* player = GetTheaterPlayer(context.adventure->Scene().theater);
    if (!player) return InrStep(task, more);
    if (anchor == kNoAnchorId) {
        if (LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"アンカーのＩＤに 0xffffffff は指定できません。") ==
            kScriptAbort)
            return E_ABORT;
        return InrStep(task, more);
    }
    player->SetAnchor(static_cast<INT>(anchor));
    Log(SRC_LOC, LOG_REPORT, u"script : theater anchor %u waits", anchor);
    work->SetFrameHandler(TheaterAnchorWaitFrameProc, nullptr);
    *more = true;
    return S_OK;
}

HRESULT TheaterAnchorWaitFrameProc(CTaskInfo* task, CTWork_Scenario*, bool* more) {
    SAdvHandlerContext context{};
    const HRESULT hr = InrContext(task, &context);
    if (FAILED(hr)) return hr;
    // A theater that has gone meanwhile can't meet the anchor: the scenario goes on.
    IAdvTheater* player = IsTaskAlive(context.adventure->Scene().theater)
                              ? GetTheaterPlayer(context.adventure->Scene().theater)
                              : nullptr;
    // Nor can a theater whose script never started, stopped on an error or ended before it.
    const bool ended = player && player->IsScriptEnded();
    if (player) {
        if (IsScenarioSkipping() && !IsModalTaskRunning()) player->SetSkip(true);
        const bool waiting = !ended && (player->GetAnchor() == 0 || player->HasAnchor());
        if (waiting) return S_OK;
        player->SetSkip(false);
    }
    if (ended && player->GetAnchor() != 0 && player->HasAnchor()) {
        Log(SRC_LOC, LOG_WARNING, u"script : theater anchor %d not met : the theater's script is not running",
            player->GetAnchor());
        player->ClearAnchor();
    } else {
        Log(SRC_LOC, LOG_REPORT, u"script : theater anchor %s", player ? u"met" : u"without a theater");
    }
    return InrStep(task, more);
}

}  // namespace AdvPart

void SetTheaterScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_THEATER_START, TheaterStartProc},
        {SCMD_THEATER_END, TheaterEndProc},
        {SCMD_THEATER_SCRIPT_LOAD, TheaterScriptLoadProc},
        {SCMD_THEATER_SCRIPT_UNLOAD, TheaterScriptUnloadProc},
        {SCMD_THEATER_ANCHOR_WAIT, TheaterAnchorWaitProc},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
