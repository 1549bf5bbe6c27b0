#include "Game/GameMenu/NewSkillNotify.h"

#include "Game/datachar/CharData.h"

namespace GameMenu {

class CTWork_NewSkillNotify : public ITaskWork {
public:
    CTaskInfo* m_Task = nullptr;
    BYTE* m_Decision = nullptr;
    BYTE m_DecisionWork = 0;
    CNewSkillList m_List;
};

namespace {

STaskResult InrMoveProc(CTaskInfo* task) {
    CTWork_NewSkillNotify* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    for (const SNewSkillEntry& entry : work->m_List)
        Log(SRC_LOC, LOG_REPORT, u"skill notice : \"%s\" of \"%s\"", entry.skill.current.name,
            entry.member ? entry.member->GetDisplayName2() : u"");
    EndTaskKeepSlot(task);
    if (work->m_Decision) *work->m_Decision = work->m_DecisionWork;
    return TASK_DONE;
}

}  // namespace

}  // namespace GameMenu

HRESULT StartNewSkillNotify(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                            BYTE* decision, StatusWindow::CStatusWindowResource* images,
                            const GameMenu::CNewSkillList* list) {
    if (!images || !list)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill notice without images or list");
    using GameMenu::CTWork_NewSkillNotify;
    const SChildTaskDesc desc{.what = u"skill notice",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = GameMenu::InrMoveProc};
    const HRESULT hr = CreateChildTask<CTWork_NewSkillNotify>(
        SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, CTWork_NewSkillNotify* work) {
            work->m_Task = task;
            work->m_Decision = decision;
            work->m_DecisionWork = decision ? *decision : 0;
            work->m_List = *list;
            return S_OK;
        });
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}
