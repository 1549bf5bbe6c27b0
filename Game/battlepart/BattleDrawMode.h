// The battle mode display: a short full-screen banner that announces a turn of the game (the
// start of a battle, its end, the adventure's part signs). It plays once for about three seconds
// and ends itself, clearing its owner slot; the caller waits until the slot is empty again.
// For now it only keeps that time and its mode: its pictures come with the battle.
// Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD BATTLE_DRAW_MODE_COUNT = 6;
constexpr DWORD BATTLE_DRAW_MODE_MS = 3000;

class CWork_BattleDrawMode : public ITaskWork {
public:
    DWORD m_Mode = 0;
    DWORD m_Elapsed = 0;
};

// The display of the mode in the owner slot under the parent. No parent or a mode of 6 or more:
// E_INVALIDARG ("Invalid Argument."); a task already in the slot: nothing, S_OK; a task that
// can't be made: E_FAIL ("NewTask Don't Created."). All logged.
HRESULT StartBattleDrawMode(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority, DWORD mode);
