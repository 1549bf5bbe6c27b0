#include "Game/GameMenu/GameMenu.h"

#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"

namespace {

STaskResult InrEntryMove(CTaskInfo* task) {
    auto* work = StartInterruptScreenWork<GameMenu::CTWrok_GameMenuInter>(task);
    if (!work) return TASK_ERROR;
    Log(SRC_LOC, LOG_WARNING, u"game menu : not built yet, closed (flags 0x%08x)", work->m_Flags);
    work->m_pResult->code = GAME_MENU_CLOSED;
    EndTaskKeepSlot(task);
    return TASK_DONE;
}

}  // namespace

HRESULT StartGameMenu(CTaskInfo** slot, CTaskInfo* caller, const SGameMenuRequest* request) {
    if (!request || !request->result) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"game menu : no request");
    if (GetPendingSceneRoot()) return E_TASK_PENDING_ROOT;
    const SChildTaskDesc desc{.what = u"game menu", .move = InrEntryMove, .join = ETaskJoin::NextScene};
    const DWORD both = GAME_MENU_CAPTURE | GAME_MENU_CAN_SAVE;
    const bool capture = (request->flags & both) == both;
    HRESULT hr = CreateChildTask<GameMenu::CTWrok_GameMenuInter>(
        SRC_LOC, slot, desc, nullptr,
        [caller, request, capture](CTaskInfo* task, GameMenu::CTWrok_GameMenuInter* work) {
            work->m_pTask = task;
            work->m_pCaller = caller;
            work->m_Phase = GameMenu::GAME_MENU_INTER_PHASE_START;
            work->m_pResult = request->result;
            // The capture is taken once per opening, here.
            work->m_Flags = capture ? request->flags & ~GAME_MENU_CAPTURE : request->flags;
            work->m_pEnemy = request->enemy;
            return work->m_Copy.Open();
        });
    if (FAILED(hr)) return hr;
    request->result->code = GAME_MENU_CLOSED;
    request->result->value = 0;
    RequestZeroFrameDelta();
    if (capture) {
        hr = CaptureScreenForSave();
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"game menu : capture : hr=0x%08x", hr);
    }
    PlaySystemSe(SYSTEM_SE_DECIDE);
    Log(SRC_LOC, LOG_REPORT, u"game menu : opened (flags 0x%08x)", request->flags);
    return S_OK;
}
