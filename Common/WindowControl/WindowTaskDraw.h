// The draw function of a window task: the work's Draw between BeginScene and EndScene, on the
// default states and the whole viewport. A failed BeginScene skips the frame's drawing; a task
// without its work, or a failed draw, is a fatal error of the task. Main thread only.
#pragma once

#include <functional>

#include "Common/TaskSystem/TaskUtility.h"

// Runs the drawing between the scene calls; a cast result other than S_OK is reported at once.
STaskResult RunWindowTaskDraw(HRESULT castResult, const std::function<HRESULT()>& draw);

template <class T>
STaskResult DrawWindowTaskWork(CTaskInfo* task) {
    T* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    return RunWindowTaskDraw(hr == S_FALSE ? E_TASK_NO_WORK : hr, [work] { return work->Draw(); });
}
