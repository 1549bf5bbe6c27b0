/*
 * Runs the battle's main task and the services its states share. StartBattle creates the task,
 * enters it in the sub-task table and keeps a pointer to the caller's parameter block; from there
 * each state picks the next by changing the task's move function. Sub-tasks live in table slots
 * and report back through BattleTaskMessage, which finds the sender by its slot and passes the
 * report on to the character or the menu handler. Scripts run as states of their own, with the
 * state to follow parked in the work's m_pAfterScript. The table, the parameter pointer and the
 * script positions are globals, so only one battle can run at a time.
 */
#include "Game/battlepart/BattleTask.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Game/battlepart/battlecommon/BattleBG.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/UserInterface/InputObjects.h"
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battleSubTask/BattleBGTask.h"
#include "Game/battlepart/battleSubTask/BattleCharScript.h"
#include "Game/battlepart/battleSubTask/BattleDrawChainEffect.h"
#include "Game/battlepart/battleSubTask/BattleDrawSkillName.h"
#include "Game/battlepart/battleSubTask/BattleDrawRader.h"
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"
#include "Game/battlepart/battleSubTask/BattleESkillWarning.h"
#include "Game/battlepart/battleSubTask/BattlePlaneFilter.h"
#include "Game/battlepart/battlecommon/BattleMessage.h"
#include "Game/battlepart/battlecommon/DamageCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/datachar/CharData.h"

namespace {

// The sub-task table and, after it, the current parameter block: one battle runs at a time.
CTaskInfo* g_BattleSubTasks[BATTLE_SUBTASK_COUNT] = {};
// Not owned: the caller's block must stay alive until Clear or SetRunningBattleParam replaces the
// pointer.
CBattleParam* g_RunningBattle = nullptr;
// Positions 0 and 1 are filled from the characters' reports of type 5 and 6; a type 8 report may
// put the edge position back to -1.
LONG g_BattleScriptPositions[BATTLE_SCRIPT_POSITION_COUNT] = {0, 0, -1};
// The sub-tasks hidden for the status window.
bool g_HiddenSubTasks[BATTLE_SUBTASK_COUNT] = {};

// Move and draw priority, indexed by slot, so the order of the rows must follow the slot numbers:
// slot 4 is {5004, 5014}. In most rows draw is move + 10, but slot 1 is {5014, 5011}, so the one
// can't be computed from the other.
constexpr SBattleSubTaskPriority BATTLE_SUBTASK_PRIORITIES[BATTLE_SUBTASK_COUNT] = {
    {5000, 5010}, {5014, 5011}, {5002, 5012}, {5013, 5023}, {5004, 5014}, {5005, 5015}, {5006, 5016},
    {5007, 5017}, {5008, 5018}, {5009, 5019}, {5010, 5020}, {5011, 5021}, {5012, 5022}, {5003, 5013},
    {5015, 5025}, {5016, 5026}, {5017, 5027}, {5018, 5028}, {5019, 5029}, {5020, 5030}, {5021, 5031},
    {5022, 5032}, {5023, 5033}, {5024, 5034}, {5025, 5035}, {5026, 5036}, {5027, 5037}, {5028, 5038},
    {5029, 5039}, {5030, 5040}, {5031, 5041}, {5032, 5042}, {5033, 5043}, {5034, 5044}, {0, 0},
    {5036, 5046}, {5036, 5046}, {0, 0},       {5039, 5049}, {5045, 5055}, {0, 0},       {0, 0},
    {5042, 5052}, {5043, 5053}, {5044, 5054},
};

// The battle's release: what it holds goes, then the work, and the caller's slot is cleared.
STaskResult InrBattleRelease(CTaskInfo* task) {
    // Clear needs the work's members, so it has to run before the release function below takes the
    // work.
    if (auto* work = dynamic_cast<CWork_Battle*>(task->GetWork())) work->Clear();
    return BattleWorkReleaseFunc(task);
}

}  // namespace

