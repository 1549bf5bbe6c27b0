/*
 * Starts a task that stands in for a status screen: created in the caller's slot, given its
 * functions, then hung under the frame.
 */
#include "tests/support/StatusScreenKit.h"

#include "Common/TaskSystem/TaskUtility.h"

namespace TestSupport {

HRESULT StartBareStatusScreen(const StatusWindow::SStatusScreenStart& s, TaskFunc move) {
    CTaskInfo* task = CreateTask(SRC_LOC, s.slot, u"test screen");
    if (!task) return E_OUTOFMEMORY;
    task->SetMoveFunc(move, nullptr);
    task->SetReleaseFunc(NoWorkReleaseFunc);
    return AddTaskToParent(s.frame, task, 0) ? S_OK : E_FAIL;
}

}  // namespace TestSupport
