#include "Game/battlepart/battleSubTask/BattleDrawRunking.h"

#include "Game/battlepart/BattleTask.h"

namespace {

STaskResult InrRankingMove(CTaskInfo* task) {
    CWork_BattleDrawRunking* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (++work->m_Frames < BATTLE_LEAST_FRAMES) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"battle : ranking closed");
    EndTask(task);
    return TASK_DONE;
}

}  // namespace

HRESULT OpenBattleRanking(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param, DWORD drawPriority) {
    if (!parent || !param)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : battle ranking without parent or parameters");
    const SChildTaskDesc desc{.what = u"battle ranking",
                              .parent = parent,
                              .movePriority = BATTLE_MOVE_PRIORITY,
                              .drawPriority = drawPriority,
                              .move = InrRankingMove};
    const HRESULT hr = CreateChildTask<CWork_BattleDrawRunking>(
        SRC_LOC, slot, desc, nullptr, [param](CTaskInfo*, CWork_BattleDrawRunking* work) {
            work->m_pParam = param;
            return S_OK;
        });
    if (SUCCEEDED(hr)) Log(SRC_LOC, LOG_REPORT, u"battle : ranking opened");
    return hr;
}
