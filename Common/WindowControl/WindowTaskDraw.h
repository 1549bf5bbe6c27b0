// The move and draw functions of a window task. The move function runs the work's Move with the
// frame's game time (its phases, blinking and the like). The draw function runs the work's Draw
// between BeginScene and EndScene, on the default states and the whole viewport; a failed
// BeginScene skips the frame's drawing. A task without its work, or a failed Move or Draw, is a
// fatal error of the task. Main thread only.
#pragma once

#include <functional>

#include "Common/TaskSystem/TaskUtility.h"

// Runs the drawing between the scene calls; a cast result other than S_OK is reported at once.
STaskResult RunWindowTaskDraw(HRESULT castResult, const std::function<HRESULT()>& draw);

// Runs one frame of the work with the frame's game time; a cast result other than S_OK is reported
// at once.
STaskResult RunWindowTaskFrame(HRESULT castResult, const std::function<HRESULT(DWORD elapsed)>& move);

template <class T>
STaskResult RunWindowTaskMove(CTaskInfo* task) {
    T* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    return RunWindowTaskFrame(hr == S_FALSE ? E_TASK_NO_WORK : hr,
                              [work](DWORD elapsed) { return work->Move(elapsed); });
}

template <class T>
STaskResult DrawWindowTaskWork(CTaskInfo* task) {
    T* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    return RunWindowTaskDraw(hr == S_FALSE ? E_TASK_NO_WORK : hr, [work] { return work->Draw(); });
}