// Copies the text, so the caller's string may go away afterwards. Null gives an empty label and a
// longer one is cut to BATTLE_SCRIPT_LABEL_CHARS. A run value other than 0 makes InrScriptStep
// hide and clear the message window when the script is over.
void CWork_Battle::SetScriptLabel(const WCHAR* label, LONG runValue) {
    const std::u16string_view text = label ? std::u16string_view(label) : std::u16string_view();
    const size_t length = text.copy(m_ScriptLabel, BATTLE_SCRIPT_LABEL_CHARS);
    m_ScriptLabel[length] = 0;
    m_ScriptRunValue = runValue;
}

// Only starts the wait; a state must then call BattleStepWait each frame until it returns true.
void CWork_Battle::StartWait(DWORD durationMs, float from, float to) {
    m_Tween.StartMs(durationMs, from, to, 0);
}

// Takes back what StartBattle published and empties the shared battle objects. The parameter block
// isn't freed, so the caller can still read the result from it. The slots of the other sub-tasks
// are not touched here.
void CWork_Battle::Clear() {
    g_RunningBattle = nullptr;
    g_BattleSubTasks[BATTLE_SUBTASK_BATTLE] = nullptr;
    g_BattleCtrl.ResetAll();
    g_BattleBG.Release();
    ClearBattleTextures();
    std::memset(m_ScriptLabel, 0, sizeof m_ScriptLabel);
    m_pAfterScript = nullptr;
}

// A slot outside the table gets {0, 0}, the same pair as the table's unused-looking zero rows, so
// the result can't tell the two apart.
SBattleSubTaskPriority GetBattleSubTaskPriority(DWORD slot) {
    return slot < BATTLE_SUBTASK_COUNT ? BATTLE_SUBTASK_PRIORITIES[slot] : SBattleSubTaskPriority{0, 0};
}

HRESULT StartBattle(CTaskInfo** slot, CTaskInfo* parent, CBattleParam* param) {
    if (!parent || !param || !slot) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    // A battle already in the slot counts as success, but the new parameter block is then ignored.
    if (*slot) return S_OK;
    const SChildTaskDesc desc{.what = u"battle",
                              .parent = parent,
                              .movePriority = BATTLE_MOVE_PRIORITY,
                              .drawPriority = BATTLE_DRAW_PRIORITY,
                              .move = BattleSetupStart,
                              .draw = TaskDoneFunc};
    SChildTask<CWork_Battle> made;
    // The message and release functions are set while the task is being created, so a task that
    // was made successfully has both.
    const HRESULT hr = CreateChildTask<CWork_Battle>(SRC_LOC, slot, desc, &made, [](CTaskInfo* task, auto*) {
        PrepareBattleSubTask(task);
        task->SetMessageFunc(BattleTaskMessage);
        task->SetReleaseFunc(InrBattleRelease);
        return S_OK;
    });
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"NewTask Don't Created.");
    // Published only after the creation has succeeded, so a failed start leaves the table and the
    // running parameter block as they were.
    g_BattleSubTasks[BATTLE_SUBTASK_BATTLE] = made.task;
    g_RunningBattle = param;
    // Only for the log line: the first member of side 1, who may be absent.
    const CCharData* enemy = param->GetMember(1, 0);
    Log(SRC_LOC, LOG_REPORT, u"battle : started against \"%s\" on field %d", enemy ? enemy->GetNameText() : u"",
        param->GetField());
    return S_OK;
}

CBattleParam* GetRunningBattleParam() {
    return g_RunningBattle;
}

void SetRunningBattleParam(CBattleParam* param) {
    g_RunningBattle = param;
}

bool IsBattleRunning(const CTaskInfo* task) {
    return IsTaskAlive(task);
}

CTaskInfo* GetBattleSubTask(DWORD slot) {
    return slot < BATTLE_SUBTASK_COUNT ? g_BattleSubTasks[slot] : nullptr;
}

// Gives the address of the table entry rather than the task, for the starters that take an owner
// slot to fill. Null outside the table.
CTaskInfo** GetBattleSubTaskSlot(DWORD slot) {
    return slot < BATTLE_SUBTASK_COUNT ? &g_BattleSubTasks[slot] : nullptr;
}

