/*
 * Turns script commands into actions on the block indicator panel and holds the script until the
 * panel has come to rest. A handler passes its parameter and a small action to InrCommand, which
 * installs a wait record, runs the action on the adventure work and hands the scenario to
 * BlockIndicatorWaitProc. That function polls the panel frame by frame, then steps the script past
 * the parameter. Number and colour go into the adventure's save data as well as to the panel, so
 * they are kept while no panel exists.
 */
#include "Game/AdvPart/BlockIndicatorCommands.h"

#include <functional>
#include <new>

#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/AdvPart/BlockIndicator.h"

namespace AdvPart {

namespace {

// Every command: the wait work, the action on its one parameter, then the wait in this same frame.
// `what` names the action in the log.
HRESULT InrCommand(CScriptCall& call, SAdvHandlerContext& context, DWORD value, const WCHAR* what,
                   const std::function<HRESULT(CTWork_Adventure*, DWORD)>& act) {
    CTWork_Scenario* work = call.Work();
    auto* wait = new (std::nothrow) CQavWork_BlockIndicator;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : block indicator wait");
    // The record has to be in place before the wait handler runs, because BlockIndicatorWaitProc
    // fetches it through GetWork and fails without it.
    work->SetWork(wait);
    const HRESULT hr = act(context.adventure, value);
    // S_FALSE passes this test. The panel functions answer it for an empty slot, so a command
    // given while no panel exists still goes on to the wait and does not end the scenario.
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block indicator %s %u : hr=0x%08x", what, value, hr);
    Log(SRC_LOC, LOG_REPORT, u"script : block indicator %s %u", what, value);
    work->SetFrameHandler(BlockIndicatorWaitProc, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

// Any nonzero flag shows the panel; the variant plays no part in hiding it.
HRESULT InrShow(CTWork_Adventure* adventure, DWORD flag, BYTE variant) {
    return flag ? adventure->ShowBlockIndicator(variant) : adventure->HideBlockIndicator();
}

HRESULT InrBlink(CTWork_Adventure* adventure, DWORD) {
    return BlinkBlockIndicator(adventure->Windows().blockIndicator);
}

HRESULT InrSetNumber(CTWork_Adventure* adventure, DWORD number) {
    // Stored before the panel is touched, so the number is kept even when the slot is empty and
    // the call below changes nothing.
    adventure->Save().blockIndicatorValue = number;
    return SetBlockIndicatorNumber(adventure->Windows().blockIndicator, number);
}

HRESULT BlockIndicatorShowProc(CScriptCall& call, SAdvHandlerContext& context, DWORD flag) {
    return InrCommand(call, context, flag, u"show",
                      [](CTWork_Adventure* a, DWORD flag) { return InrShow(a, flag, 0); });
}

HRESULT BlockIndicatorShowWideProc(CScriptCall& call, SAdvHandlerContext& context, DWORD flag) {
    return InrCommand(call, context, flag, u"show wide",
                      [](CTWork_Adventure* a, DWORD flag) { return InrShow(a, flag, 1); });
}

HRESULT BlockIndicatorBlinkProc(CScriptCall& call, SAdvHandlerContext& context, DWORD value) {
    return InrCommand(call, context, value, u"blink", InrBlink);
}

HRESULT BlockIndicatorSetNumberProc(CScriptCall& call, SAdvHandlerContext& context, DWORD number) {
    return InrCommand(call, context, number, u"number", InrSetNumber);
}

HRESULT BlockIndicatorCountToProc(CScriptCall& call, SAdvHandlerContext& context, DWORD number) {
    return InrCommand(call, context, number, u"count to", [](CTWork_Adventure* a, DWORD number) {
        // The save data takes the final number at once, while the panel is still counting towards
        // it.
        a->Save().blockIndicatorValue = number;
        return CountBlockIndicatorTo(a->Windows().blockIndicator, number);
    });
}

HRESULT BlockIndicatorSetColourProc(CScriptCall& call, SAdvHandlerContext& context, DWORD colour) {
    return InrCommand(call, context, colour, u"colour", [](CTWork_Adventure* a, DWORD colour) {
        a->Save().blockIndicatorColour = colour;
        return SetBlockIndicatorColour(a->Windows().blockIndicator, colour);
    });
}

}  // namespace

HRESULT BlockIndicatorWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_BlockIndicator* wait = nullptr;
    HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    SAdvHandlerContext context{};
    hr = GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // An empty slot counts as not busy, so without a panel the first call goes straight to the
    // step.
    if (IsBlockIndicatorBusy(context.adventure->Windows().blockIndicator)) return S_OK;
    hr = StepScenario(task, nullptr, wait->skip);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : step : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace AdvPart

void SetBlockIndicatorScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    // The two blink commands share one handler, as do the two set-number commands; the two show
    // commands differ in the panel variant they pass.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_BLOCK_INDICATOR_SHOW, ScriptCommand<BlockIndicatorShowProc>},
        {SCMD_BLOCK_INDICATOR_BLINK, ScriptCommand<BlockIndicatorBlinkProc>},
        {SCMD_BLOCK_INDICATOR_SET_NUMBER, ScriptCommand<BlockIndicatorSetNumberProc>},
        {SCMD_BLOCK_INDICATOR_COUNT_TO, ScriptCommand<BlockIndicatorCountToProc>},
        {SCMD_BLOCK_INDICATOR_SET_COLOUR, ScriptCommand<BlockIndicatorSetColourProc>},
        {SCMD_BLOCK_INDICATOR_SHOW_WIDE, ScriptCommand<BlockIndicatorShowWideProc>},
        {SCMD_BLOCK_INDICATOR_BLINK2, ScriptCommand<BlockIndicatorBlinkProc>},
        {SCMD_BLOCK_INDICATOR_SET_NUMBER2, ScriptCommand<BlockIndicatorSetNumberProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
