// The wait screen: one global task that covers the screen while the program loads. It is made
// and shown at start-up; the parts that follow hide it when their loading is done. While it is
// shown the frame loop paces at 33 ms or slower. Main thread only.
//
// Its black cover and its fade and hold phases are not built yet: the task is shown and hidden
// at once and draws nothing.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD WAIT_SCREEN_MOVE_PRIORITY = 10;
constexpr DWORD WAIT_SCREEN_DRAW_PRIORITY = 0xFE00C350;

// The owner slot of the wait-screen task; null until it is made.
extern CTaskInfo* WaitScreenTask;

class CTaskWork_WaitScreen : public ITaskWork {};

// Makes the task, hidden, as a top-level task of the current scene; E_FAIL when it can't.
HRESULT StartWaitScreen();
// The argument must be 0 (else E_INVALIDARG); E_TASK_NO_WORK without a live task.
HRESULT ShowWaitScreen(DWORD reserved);
// E_TASK_NO_WORK without a live task.
HRESULT HideWaitScreen(bool immediate);
bool IsWaitScreenShown();