// Slot 0 is left out of the test, so this can become true while that entry is still filled.
bool AreBattleSubTasksReleased() {
    return std::all_of(std::begin(g_BattleSubTasks) + 1, std::end(g_BattleSubTasks),
                       [](const CTaskInfo* task) { return task == nullptr; });
}

// Notes which tasks were visible, so that ShowHiddenBattleSubTasks doesn't bring up one that was
// hidden for another reason. The notes are rewritten on each call, so the two calls must come in
// pairs: a second hide would find nothing shown and forget the first.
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
        // Cleared for ended tasks as well, so a later task in the same slot isn't taken for a
        // hidden one.
        g_HiddenSubTasks[slot] = false;
    }
}

bool IsBattleSubTaskHidden(DWORD slot) {
    return slot < BATTLE_SUBTASK_COUNT && g_HiddenSubTasks[slot];
}

// An index outside the table reads as 0, which is also an ordinary value.
LONG GetBattleScriptPosition(DWORD index) {
    return index < BATTLE_SCRIPT_POSITION_COUNT ? g_BattleScriptPositions[index] : 0;
}

void SetBattleScriptPosition(DWORD index, LONG value) {
    if (index < BATTLE_SCRIPT_POSITION_COUNT) g_BattleScriptPositions[index] = value;
}

// ---- routing of the sub-tasks' reports

namespace {

constexpr DWORD BATTLE_NOTIFY_HIT_FLASH_MS = 150;

// Acts on the reports of the character sub-tasks while an action plays. It returns 0 for every
// type, so the sender can't learn from the result whether anything was done.
int InrCharacterEvent(CTaskInfo* task, const SBattleNotify& note) {
    CBattleCtrl& ctrl = g_BattleCtrl;
    CBattleChar* actor = ctrl.GetHead();
    switch (note.type) {
    case 5:
        // The flag and the position are set before the script starts, so its first step already
        // finds them.
        ctrl.SetFlag(BATTLE_CTRL_SCRIPT_POSITIONS, false);
        SetBattleScriptPosition(0, static_cast<LONG>(note.a));
        if (actor) BattleStartCharScript(task, actor, ctrl.GetHitLabel(0));
        break;
    case 6: {
        SetBattleScriptPosition(0, static_cast<LONG>(note.a));
        SetBattleScriptPosition(1, static_cast<LONG>(note.b));
        const SCharSkill* skill = actor ? actor->GetSelectedSkill() : nullptr;
        // In target mode 0 only the first target is looked at, otherwise every target place,
        // including empty ones.
        const DWORD count = ctrl.GetTargetMode() == 0 ? 1 : BATTLE_TARGETS;
        bool vibrated = false;
        for (DWORD i = 0; i < count; ++i) {
            CBattleChar* target = ctrl.GetTarget(i);
            // An actor that targets itself gets neither shake nor vibration.
            if (!target || target == actor) continue;
            // Only a skill with attack above 0 shakes the target and its displays; the vibration
            // below comes either way.
            if (skill && skill->current.attack > 0) {
                ShakeBattleStatus(GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL), target);
                ShakeBattleTimeLine(GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE), target);
                target->StartShake(BATTLE_NOTIFY_HIT_FLASH_MS);
            }
            // One pulse per report, however many are hit: three targets give up to three shakes
            // but a single vibration.
            if (!vibrated) {
                VibratePadShort();
                vibrated = true;
            }
        }
        break;
    }
    case 7:
        // A repeated report does no harm, because the function applies the damage only while it is
        // prepared and not yet applied.
        BattleApplyDamageOnce(task);
        break;
    case 8: {
        // Set before the checks, so the reaction counts as done even when there is no main target
        // or it can't be targeted.
        ctrl.SetFlag(BATTLE_CTRL_MAIN_TARGET_REACTED, true);
        CBattleChar* main = ctrl.GetMainTarget();
        if (main && !(main->GetBattleFlags() & BATTLE_CHAR_NO_TARGET)) {
            RequestEndBattleSubTask(GetBattleSubTask(BATTLE_SUBTASK_NAME_BALLOON));
            ctrl.SetFlag(BATTLE_CTRL_SCRIPT_POSITIONS, false);
            SetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE, -1);
            BattleStartCharScript(task, main, ctrl.GetHitLabel(1));
        }
        break;
    }
    case 10:
        if (IsBattleViewWipedIn()) BattleWipe(BATTLE_WIPE_MS, 0);
        break;
    default:
        break;
    }
    return 0;
}

