/*
 * Runs the credits as two tasks: a scene root that waits and a child that does the rolling.
 * StartStaffRoll only creates the root with the variant stored in it; the root's first move starts
 * the child, and its later moves poll the child and end the root once it is gone. The child's move
 * and draw functions fetch the work object and forward to it, the move with the frame's game time
 * and the draw inside DrawScene. A failure inside a task turns into an exit error report and
 * TASK_ERROR.
 */
#include "Game/StaffRole/StaffRoll.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/main/Frame.h"
#include "Game/StaffRole/StaffRollWork.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"

namespace {

constexpr unsigned kFrameIntervalMs = 16;

// The scene root of the staff roll: it owns the staff roll task's slot.
class CTWork_StaffRoleInter : public ITaskWork {
public:
    // The override lasts as long as this work object; the destructor sets it back to 0.
    CTWork_StaffRoleInter() { SetFrameIntervalOverride(kFrameIntervalMs); }
    ~CTWork_StaffRoleInter() override {
        SetFrameIntervalOverride(0);
        EndTask(m_pRollTask);
    }

    CTaskInfo* m_pRollTask = nullptr;
    DWORD m_Variant = 0;
};

template <class T>
T* InrWork(CTaskInfo* task) {
    T* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work;
}

STaskResult InrFatal(const SSrcLoc* location, HRESULT hr) {
    ReportExitErrorHr(location, hr);
    return TASK_ERROR;
}

STaskResult StaffRollMove(CTaskInfo* task) {
    CTWork_StaffRole* work = InrWork<CTWork_StaffRole>(task);
    if (!work) return InrFatal(SRC_LOC, E_TASK_NO_WORK);
    const HRESULT hr = work->Move(GetFrameInput().gameDelta);
    return FAILED(hr) ? InrFatal(SRC_LOC, hr) : TASK_DONE;
}

STaskResult StaffRollDraw(CTaskInfo* task) {
    CTWork_StaffRole* work = InrWork<CTWork_StaffRole>(task);
    if (!work) return InrFatal(SRC_LOC, E_TASK_NO_WORK);
    const HRESULT hr = g_Graphics.DrawScene([work] { return work->Draw(); });
    return FAILED(hr) ? InrFatal(SRC_LOC, hr) : TASK_DONE;
}

STaskResult StaffRollInterWait(CTaskInfo* task) {
    CTWork_StaffRoleInter* work = InrWork<CTWork_StaffRoleInter>(task);
    if (!work) return InrFatal(SRC_LOC, E_TASK_NO_WORK);
    // The root has no timer of its own: the roll ends its own task after the fade, and this poll
    // notices it.
    if (!IsTaskAlive(work->m_pRollTask)) EndTaskKeepSlot(task);
    return TASK_DONE;
}

STaskResult StaffRollInterStart(CTaskInfo* task) {
    CTWork_StaffRoleInter* work = InrWork<CTWork_StaffRoleInter>(task);
    if (!work) return InrFatal(SRC_LOC, E_TASK_NO_WORK);
    // The variant is first checked here, in the child's set-up, so a bad one surfaces as this
    // fatal report and not in StartStaffRoll.
    const HRESULT hr = StartStaffRollWork(&work->m_pRollTask, task, work->m_Variant);
    if (FAILED(hr)) return InrFatal(SRC_LOC, hr);
    // Swapping the move function makes the start run once; without it the next move would start
    // another roll.
    task->SetMoveFunc(StaffRollInterWait, nullptr);
    return TASK_DONE;
}

}  // namespace

HRESULT StartStaffRollWork(CTaskInfo** slot, CTaskInfo* parent, DWORD variant) {
    SChildTaskDesc desc;
    desc.what = u"staff roll task";
    desc.parent = parent;
    desc.movePriority = 10;
    desc.drawPriority = 100;
    desc.move = StaffRollMove;
    desc.draw = StaffRollDraw;
    SChildTask<CTWork_StaffRole> made;
    return CreateChildTask<CTWork_StaffRole>(
        SRC_LOC, slot, desc, &made,
        [variant](CTaskInfo* task, CTWork_StaffRole* work) { return work->Setup(task, variant); });
}

HRESULT StartStaffRoll(DWORD kind) {
    if (GetPendingSceneRoot()) return LogHr(E_TASK_PENDING_ROOT, SRC_LOC, LOG_ERROR, u"error");
    SChildTaskDesc desc;
    desc.what = u"staff roll";
    desc.move = StaffRollInterStart;
    desc.join = ETaskJoin::NextScene;
    SChildTask<CTWork_StaffRoleInter> made;
    const HRESULT hr = CreateChildTask<CTWork_StaffRoleInter>(
        SRC_LOC, nullptr, desc, &made, [kind](CTaskInfo*, CTWork_StaffRoleInter* work) {
            work->m_Variant = kind;
            return S_OK;
        });
    if (FAILED(hr)) return hr;
    Log(SRC_LOC, LOG_REPORT, u"staff roll : start : kind=%u", kind);
    return S_OK;
}
