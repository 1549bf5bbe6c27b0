#include "Game/AdvPart/BlockIndicatorCommands.h"

#include <functional>
#include <new>

#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/AdvPart/BlockIndicator.h"

namespace AdvPart {

namespace {

// Every command: the interrupt check, the adventure work, the wait work, its one parameter, the
// action, then the wait in this same frame. `what` names the action in the log.
HRESULT InrCommand(CTaskInfo* task, CTWork_Scenario* work, bool* more, const WCHAR* what,
                   const std::function<HRESULT(CTWork_Adventure*, DWORD)>& act) {
    CheckScenarioInterrupt();
    SAdvHandlerContext context{};
    HRESULT hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    auto* wait = new (std::nothrow) CQavWork_BlockIndicator;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : block indicator wait");
    work->SetWork(wait);
    CParamCtrl3 params(&work->GetParamAccess());
    hr = ReadScriptParams(work, &params);
    if (FAILED(hr)) return hr;
    const DWORD value = static_cast<DWORD>(params.GetInt(0));
    hr = act(context.adventure, value);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block indicator %s %u : hr=0x%08x", what, value, hr);
    Log(SRC_LOC, LOG_REPORT, u"script : block indicator %s %u", what, value);
    work->SetFrameHandler(BlockIndicatorWaitProc, nullptr);
    *more = true;
    return S_OK;
}

HRESULT InrShow(CTWork_Adventure* adventure, DWORD flag, BYTE variant) {
    return flag ? adventure->ShowBlockIndicator(variant) : adventure->HideBlockIndicator();
}

HRESULT InrBlink(CTWork_Adventure* adventure, DWORD) {
    return BlinkBlockIndicator(adventure->Windows().blockIndicator);
}

HRESULT InrSetNumber(CTWork_Adventure* adventure, DWORD number) {
    adventure->Save().blockIndicatorValue = number;
    return SetBlockIndicatorNumber(adventure->Windows().blockIndicator, number);
}

}  // namespace

HRESULT BlockIndicatorShowProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrCommand(task, work, more, u"show",
                      [](CTWork_Adventure* a, DWORD flag) { return InrShow(a, flag, 0); });
}

HRESULT BlockIndicatorShowWideProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrCommand(task, work, more, u"show wide",
                      [](CTWork_Adventure* a, DWORD flag) { return InrShow(a, flag, 1); });
}

HRESULT BlockIndicatorBlinkProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrCommand(task, work, more, u"blink", InrBlink);
}

HRESULT BlockIndicatorSetNumberProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrCommand(task, work, more, u"number", InrSetNumber);
}

HRESULT BlockIndicatorCountToProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrCommand(task, work, more, u"count to", [](CTWork_Adventure* a, DWORD number) {
        a->Save().blockIndicatorValue = number;
        return CountBlockIndicatorTo(a->Windows().blockIndicator, number);
    });
}

HRESULT BlockIndicatorSetColourProc(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    return InrCommand(task, work, more, u"colour", [](CTWork_Adventure* a, DWORD colour) {
        a->Save().blockIndicatorColour = colour;
        return SetBlockIndicatorColour(a->Windows().blockIndicator, colour);
    });
}

HRESULT BlockIndicatorWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_BlockIndicator* wait = nullptr;
    HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    SAdvHandlerContext context{};
    hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (IsBlockIndicatorBusy(context.adventure->Windows().blockIndicator)) return S_OK;
    hr = StepScenario(task, nullptr, wait->skip);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : step : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace AdvPart

void SetBlockIndicatorScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_BLOCK_INDICATOR_SHOW, BlockIndicatorShowProc},
        {SCMD_BLOCK_INDICATOR_BLINK, BlockIndicatorBlinkProc},
        {SCMD_BLOCK_INDICATOR_SET_NUMBER, BlockIndicatorSetNumberProc},
        {SCMD_BLOCK_INDICATOR_COUNT_TO, BlockIndicatorCountToProc},
        {SCMD_BLOCK_INDICATOR_SET_COLOUR, BlockIndicatorSetColourProc},
        {SCMD_BLOCK_INDICATOR_SHOW_WIDE, BlockIndicatorShowWideProc},
        {SCMD_BLOCK_INDICATOR_BLINK2, BlockIndicatorBlinkProc},
        {SCMD_BLOCK_INDICATOR_SET_NUMBER2, BlockIndicatorSetNumberProc},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
