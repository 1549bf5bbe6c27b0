// Configuration mode: the settings sheet opened from inside the running game as a new scene, over
// a still picture of the game's last frame; the game's tasks are parked until the sheet closes.
// Main thread only.
//
// The mode does not open the sheet yet (OpenSettingLPDialog, SettingDialog.h): it opens over the
// picture, finds the sheet closed and ends again.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Common/Tasks/InterruptBg.h"

class CTWork_ConfigInter : public ITaskWork {
public:
    CTaskInfo* m_pTask = nullptr;
    CInterruptScreenCopy m_Copy;
};

// 0x80040200 while another scene waits to open; E_FAIL (logged) when the task can't be made; the
// texture error when the picture can't be prepared. Nothing is written through the caller's byte.
HRESULT OpenConfigMode(BYTE* callerByte);
