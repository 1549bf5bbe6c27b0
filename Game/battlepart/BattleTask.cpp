#include "Game/battlepart/BattleTask.h"

#include "Game/datachar/CharData.h"

namespace {

CBattleParam* g_RunningBattle = nullptr;

STaskResult InrBattleMove(CTaskInfo* task) {
    auto* work = AttachTaskWorkOf<CWork_Battle>(task);
    if (!work) return TASK_ERROR;
    if (++work->m_Frames < BATTLE_LEAST_FRAMES) return TASK_DONE;
    work->m_pParam->SetEnd(BATTLE_END_VICTORY);
    work->m_pParam->SetResult(BATTLE_RESULT_VICTORY);
    const CCharData* enemy = work->m_pParam->GetMember(1, 0);
    Log(SRC_LOC, LOG_REPORT, u"battle : victory over \"%s\"", enemy ? enemy->GetNameText() : u"");
    EndTask(task);
    return TASK_DONE;
}

STaskResult InrRankingMove(CTaskInfo* task) {
    auto* work = AttachTaskWorkOf<CWork_BattleDrawRunking>(task);
    if (!work) return TASK_ERROR;
    if (++work->m_Frames < BATTLE_LEAST_FRAMES) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"battle : ranking closed");
    EndTask(task);
    return TASK_DONE;
}

}  // namespace

CWork_Battle::~CWork_Battle() {
    if (g_RunningBattle == m_pParam) g_RunningBattle = nullptr;
}

HRESULT StartBattle(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param) {
    if (!parent || !param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : battle without parent or parameters");
    const SChildTaskDesc desc{.what = u"battle",
                              .parent = parent,
                              .movePriority = BATTLE_MOVE_PRIORITY,
                              .drawPriority = BATTLE_DRAW_PRIORITY,
                              .move = InrBattleMove};
    const HRESULT hr = CreateChildTask<CWork_Battle>(SRC_LOC, slot, desc, nullptr,
                                                     [param](CTaskInfo*, CWork_Battle* work) {
                                                         work->m_pParam = param;
                                                         return S_OK;
                                                     });
    if (FAILED(hr)) return hr;
    g_RunningBattle = param;
    const CCharData* enemy = param->GetMember(1, 0);
    Log(SRC_LOC, LOG_REPORT, u"battle : started against \"%s\" on field %d", enemy ? enemy->GetNameText() : u"",
        param->GetField());
    return S_OK;
}

CBattleParam* GetRunningBattleParam() {
    return g_RunningBattle;
}

bool IsBattleRunning(const CTaskInfo* task) {
    return IsTaskAlive(task);
}

HRESULT OpenBattleRanking(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param, DWORD drawPriority) {
    if (!parent || !param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : ranking without parent or parameters");
    const SChildTaskDesc desc{.what = u"battle ranking",
                              .parent = parent,
                              .movePriority = BATTLE_MOVE_PRIORITY,
                              .drawPriority = drawPriority,
                              .move = InrRankingMove};
    const HRESULT hr = CreateChildTask<CWork_BattleDrawRunking>(SRC_LOC, slot, desc, nullptr,
                                                                [param](CTaskInfo*, CWork_BattleDrawRunking* work) {
                                                                    work->m_pParam = param;
                                                                    return S_OK;
                                                                });
    if (SUCCEEDED(hr)) Log(SRC_LOC, LOG_REPORT, u"battle : ranking opened");
    return hr;
}
