// The battle ranking display: the ten best results of one ranking category, opened by the
// adventure from its scenario. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"
#include "Game/battlepart/BattleParam.h"

class CWork_BattleDrawRunking : public ITaskWork {
public:
    CBattleParam* m_pParam = nullptr;
    DWORD m_Frames = 0;
};

// The ranking display in the slot under the parent at the draw priority; E_INVALIDARG (logged)
// without a parent or parameters.
HRESULT OpenBattleRanking(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param, DWORD drawPriority);