// Returns 1 for a report that was carried out, 0 for an unknown type and -1 after a failure, which
// is logged here.
int InrMenuEvent(CTaskInfo* task, const SBattleNotify& note) {
    CTaskInfo* status = GetBattleSubTask(BATTLE_SUBTASK_STATUS_PANEL);
    // A pointer only for the types that send one. Types 13 and 25 use note.a as a number and must
    // not touch this variable.
    auto* character = reinterpret_cast<CBattleChar*>(note.a);
    HRESULT hr = S_OK;
    switch (note.type) {
    case 13: {
        hr = SetBattleStatusDrawMode(status, false);
        // The fighter taking over (or the actor) shows its queued skill on the name plate.
        CBattleChar* shown = note.a ? g_BattleCtrl.GetSwitchCharacter() : g_BattleCtrl.GetHead();
        SCharSkill* queued = shown ? shown->GetQueuedSkill() : nullptr;
        if (SUCCEEDED(hr) && queued) {
            CTaskInfo* name = GetBattleSubTask(BATTLE_SUBTASK_SKILL_NAME);
            // An open name plate is given the next skill; a new one is started only when the slot
            // is empty.
            hr = name ? SetBattleSkillNameNext(name, shown, queued)
                      : StartBattleSkillName(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_SKILL_NAME), shown, queued);
        }
        break;
    }
    case 14:
        hr = SetBattleStatusDrawMode(status, true);
        // No background is not an error, but a failure in one step keeps the later ones from
        // running.
        if (SUCCEEDED(hr) && GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND))
            hr = SetChainLighting(GetBattleSubTask(BATTLE_SUBTASK_BACKGROUND), true);
        if (SUCCEEDED(hr)) hr = CreateChainEffectTask(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_CHAIN_EFFECT));
        break;
    // Odd types open a warning and the even type after each closes it. Type 17 gives (17 - 15) / 2
    // = 1, and type 18 gives (18 - 16) / 2 = 1, so both reach the second warning slot.
    case 15:
    case 17:
    case 19: {
        const DWORD slot = BATTLE_SUBTASK_WARNING_FIRST + (note.type - 15) / 2;
        const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(slot);
        hr = OpenBattleWarning(task, GetBattleSubTaskSlot(slot), priority.move, priority.draw,
                               static_cast<INT>((note.type - 15) / 2));
        break;
    }
    case 16:
    case 18:
    case 20:
        hr = CloseBattleWarning(GetBattleSubTask(BATTLE_SUBTASK_WARNING_FIRST + (note.type - 16) / 2), true);
        break;
    case 21:
        hr = BattleRaderPreviewRow(GetBattleSubTask(BATTLE_SUBTASK_RADAR), character, static_cast<INT>(note.b));
        break;
    case 22:
        hr = BattleRaderPreviewRow(GetBattleSubTask(BATTLE_SUBTASK_RADAR), nullptr, 0);
        break;
    case 23:
        // The status panel and the time line get the same character and value, so that both
        // previews agree.
        hr = SetBattleStatusGaugePreview(status, character, static_cast<INT>(note.b));
        if (SUCCEEDED(hr))
            hr = SetBattleTimeLinePreview(GetBattleSubTask(BATTLE_SUBTASK_TIME_LINE), character,
                                          static_cast<INT>(note.b));
        break;
    case 24:
        hr = SetBattleStatusFocusChar(status, character);
        break;
    case 25:
        // The third warning slot, the one that types 19 and 20 open and close.
        hr = SetBattleWarningPartner(GetBattleSubTask(BATTLE_SUBTASK_WARNING_FIRST + 2), static_cast<DWORD>(note.a),
                                     reinterpret_cast<CBattleChar*>(note.b));
        break;
    default:
        return 0;
    }
    if (FAILED(hr)) {
        BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");
        return -1;
    }
    return 1;
}

}  // namespace

