/*
 * Runs the two question commands as a chain of frame handlers. ScriptInquiryProc reads the
 * parameters into a CQavWork_Inquiry, hands it to the scenario work and readies the message
 * window. InquiryStartProc then creates the scene, InquiryPollProc waits for its task to end, and
 * InquiryFinishProc delivers the answer and moves the script on. The CQavWork_Inquiry record is
 * what the stages share, so it has to last until the finish.
 */
#include "Game/AdvPart/InquiryCommands.h"

#include <new>

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/AdvPart/Inquiry.h"
#include "Lib/dx/InputActions.h"

namespace AdvPart {

namespace {

constexpr DWORD kBarWaiting = 0x1FF;
constexpr DWORD kBarAfter = 3;

// Every handler starts here because nothing but the record is carried from frame to frame. It
// relies on the scenario's current work being the one ScriptInquiryProc set.
HRESULT InrContext(CTaskInfo* task, CTWork_Scenario* work, SAdvHandlerContext* context, CQavWork_Inquiry** wait) {
    const HRESULT hr = GetAdventureWork(task, context);
    if (FAILED(hr)) return hr;
    return GetScriptCommandWork(work->GetWork(), wait);
}

void InrWaitIconOff(CTWork_Adventure* adventure) {
    adventure->SetWaitIconPushOverride(false);
    adventure->SetWaitIconMode(0);
    adventure->UpdateWaitIcon(g_ScenarioAutoMode != 0, g_ScenarioSkipMode != 0, g_InputPlus.IsDown(INPUT_FAST_FORWARD));
}

// Both commands; `Numbered` for 253, whose parameters begin with the question number and end with
// the correct answer.
template <bool Numbered>
HRESULT ScriptInquiryProc(CScriptCall& call, SAdvHandlerContext& context) {
    StopAutoSkipBySettings();
    CTWork_Scenario* work = call.Work();
    auto* wait = new (std::nothrow) CQavWork_Inquiry;
    if (!wait) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the question");
    work->SetWork(wait);
    // Plain layout: variable 0, values 1 and 2. Numbered layout: question 0, variable 1, values 2
    // and 3, correct answer 4. The count is kept for the step in InquiryFinishProc.
    const DWORD count = Numbered ? 5 : 3;
    CParamCtrl3& params = call.Params();
    const DWORD first = Numbered ? 1 : 0;
    wait->m_ParamCount = count;
    wait->m_pResult = params.GetVarRef(first);
    // Not fatal: the question is still asked, and InquiryFinishProc tests the pointer before
    // storing. The logged position counts from one, so it is 2 for the numbered form.
    if (!wait->m_pResult)
        Log(SRC_LOC, LOG_ERROR, u"script : question : parameter %u names no variable; the answer is not kept", first + 1);
    wait->m_Values[0] = params.GetInt(first + 1);
    wait->m_Values[1] = params.GetInt(first + 2);
    // The plain form leaves both at -1, so its answers are not recorded.
    if (Numbered) {
        wait->m_Question = params.GetInt(0);
        wait->m_Correct = params.GetInt(4);
    }
    CTWork_Adventure* adventure = context.adventure;
    adventure->SetBarButtons(kBarWaiting);
    ResetTextInfoPack(-1);
    if (CTaskInfo* window = adventure->Windows().message) {
        AdvWindow::ClearText(window);
        HRESULT hr = AdvWindow::SetNewPagePending(window);
        if (SUCCEEDED(hr) && IsTaskAlive(window)) hr = AdvWindow::RestoreTextFromInfoPack(window);
        if (SUCCEEDED(hr)) hr = AdvWindow::ShowWindow(window, true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question window : hr=0x%08x", hr);
    }
    // The command ends without stepping past its parameters; that waits for InquiryFinishProc.
    work->SetFrameHandler(InquiryStartProc, nullptr);
    call.Then(EScriptNext::Jumped);
    return S_OK;
}

}  // namespace

HRESULT InquiryStartProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_Inquiry* wait = nullptr;
    HRESULT hr = InrContext(task, work, &context, &wait);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    // The scene writes through a pointer into the record, so the record must outlive the task. The
    // script's variable stays untouched until InquiryFinishProc.
    hr = CreateInquiryTask(&adventure->Windows().inquiry, adventure->Task(), INQUIRY_MOVE_PRIORITY,
                           INQUIRY_DRAW_PRIORITY, &wait->m_Answer, wait->m_Values[0], wait->m_Values[1],
                           wait->m_Question, wait->m_Correct, adventure->Windows().systemTray, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question %d : hr=0x%08x", wait->m_Question, hr);
    Log(SRC_LOC, LOG_REPORT, u"script : question %d asked", wait->m_Question);
    InrWaitIconOff(adventure);
    work->SetFrameHandler(InquiryPollProc, nullptr);
    return S_OK;
}

HRESULT InquiryPollProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_Inquiry* wait = nullptr;
    HRESULT hr = InrContext(task, work, &context, &wait);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    // The task's death is the signal that the question is over. The slot is cleared so that no
    // dead task stays in it.
    if (!IsTaskAlive(adventure->Windows().inquiry)) {
        adventure->Windows().inquiry = nullptr;
        work->SetFrameHandler(InquiryFinishProc, nullptr);
        return S_OK;
    }
    // Busy covers every phase but the wait for the player, so system input is handled only while
    // the buttons are waiting, not during loading or the slides.
    if (IsInquiryBusy(adventure->Windows().inquiry)) return S_OK;
    if (HandleSystemInput(&hr, &context, false, InquiryPollProc, 0)) {
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : question system command : hr=0x%08x", hr);
        return hr;
    }
    return S_OK;
}

HRESULT InquiryFinishProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    SAdvHandlerContext context{};
    CQavWork_Inquiry* wait = nullptr;
    HRESULT hr = InrContext(task, work, &context, &wait);
    if (FAILED(hr)) return hr;
    CTWork_Adventure* adventure = context.adventure;
    CTaskInfo* window = adventure->Windows().message;
    // While the window animates, the handler stays installed and is run again, so the code below
    // happens once. When skipping, the animation is finished at once instead.
    if (AdvWindow::IsWindowAnimating(window)) {
        if (!IsScenarioSkipping()) return S_OK;
        AdvWindow::FinishWindowAnimation(window);
    }
    adventure->SetBarButtons(kBarAfter);
    // The slot is a DWORD but the values are INT: an answer of -1 is stored as 0xFFFFFFFF, and the
    // cast in the log turns it back into -1.
    if (wait->m_pResult) *wait->m_pResult = wait->m_Answer;
    Log(SRC_LOC, LOG_REPORT, u"script : question %d answered %d", wait->m_Question, static_cast<INT>(wait->m_Answer));
    adventure->SetWaitIconPushOverride(false);
    return StepScenario(task, nullptr, wait->m_ParamCount);
}

}  // namespace AdvPart

void SetInquiryScriptCommands(ScriptCommandHandler* table, DWORD count) {
    using namespace AdvPart;
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_INQUIRY, ScriptCommand<ScriptInquiryProc<false>, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_INQUIRY_NUMBERED, ScriptCommand<ScriptInquiryProc<true>, SCRIPT_NO_INTERRUPT_CHECK>}};
    SetScriptCommandSlots(table, count, kSlots);
}
