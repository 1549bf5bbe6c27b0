// The quit confirmation: the task controller's quit-query hook. With the quit confirmation off
// in the settings it answers quit at once; otherwise a task above everything asks the player
// "ゲームを終了します。よろしいですか？" and, on yes, sets the result to 1 and the application's
// QuittingFlag, then ends. Main thread only.
//
// The in-game query dialog and the fades are not built yet: the task asks with a message box
// (whose answer tests give through the message-box hook) in its first frame and ends at once.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD END_CONFIRMATION_MOVE_PRIORITY = 1;
constexpr DWORD END_CONFIRMATION_DRAW_PRIORITY = 0xFFFFFFFE;

// The application's quitting flag: set when the player confirms quitting, so that frames go on
// while the window is inactive and the quit ends even with the stop-when-inactive setting on.
extern BYTE QuittingFlag;

class CTWork_EndConfirmation : public ITaskWork {
public:
    DWORD* m_pResult = nullptr;
};

// Confirmation off: *result = 1, S_OK, nothing made. Otherwise the task is made in the slot and
// added as a top-level task of the current scene; a failure is logged, the task destroyed and
// E_FAIL answered.
HRESULT StartQuitConfirmation(CTaskInfo** slot, DWORD* result);
