#include "Game/battlepart/BattleTask.h"

#include "Game/datachar/CharData.h"

namespace {

CBattleParam* g_RunningBattle = nullptr;

STaskResult InrBattleMove(CTaskInfo* task) {
    CWork_Battle* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (++work->m_Frames < BATTLE_LEAST_FRAMES) return TASK_DONE;
    work->m_pParam->SetEnd(BATTLE_END_VICTORY);
    work->m_pParam->SetResult(BATTLE_RESULT_VICTORY);
    const CCharData* enemy = work->m_pParam->GetMember(1, 0);
    Log(SRC_LOC, LOG_REPORT, u"battle : victory over \"%s\"", enemy ? enemy->GetNameText() : u"");
    EndTask(task);
    return TASK_DONE;
}

STaskResult InrRankingMove(CTaskInfo* task) {
    CWork_BattleDrawRunking* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (++work->m_Frames < BATTLE_LEAST_FRAMES) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"battle : ranking closed");
    EndTask(task);
    return TASK_DONE;
}

// The task under the parent with the parameters in its work.
template <class TWork>
HRESULT InrStart(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param, const WCHAR* what, DWORD drawPriority,
                 TaskFunc move) {
    if (!parent || !param)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : %s without parent or parameters", what);
    const SChildTaskDesc desc{
        .what = what, .parent = parent, .movePriority = BATTLE_MOVE_PRIORITY, .drawPriority = drawPriority, .move = move};
    return CreateChildTask<TWork>(SRC_LOC, slot, desc, nullptr, [param](CTaskInfo*, TWork* work) {
        work->m_pParam = param;
        return S_OK;
    });
}

}  // namespace

CWork_Battle::~CWork_Battle() {
    if (g_RunningBattle == m_pParam) g_RunningBattle = nullptr;
}

HRESULT StartBattle(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param) {
    const HRESULT hr = InrStart<CWork_Battle>(slot, parent, param, u"battle", BATTLE_DRAW_PRIORITY, InrBattleMove);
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
    const HRESULT hr =
        InrStart<CWork_BattleDrawRunking>(slot, parent, param, u"battle ranking", drawPriority, InrRankingMove);
    if (SUCCEEDED(hr)) Log(SRC_LOC, LOG_REPORT, u"battle : ranking opened");
    return hr;
}
