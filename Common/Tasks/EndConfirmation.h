// The quit confirmation: the task controller's quit-query hook. With the quit confirmation off
// in the settings it answers quit at once; otherwise a task above everything dims the screen and
// asks "ゲームを終了します。よろしいですか？" with a query dialog ("はい", "キャンセル"). On yes it
// sets the result to 1 and the application's g_QuittingFlag and darkens the screen fully before it
// ends (the controller then quits); otherwise it brightens the screen again and ends. The dialog
// works on an input level of its own, so it answers while every other screen is held. Main thread
// only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD END_CONFIRMATION_MOVE_PRIORITY = 1;
constexpr DWORD END_CONFIRMATION_DRAW_PRIORITY = 0xFFFFFFFE;
constexpr DWORD END_CONFIRMATION_COVER_MS = 200;
constexpr DWORD END_CONFIRMATION_QUIT_MS = 500;

// The application's quitting flag: set when the player confirms quitting, so that frames go on
// while the window is inactive and the quit ends even with the stop-when-inactive setting on.
extern BYTE g_QuittingFlag;

class CTWork_EndConfirmation : public ITaskWork {
public:
    ~CTWork_EndConfirmation() override;

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pDialog = nullptr;
    BYTE m_CallerData = 0;
    INT m_Answer = 0;
    DWORD* m_pResult = nullptr;
    WORD m_Alpha = 0;  // of the black cover
    DWORD m_Elapsed = 0;
    POINT m_Position{};
    DWORD* m_pLevelOwner = nullptr;
};

// Confirmation off: *result = 1, S_OK, nothing made. Otherwise the task is made in the slot and
// added as a top-level task of the current scene; a failure (also a level owner that already
// exists) is logged, the task destroyed and the error answered.
HRESULT StartQuitConfirmation(CTaskInfo** slot, DWORD* result);
