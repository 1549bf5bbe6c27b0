/*
 * Shows a part sign for a script command and holds the script until the sign is over. The command
 * creates a sign task, which starts a battle draw mode display as its child and ends itself when
 * that display is gone. Meanwhile the scenario's frame handler polls the sign task and steps the
 * script once it has ended. Each level keeps a task slot for the one below and kills that task in
 * its destructor.
 */
#include "Game/AdvPart/DebugPartSign.h"

#include <new>

#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/battlepart/BattleDrawMode.h"
#include "Lib/app/ExitError.h"

namespace AdvPart {

namespace {

// Indexed by sign kind: kind 0 starts draw mode 4, kind 1 mode 3 and kind 2 mode 2.
constexpr DWORD kModeOfKind[PART_SIGN_KINDS] = {4, 3, 2};

// The sign task's move procedure. A failure is reported as an exit error and not just logged.
STaskResult InrMoveProc(CTaskInfo* task) {
    CTWork_DebugPartSign* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (SUCCEEDED(hr)) hr = work->RunPhase();
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

}  // namespace

CQavWork_DebugPartSign::~CQavWork_DebugPartSign() {
    KillTask(sign);
}

CTWork_DebugPartSign::~CTWork_DebugPartSign() {
    KillTask(m_pDisplay);
}

HRESULT CTWork_DebugPartSign::Setup(CTaskInfo* task, DWORD, DWORD drawPriority, DWORD kind) {
    // Checked before anything is changed. RunPhase later uses the kind as an array index without
    // another test, so this line keeps that access in range.
    if (kind >= PART_SIGN_KINDS) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : part sign kind %u", kind);
    KillTask(m_pDisplay);
    HideTask(task);
    m_pTask = task;
    m_Kind = kind;
    m_DrawPriority = drawPriority;
    m_Phase = PART_SIGN_PHASE_START;
    return S_OK;
}

HRESULT CTWork_DebugPartSign::RunPhase() {
    if (m_Phase == PART_SIGN_PHASE_START) {
        const HRESULT hr = StartBattleDrawMode(m_pTask, &m_pDisplay, 0, m_DrawPriority, kModeOfKind[m_Kind]);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : part sign display : hr=0x%08x", hr);
        // Reached only when the display has started; after a failure the phase remains at the
        // start.
        m_Phase = PART_SIGN_PHASE_SHOWN;
    } else if (m_Phase == PART_SIGN_PHASE_SHOWN && !m_pDisplay) {
        // The end of the display is recognised by m_pDisplay having become null. The phase is
        // reset before the task is ended, so a further call would do nothing.
        m_Phase = PART_SIGN_PHASE_NONE;
        EndTask(m_pTask);
    }
    return S_OK;
}

HRESULT CreateDebugPartSignTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                                DWORD kind) {
    const SChildTaskDesc desc{
        .what = u"part sign", .parent = parent, .movePriority = movePriority, .move = InrMoveProc};
    // Tells apart where creation failed. If the callback never ran, the caller gets E_OUTOFMEMORY
    // whatever the result was; if it ran, for example with a kind that Setup refuses, the actual
    // error is returned.
    bool prepared = false;
    SChildTask<CTWork_DebugPartSign> child;
    const HRESULT hr = CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTWork_DebugPartSign* work) {
        prepared = true;
        return work->Setup(task, movePriority, drawPriority, kind);
    });
    if (FAILED(hr) && !prepared) return E_OUTOFMEMORY;
    return hr;
}

namespace {

HRESULT DebugPartSignProc(CScriptCall& call, SAdvHandlerContext& context, DWORD kind) {
    CTWork_Scenario* work = call.Work();
    auto* wait = new (std::nothrow) CQavWork_DebugPartSign;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : part sign wait");
    work->SetWork(wait);
    // The task pointer is written straight into the wait object, which is what the wait handler
    // polls. The sign's parent is the adventure task.
    const HRESULT hr =
        CreateDebugPartSignTask(&wait->sign, context.adventure->Task(), 0, PART_SIGN_DRAW_PRIORITY, kind);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : part sign : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"script : part sign %u", kind);
    work->SetFrameHandler(DebugPartSignWaitProc, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

}  // namespace

HRESULT DebugPartSignWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_DebugPartSign* wait = nullptr;
    HRESULT hr = GetScriptCommandWork(work->GetWork(), &wait);
    if (FAILED(hr)) return hr;
    // Returning S_OK without stepping keeps the script at this command for another frame.
    if (IsTaskAlive(wait->sign)) return S_OK;
    Log(SRC_LOC, LOG_REPORT, u"script : part sign over");
    hr = StepScenario(task, nullptr, wait->paramCount);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : step : hr=0x%08x", hr);
    return S_OK;
}

}  // namespace AdvPart

void SetDebugPartSignScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    static constexpr SScriptCommandSlot kSlots[] = {{SCMD_DEBUG_PART_SIGN, ScriptCommand<DebugPartSignProc>}};
    SetScriptCommandSlots(table, count, kSlots);
}
