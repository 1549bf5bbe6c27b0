#include "Game/StaffRole/StaffRoll.h"

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"

namespace {

constexpr ULONGLONG kEndActions = INPUT_LEFT_CLICK | INPUT_DECIDE;

class CTWork_StaffRoll : public ITaskWork {
public:
    DWORD kind = 0;
    DWORD elapsed = 0;
};

STaskResult StaffRollMove(CTaskInfo* task) {
    CTWork_StaffRoll* work = nullptr;
    if (FAILED(GetTaskWorkAs(task, &work)) || !work) {
        Log(SRC_LOC, LOG_ERROR, u"error : staff roll : no work");
        return TASK_ERROR;
    }
    const STaskFrameInput& input = GetFrameInput();
    work->elapsed += input.gameDelta;
    if (work->elapsed < STAFF_ROLL_HOLD_MS && !input.IsPressed(kEndActions)) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"staff roll : end : kind=%u", work->kind);
    EndTaskKeepSlot(task);
    return TASK_DONE;
}

}  // namespace

HRESULT StartStaffRoll(DWORD kind) {
    if (GetPendingSceneRoot()) return E_TASK_PENDING_ROOT;
    const SChildTaskDesc desc{.what = u"staff roll", .move = StaffRollMove, .join = ETaskJoin::NextScene};
    SChildTask<CTWork_StaffRoll> made;
    const HRESULT hr = CreateChildTask<CTWork_StaffRoll>(SRC_LOC, nullptr, desc, &made,
                                                         [kind](CTaskInfo*, CTWork_StaffRoll* work) {
                                                             work->kind = kind;
                                                             return S_OK;
                                                         });
    if (FAILED(hr)) return hr;
    RequestZeroFrameDelta();
    Log(SRC_LOC, LOG_REPORT, u"staff roll : start : kind=%u", kind);
    return S_OK;
}