// Accepts only TASKMSG_RESULT with a report attached. The sender is known by the slot it holds at
// this moment, so a task that has left its slot is ignored.
int BattleTaskMessage(CTaskInfo* task, DWORD msg, DWORD_PTR arg) {
    if (msg != TASKMSG_RESULT || !arg || !task) return 0;
    const auto& note = *reinterpret_cast<const SBattleNotify*>(arg);
    // The slots whose reports are handled; a new reporting sub-task must be added here as well as
    // to the tests below.
    static constexpr DWORD routed[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 35, 36};
    DWORD slot = BATTLE_SUBTASK_COUNT;
    for (DWORD candidate : routed) {
        // The null test keeps a report without a sender from matching an empty slot.
        if (note.task && g_BattleSubTasks[candidate] == note.task) {
            slot = candidate;
            break;
        }
    }
    if (slot == BATTLE_SUBTASK_CHARA_DRAW) return note.type == 12 ? 1 : 0;
    // An unmatched sender leaves slot at BATTLE_SUBTASK_COUNT, which is above 12 and so fails this
    // test.
    if (slot >= BATTLE_SUBTASK_CHARA_FIRST && slot <= 12) return InrCharacterEvent(task, note);
    if (slot == BATTLE_SUBTASK_COMMAND_MENU || slot == BATTLE_SUBTASK_SKILL_INFO) return InrMenuEvent(task, note);
    return 0;
}

// Changes the music by starting the new piece first and then stopping the others with a 500 ms
// fade. A number of 0 or below only stops. The first failure ends the call, so later pieces may
// not have been told to stop.
HRESULT PlayBattleBgm(LONG number) {
    constexpr LONG fade = 500;
    constexpr LONG volume = 256;
    if (number <= 0) {
        const HRESULT hr = ControlBgm(SOUND_OP_STOP, 0, false, fade, volume);
        if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"ＢＧＭを停止することが出来ませんでした。");
        return S_OK;
    }
    // Playing it again would restart it. The other pieces are not stopped on this path.
    if (IsBgmPlaying(number)) return S_OK;
    HRESULT hr = ControlBgm(SOUND_OP_PLAY, number, true, 0, volume);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"ＢＧＭを再生することが出来ませんでした。 BGM = %d", number);
    // Asks for numbers 1 to 39 without checking which one plays; the new piece must be skipped or
    // it would be stopped too.
    for (LONG other = 1; other < 40; ++other) {
        if (other == number) continue;
        hr = ControlBgm(SOUND_OP_STOP, other, false, fade, volume);
        if (FAILED(hr))
            return BattleReportError(SRC_LOC, 0, hr, u"", u"ＢＧＭを停止することが出来ませんでした。 BGM = %d", other);
    }
    return S_OK;
}

// ---- what the states share

namespace {
// Tells BattleApplyDamageOnce that the hit is ready; until a state sets it, a type 7 report has no
// effect.
bool g_HitPrepared = false;
}  // namespace

void SetBattleHitPrepared(bool prepared) {
    g_HitPrepared = prepared;
}

// Returns S_FALSE when the hit isn't prepared or its damage is already applied. SUCCEEDED is true
// for that as well, so a caller that must know whether damage was dealt has to compare with S_OK.
HRESULT BattleApplyDamageOnce(CTaskInfo* task) {
    CBattleCtrl& ctrl = g_BattleCtrl;
    if (!g_HitPrepared || ctrl.IsFlag(BATTLE_CTRL_DAMAGE_APPLIED)) return S_FALSE;
    const HRESULT hr = ApplyActionDamageOnce(task);
    if (FAILED(hr)) return hr;
    // From here on only the log is written, for the same targets as in a type 6 report.
    const DWORD visited = ctrl.GetTargetMode() == 0 ? 1 : BATTLE_TARGETS;
    for (DWORD i = 0; i < visited; ++i) {
        if (const CBattleChar* t = ctrl.GetTarget(i))
            Log(SRC_LOC, LOG_REPORT, u"battle : %s takes %d damage and %d recovery, HP %d", t->GetNameText(),
                ctrl.GetTargetDamage(i), ctrl.GetTargetRecovery(i), t->GetHp());
    }
    return S_OK;
}

