#include "Common/SettingScreen/ConfigMode.h"

#include "Common/SettingScreen/SettingDialog.h"
#include "Common/SystemOption/UnsavedSettings.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/MainWindowHandle.h"
#include "Lib/app/Log.h"

namespace {

STaskResult InrEnd(CTaskInfo* task) {
    SetConfigModeOff();
    EndTaskKeepSlot(task);
    return TASK_DONE;
}

// Once the sheet has closed, one frame switches to the end and the frame after ends the mode.
STaskResult InrWait(CTaskInfo* task) {
    if (!IsSettingDialogOpen()) task->SetMoveFunc(StepToResumeFunc, InrEnd);
    return TASK_DONE;
}

STaskResult InrOpen(CTaskInfo* task) {
    if (!StartInterruptScreenWork<CTWork_ConfigInter>(task)) return TASK_ERROR;
    SetConfigModeOn();
    // The sheet over the game, on the program's record; OK applies and writes the file itself.
    if (!OpenSettingLPDialog(GetMainWindowHandle(), nullptr, nullptr, false, true))
        Log(SRC_LOC, LOG_ERROR, u"configuration mode : the settings sheet could not be opened");
    task->SetMoveFunc(InrWait, nullptr);
    return TASK_DONE;
}

}  // namespace

HRESULT OpenConfigMode(BYTE*) {
    if (GetPendingSceneRoot()) return E_TASK_PENDING_ROOT;
    const SChildTaskDesc desc{
        .what = u"configuration mode", .move = InrOpen, .draw = TaskDoneFunc, .join = ETaskJoin::NextScene};
    const HRESULT hr = CreateChildTask<CTWork_ConfigInter>(SRC_LOC, nullptr, desc, nullptr,
                                                           [](CTaskInfo* task, CTWork_ConfigInter* work) {
                                                               work->m_pTask = task;
                                                               return work->m_Copy.Open();
                                                           });
    if (SUCCEEDED(hr)) RequestZeroFrameDelta();
    return hr;
}
