// The task functions the in-game menu's tasks share: each reaches its work by a checked cast and
// runs one method of it; a failed cast or a failing move or draw is the program's fatal error.
#pragma once

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/app/ExitError.h"

namespace GameMenu {

template <class T>
T* MenuWorkOf(CTaskInfo* task) {
    T* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return nullptr;
    return work;
}

inline STaskResult MenuTaskResult(HRESULT hr) {
    if (SUCCEEDED(hr)) return TASK_DONE;
    ReportExitErrorHr(SRC_LOC, hr);
    return TASK_ERROR;
}

// Move with the frame's game time.
template <class T>
STaskResult MenuMoveFunc(CTaskInfo* task) {
    T* work = MenuWorkOf<T>(task);
    return MenuTaskResult(work ? work->Move(GetFrameInput().gameDelta) : E_TASK_BAD_CAST);
}

// Draw between the scene's begin and end, with the default states and the whole viewport.
template <class T>
STaskResult MenuDrawFunc(CTaskInfo* task) {
    T* work = MenuWorkOf<T>(task);
    return MenuTaskResult(work ? g_Graphics.DrawScene([work] { return work->Draw(); }) : E_TASK_BAD_CAST);
}

// Message 16 (a child's notice, the record R) to OnMessage; other messages answer 0.
template <class T, class R>
int MenuMessageFunc(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    if (msg != TASKMSG_RESULT || !arg) return 0;
    T* work = MenuWorkOf<T>(task);
    return work ? work->OnMessage(reinterpret_cast<const R*>(arg)) : -1;
}

}  // namespace GameMenu
