#include "Game/battlepart/BattleTask.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/datachar/CharData.h"

namespace {

// The sub-task table and, after it, the current parameter block: one battle runs at a time.
CTaskInfo* g_BattleSubTasks[BATTLE_SUBTASK_COUNT] = {};
CBattleParam* g_RunningBattle = nullptr;
LONG g_BattleScriptPositions[BATTLE_SCRIPT_POSITION_COUNT] = {0, 0, -1};
// The sub-tasks hidden for the status window.
bool g_HiddenSubTasks[BATTLE_SUBTASK_COUNT] = {};

constexpr SBattleSubTaskPriority BATTLE_SUBTASK_PRIORITIES[BATTLE_SUBTASK_COUNT] = {
    {5000, 5010}, {5014, 5011}, {5002, 5012}, {5013, 5023}, {5004, 5014}, {5005, 5015}, {5006, 5016},
    {5007, 5017}, {5008, 5018}, {5009, 5019}, {5010, 5020}, {5011, 5021}, {5012, 5022}, {5003, 5013},
    {5015, 5025}, {5016, 5026}, {5017, 5027}, {5018, 5028}, {5019, 5029}, {5020, 5030}, {5021, 5031},
    {5022, 5032}, {5023, 5033}, {5024, 5034}, {5025, 5035}, {5026, 5036}, {5027, 5037}, {5028, 5038},
    {5029, 5039}, {5030, 5040}, {5031, 5041}, {5032, 5042}, {5033, 5043}, {5034, 5044}, {0, 0},
    {5036, 5046}, {5036, 5046}, {0, 0},       {5039, 5049}, {5045, 5055}, {0, 0},       {0, 0},
    {5042, 5052}, {5043, 5053}, {5044, 5054},
};

STaskResult InrBattleMove(CTaskInfo* task) {
    CWork_Battle* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK || !g_RunningBattle) return TASK_ERROR;
    if (++work->m_LeastFrames < BATTLE_LEAST_FRAMES) return TASK_DONE;
    g_RunningBattle->SetEnd(BATTLE_END_VICTORY);
    g_RunningBattle->SetResult(BATTLE_RESULT_VICTORY);
    if (g_RunningBattle->GetModeKind() == 1 && FAILED(RestoreTrainingParty())) return TASK_ERROR;
    const CCharData* enemy = g_RunningBattle->GetMember(1, 0);
    Log(SRC_LOC, LOG_REPORT, u"battle : victory over \"%s\"", enemy ? enemy->GetNameText() : u"");
    return EndBattleSubTask(task);
}

// The battle's release: what it holds goes, then the work, and the caller's slot is cleared.
STaskResult InrBattleRelease(CTaskInfo* task) {
    if (auto* work = dynamic_cast<CWork_Battle*>(task->GetWork())) work->Clear();
    return BattleWorkReleaseFunc(task);
}

STaskResult InrRankingMove(CTaskInfo* task) {
    CWork_BattleDrawRunking* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (++work->m_Frames < BATTLE_LEAST_FRAMES) return TASK_DONE;
    Log(SRC_LOC, LOG_REPORT, u"battle : ranking closed");
    EndTask(task);
    return TASK_DONE;
}

}  // namespace

void CWork_Battle::SetScriptLabel(const WCHAR* label, LONG runValue) {
    const std::u16string_view text = label ? std::u16string_view(label) : std::u16string_view();
    const size_t length = text.copy(m_ScriptLabel, BATTLE_SCRIPT_LABEL_CHARS);
    m_ScriptLabel[length] = 0;
    m_ScriptRunValue = runValue;
}

void CWork_Battle::StartWait(DWORD durationMs, float from, float to) {
    m_Tween.StartMs(durationMs, from, to, 0);
}

void CWork_Battle::Clear() {
    g_RunningBattle = nullptr;
    g_BattleSubTasks[BATTLE_SUBTASK_BATTLE] = nullptr;
    g_BattleCtrl.ResetAll();
    ClearBattleTextures();
    std::memset(m_ScriptLabel, 0, sizeof m_ScriptLabel);
    m_pAfterScript = nullptr;
}

SBattleSubTaskPriority GetBattleSubTaskPriority(DWORD slot) {
    return slot < BATTLE_SUBTASK_COUNT ? BATTLE_SUBTASK_PRIORITIES[slot] : SBattleSubTaskPriority{0, 0};
}

HRESULT StartBattle(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param) {
    if (!parent || !param || !slot) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    if (*slot) return S_OK;
    const SChildTaskDesc desc{.what = u"battle",
                              .parent = parent,
                              .movePriority = BATTLE_MOVE_PRIORITY,
                              .drawPriority = BATTLE_DRAW_PRIORITY,
                              .move = InrBattleMove,
                              .draw = TaskDoneFunc};
    SChildTask<CWork_Battle> made;
    const HRESULT hr = CreateChildTask<CWork_Battle>(SRC_LOC, slot, desc, &made, [](CTaskInfo* task, auto*) {
        PrepareBattleSubTask(task);
        task->SetReleaseFunc(InrBattleRelease);
        return S_OK;
    });
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"NewTask Don't Created.");
    g_BattleSubTasks[BATTLE_SUBTASK_BATTLE] = made.task;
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

CTaskInfo* GetBattleSubTask(DWORD slot) {
    return slot < BATTLE_SUBTASK_COUNT ? g_BattleSubTasks[slot] : nullptr;
}

CTaskInfo** GetBattleSubTaskSlot(DWORD slot) {
    return slot < BATTLE_SUBTASK_COUNT ? &g_BattleSubTasks[slot] : nullptr;
}

bool AreBattleSubTasksReleased() {
    return std::all_of(std::begin(g_BattleSubTasks) + 1, std::end(g_BattleSubTasks),
                       [](const CTaskInfo* task) { return task == nullptr; });
}

void HideBattleSubTasks() {
    for (DWORD slot = 0; slot < BATTLE_SUBTASK_COUNT; ++slot) {
        CTaskInfo* task = g_BattleSubTasks[slot];
        g_HiddenSubTasks[slot] = task && (task->GetStateFlags() & TASK_SHOWN);
        if (g_HiddenSubTasks[slot]) task->Hide();
    }
}

void ShowHiddenBattleSubTasks() {
    for (DWORD slot = 0; slot < BATTLE_SUBTASK_COUNT; ++slot) {
        // A task that ended meanwhile has left its slot.
        if (g_HiddenSubTasks[slot] && g_BattleSubTasks[slot]) g_BattleSubTasks[slot]->Show();
        g_HiddenSubTasks[slot] = false;
    }
}

bool IsBattleSubTaskHidden(DWORD slot) {
    return slot < BATTLE_SUBTASK_COUNT && g_HiddenSubTasks[slot];
}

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

LONG GetBattleScriptPosition(DWORD index) {
    return index < BATTLE_SCRIPT_POSITION_COUNT ? g_BattleScriptPositions[index] : 0;
}

void SetBattleScriptPosition(DWORD index, LONG value) {
    if (index < BATTLE_SCRIPT_POSITION_COUNT) g_BattleScriptPositions[index] = value;
}
