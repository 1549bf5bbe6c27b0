// The battle and the battle ranking display as tasks of whoever starts them (the adventure). So far
// the battle is the least one: it takes its parameters, lasts a few frames and ends with the
// player's victory, which it leaves in the parameters; the ranking display ends after a few frames
// and changes nothing. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Game/battlepart/BattleParam.h"

constexpr DWORD BATTLE_MOVE_PRIORITY = 5000;
constexpr DWORD BATTLE_DRAW_PRIORITY = 5010;
constexpr DWORD BATTLE_LEAST_FRAMES = 3;

class CWork_Battle : public ITaskWork {
public:
    ~CWork_Battle() override;  // no battle runs any more

    CBattleParam* m_pParam = nullptr;  // the starter's, kept until the battle ends
    DWORD m_Frames = 0;
};

class CWork_BattleDrawRunking : public ITaskWork {
public:
    CBattleParam* m_pParam = nullptr;
    DWORD m_Frames = 0;
};

// The battle task in the slot under the parent; the parameters are the running battle's until it
// ends. E_INVALIDARG (logged) without a parent or parameters.
HRESULT StartBattle(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param);
// The running battle's parameters, null when none runs.
CBattleParam* GetRunningBattleParam();
// The battle task is alive (task flag bit 0).
bool IsBattleRunning(const CTaskInfo* task);
// The ranking display in the slot under the parent at the draw priority; E_INVALIDARG (logged)
// without a parent or parameters.
HRESULT OpenBattleRanking(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param, DWORD drawPriority);
