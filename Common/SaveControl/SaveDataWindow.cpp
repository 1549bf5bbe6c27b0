/*
 * Opens the save screen as a child task for the next scene and shows the two quick-save and
 * quick-load dialogs. OpenSaveDataWindow stores the caller's parameter pointer in the new task's
 * work, and the task's first move writes its answer through that pointer, after OpenSaveDataWindow
 * has set the task up.
 */
#include "Common/SaveControl/SaveDataWindow.h"

#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"

namespace {

constexpr DWORD kQuickSaveDoneSe = 7;
constexpr DWORD kQuickLoadQueryFlags = 0x10000121;  // two buttons, "キャンセル" the default, cancel allowed

STaskResult InrFirstMove(CTaskInfo* task) {
    auto* work = StartInterruptScreenWork<CTWork_SaveDataWindowInter>(task);
    if (!work) return TASK_ERROR;
    Log(SRC_LOC, LOG_WARNING, u"save screen : not built yet, closed without a choice (mode %u)", work->m_pParam->mode);
    work->m_pParam->slot = -1;
    EndTaskKeepSlot(task);
    return TASK_DONE;
}

}  // namespace

HRESULT OpenSaveDataWindow(SSaveWindowParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"save screen : no parameter");
    // Refused before anything is created, so the scene already waiting keeps its place.
    if (GetPendingSceneRoot()) return E_TASK_PENDING_ROOT;
    const SChildTaskDesc desc{.what = u"save screen", .move = InrFirstMove, .join = ETaskJoin::NextScene};
    HRESULT hr = CreateChildTask<CTWork_SaveDataWindowInter>(SRC_LOC, nullptr, desc, nullptr,
                                                              [param](CTaskInfo*, CTWork_SaveDataWindowInter* work) {
                                                                  work->m_pParam = param;
                                                                  return work->m_Copy.Open();
                                                              });
    if (FAILED(hr)) return hr;
    RequestZeroFrameDelta();
    // The task exists by now, so a failed capture is answered although the screen still opens.
    // SAVE_WINDOW_NO_SAVE skips the capture, since no save will need a thumbnail.
    if ((param->flags & SAVE_WINDOW_CAPTURE) && !(param->flags & SAVE_WINDOW_NO_SAVE)) hr = CaptureScreenForSave();
    return hr;
}

HRESULT ShowQuickLoadQuery(INT* answer, BYTE* callerData) {
    return CreateQueryDialogInter(0, answer, callerData, u"クイックロードします。よろしいですか？", u"はい",
                                  u"キャンセル", nullptr, nullptr, kQuickLoadQueryFlags, SAVE_CONFIRM_QUICK_LOAD);
}

HRESULT ShowQuickSaveDone(BYTE*) {
    PlaySystemSe(kQuickSaveDoneSe);
    return CreateMessageDialogInter(nullptr, nullptr, u"クイックセーブ完了", SAVE_CONFIRM_QUICK_SAVE);
}