// The location comes from the caller, so the log names the state that failed. Null means the error
// is already reported and the state should just return TASK_ERROR.
CWork_Battle* BattleTaskWork(const SSrcLoc* location, CTaskInfo* task) {
    CWork_Battle* work = nullptr;
    if (!task || FAILED(GetTaskWorkAs(task, &work)) || !work) {
        BattleReportError(location, 0, E_FAIL, u"", u"Error.");
        return nullptr;
    }
    return work;
}

STaskResult BattleStateFail(const SSrcLoc* location, HRESULT hr, const WCHAR* text) {
    // A success code would make the report meaningless, so it is replaced by E_FAIL.
    BattleReportError(location, 0, FAILED(hr) ? hr : E_FAIL, u"", text);
    return TASK_ERROR;
}

STaskResult BattleGoTo(CTaskInfo* task, TaskFunc next) {
    task->SetMoveFunc(next, nullptr);
    return TASK_AGAIN;
}

STaskResult BattleAfterFilters(CTaskInfo* task, TaskFunc next) {
    // The filter wait becomes the state, and next is handed along with it as the state to follow.
    task->SetMoveFunc(WaitBattlePlaneFilters, next);
    return TASK_AGAIN;
}

// True once the wait is over, also when none was started. The tween is stepped in seconds although
// StartWait takes milliseconds: a 16 ms frame is 0.016. The frame in which it ends already returns
// true.
bool BattleStepWait(CWork_Battle* work) {
    if (!work->m_Tween.IsRunning()) return true;
    work->m_Tween.Step(static_cast<float>(GetBattleStepMs()) / 1000.0f);
    return !work->m_Tween.IsRunning();
}

bool IsBattleViewWipedIn() {
    return IsBattlePlaneFilterClear(GetBattleSubTask(BATTLE_SUBTASK_WIPE_FILTER)) != 0;
}

// 0 means that the battle goes on, 1 that only side 0 is intact, 2 that side 0 has fallen and 3
// that both have. The 3 is given only for battle kinds 0 and 1; with another kind, or no parameter
// block, a double fall is also 2.
LONG GetBattleEndCode() {
    bool intact[BATTLE_SIDES] = {true, true};
    for (DWORD side = 0; side < BATTLE_SIDES; ++side) {
        bool present = false;
        for (DWORD member = 0; member < BATTLE_SIDE_SLOTS; ++member) {
            const CBattleChar* c = g_BattleCtrl.GetCharacterSlot(side, member);
            // A character without a define counts as an empty place.
            if (!c || !c->GetDefine()) continue;
            present = true;
            // One dead member is enough to break the side, unless it carries define flag 2: a side
            // of three that loses only such a member stays intact.
            if (c->IsDead() && !c->HasDefineFlag2()) intact[side] = false;
        }
        // A side with nobody on it has lost: else the other side would act on no one for ever.
        if (!present) intact[side] = false;
    }
    const CBattleParam* param = g_RunningBattle;
    const LONG mode = param ? param->GetModeKind() : -1;
    if (intact[0] && intact[1]) return 0;
    if (intact[0]) return 1;
    if (mode == 0 || mode == 1) return intact[1] ? 2 : 3;
    return 2;
}

// Script runs.

