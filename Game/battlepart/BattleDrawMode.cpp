#include "Game/battlepart/BattleDrawMode.h"

#include "Game/battlepart/battlecommon/BattleCommon.h"

namespace {

STaskResult InrMoveProc(CTaskInfo* task) {
    CWork_BattleDrawMode* work = nullptr;
    if (FAILED(GetTaskWorkAs(task, &work))) return TASK_ERROR;
    work->m_Elapsed += GetBattleStepMs();
    if (work->m_Elapsed >= BATTLE_DRAW_MODE_MS) EndTask(task);
    return TASK_DONE;
}

}  // namespace

HRESULT StartBattleDrawMode(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority, DWORD mode) {
    if (!parent || !slot || mode >= BATTLE_DRAW_MODE_COUNT)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"Invalid Argument. : mode=%u", mode);
    if (*slot) return S_OK;
    const SChildTaskDesc desc{.what = u"battle mode display",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = InrMoveProc};
    SChildTask<CWork_BattleDrawMode> child;
    const HRESULT hr = CreateChildTask(SRC_LOC, slot, desc, &child, [mode](CTaskInfo*, CWork_BattleDrawMode* work) {
        work->m_Mode = mode;
        return S_OK;
    });
    if (FAILED(hr)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"NewTask Don't Created.");
    Log(SRC_LOC, LOG_REPORT, u"battle mode display : mode %u", mode);
    return S_OK;
}
