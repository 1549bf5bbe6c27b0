// Configuration mode: the settings sheet opened from inside the running game as a new scene, over
// a still picture of the game's last frame; the game's tasks are parked until the sheet closes.
// Main thread only. The sheet is the one modeless settings sheet (OpenSettingLPDialog,
// SettingDialog.h); once it has closed, one frame notices, one switches and one ends the mode.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/WindowControl/InterruptBg.h"

class CTWork_ConfigInter : public ITaskWork {
public:
    CTaskInfo* m_pTask = nullptr;
    CInterruptScreenCopy m_Copy;
};

// 0x80040200 while another scene waits to open; E_FAIL (logged) when the task can't be made; the
// texture error when the picture can't be prepared. Nothing is written through the caller's byte.
HRESULT OpenConfigMode(BYTE* callerByte);