namespace {

STaskResult InrScriptAbort(CTaskInfo* task) {
    // The script's end-battle command: the view goes black, and the battle releases with neither
    // side's victory rather than leaving its caller waiting.
    CTaskInfo* main = GetBattleSubTask(BATTLE_SUBTASK_MAIN_FILTER);
    // Skipped when the filter already covers the view, so that a fade isn't started over.
    if (IsBattlePlaneFilterClear(main)) FadeBattlePlaneFilter(main, 500, 0, 0xFF000000, 255);
    if (g_RunningBattle) {
        // The end and the result both become 2, which is neither the victory end 0 nor the result
        // 1 of a won battle.
        g_RunningBattle->SetEnd(BATTLE_END_NONE);
        g_RunningBattle->SetResult(BATTLE_END_NONE);
    }
    Log(SRC_LOC, LOG_REPORT, u"battle : ended by its script");
    return BattleAfterFilters(task, BattleRelease);
}

// One step of the common script: a label starts it, null continues it. While it runs, the task
// stays in BattleScriptWait; when it finishes, the parked state takes over.
STaskResult InrScriptStep(CTaskInfo* task, const WCHAR* label) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = g_BattleCtrl.RunCommonScript(task, work, label);
    if (FAILED(hr)) return BattleStateFail(SRC_LOC, hr);
    // 1 is a success code meaning that the script isn't finished, so it needs its own test after
    // FAILED.
    if (hr == 1) {
        task->SetMoveFunc(BattleScriptWait, nullptr);
        return TASK_DONE;
    }
    if (work->m_ScriptRunValue != 0) {
        HideBattleMessageWindow(true);
        ClearBattleMessageWindow();
    }
    // Tested before the parked state is taken, so a script that ends the battle never reaches the
    // state its starter had planned.
    if (g_BattleCtrl.IsFlag(BATTLE_CTRL_END_REQUESTED)) return BattleGoTo(task, InrScriptAbort);
    TaskFunc next = work->m_pAfterScript;
    // Emptied before the change of state, because the next state may park one of its own. None
    // parked is an error, as the battle would have nowhere to go.
    work->m_pAfterScript = nullptr;
    return next ? BattleGoTo(task, next) : BattleStateFail(SRC_LOC, E_FAIL);
}

}  // namespace

STaskResult BattleScriptRun(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // Cleared only before the first step; BattleScriptWait leaves both flags alone for the rest of
    // the run.
    g_BattleCtrl.SetFlag(0x2 | 0x4, false);
    return InrScriptStep(task, work->m_ScriptLabel);
}

STaskResult BattleScriptWait(CTaskInfo* task) {
    return InrScriptStep(task, nullptr);
}

// Stores the label and the follow-up, then changes to BattleScriptRun. It shares m_pAfterScript
// with BattleWaitCharScript, so only one of the two can be pending; a second call replaces the
// first one's follow-up.
STaskResult BattleRunScript(CTaskInfo* task, const WCHAR* label, LONG runValue, TaskFunc next) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    work->SetScriptLabel(label, runValue);
    work->m_pAfterScript = next;
    return BattleGoTo(task, BattleScriptRun);
}

HRESULT BattleStartCharScript(CTaskInfo* task, CBattleChar* character, const WCHAR* label) {
    // A character without a script for this moment is normal. Nothing is started, and a following
    // BattleWaitCharScript passes straight through if the slot is empty.
    if (!label || !label[0]) return S_OK;
    return StartCharScript(task, GetBattleSubTaskSlot(BATTLE_SUBTASK_CHARA_SCRIPT), character, label);
}

namespace {

STaskResult InrCharScriptWait(CTaskInfo* task) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    CTaskInfo* script = GetBattleSubTask(BATTLE_SUBTASK_CHARA_SCRIPT);
    // An empty slot counts as finished, so a script that has ended by itself can't hold the battle
    // up.
    if (script && !IsCharScriptDone(script)) return TASK_DONE;
    // A finished script still holds its slot, so it is asked to end before the battle moves on.
    if (script) RequestEndBattleSubTask(script);
    TaskFunc next = work->m_pAfterScript;
    work->m_pAfterScript = nullptr;
    return next ? BattleGoTo(task, next) : BattleStateFail(SRC_LOC, E_FAIL);
}

}  // namespace

// Doesn't start a script: BattleStartCharScript must have been called before, or next follows
// without a wait.
STaskResult BattleWaitCharScript(CTaskInfo* task, TaskFunc next) {
    CWork_Battle* work = BattleTaskWork(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    work->m_pAfterScript = next;
    return BattleGoTo(task, InrCharScriptWait);
}
