// The wait screen: one global task that covers the screen with black while the program loads.
// It is made and shown at start-up; the parts that follow hide it when their loading is done.
// Once shown it stays at least a frame, 200 ms of rising and 1000 ms of holding, and then a frame
// and 200 ms more after the hide request, so that short loads do not flicker. While it is shown
// the frame loop paces at 33 ms or slower. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD WAIT_SCREEN_MOVE_PRIORITY = 10;
constexpr DWORD WAIT_SCREEN_DRAW_PRIORITY = 0xFE00C350;
constexpr DWORD WAIT_SCREEN_FADE_MS = 200;
constexpr DWORD WAIT_SCREEN_HOLD_MS = 1000;

// The owner slot of the wait-screen task; null until it is made.
extern CTaskInfo* g_WaitScreenTask;

enum EWaitScreenPhase : DWORD {
    WAIT_SCREEN_PHASE_NONE = 0,
    WAIT_SCREEN_PHASE_SHOWN,
    WAIT_SCREEN_PHASE_RISING,
    WAIT_SCREEN_PHASE_HOLDING,  // at least WAIT_SCREEN_HOLD_MS, and until the close is asked for
    WAIT_SCREEN_PHASE_CLOSE_ASKED,
    WAIT_SCREEN_PHASE_CLOSING,
};

class CTaskWork_WaitScreen : public ITaskWork {
public:
    CTaskInfo* m_pTask = nullptr;
    bool m_Shown = false;
    bool m_CloseRequested = false;
    DWORD m_HoldTime = 0;  // ms held, at most WAIT_SCREEN_HOLD_MS
    EWaitScreenPhase m_Phase = WAIT_SCREEN_PHASE_NONE;
    float m_Level = 0.0f;  // the timer of the rise and the close, 0..1
};

// Makes the task, hidden, as a top-level task of the current scene; E_FAIL when it can't.
HRESULT StartWaitScreen();
// Starts the cycle again from the shown phase. The argument must be 0 (else E_INVALIDARG, logged);
// 0x80040203 without a live task.
HRESULT ShowWaitScreen(DWORD reserved);
// Immediate: hidden now. Otherwise the phases hide it once the minimum time has passed.
// 0x80040203 without a live task.
HRESULT HideWaitScreen(bool immediate);
// The task is alive and shown.
bool IsWaitScreenShown();
