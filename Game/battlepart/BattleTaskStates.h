// The battle task's states: set-up, the phase loop, the actions and the end. Each is the battle
// task's move function in turn; a state does its work and installs the next, running it in the
// same frame (TASK_AGAIN) unless it waits, answering done for the frame. Main thread only.
#pragma once

#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"

class CBattleChar;

// Control flags the states keep.
constexpr DWORD BATTLE_CTRL_VOICE_WAIT = 0x20;
constexpr DWORD BATTLE_CTRL_INTERRUPT_GOES_ON = 0x40;
constexpr DWORD BATTLE_CTRL_MAIN_TARGET_REACTED = 0x20000;
constexpr DWORD BATTLE_CTRL_OPENED = 0x20000000;
constexpr INT BATTLE_WIPE_MS = 270;
constexpr LONG BATTLE_CAMERA_OVERVIEW = 3;  // any camera preset above the three rows

// The battle task's work; null (reported) when the task has none.
CWork_Battle* BattleTaskWork(const SSrcLoc* location, CTaskInfo* task);
// Reports the failure ("Error." unless a text is given) and answers the error result.
STaskResult BattleStateFail(const SSrcLoc* location, HRESULT hr, const WCHAR* text = u"Error.");
// Installs the state and runs it at once.
STaskResult BattleGoTo(CTaskInfo* task, TaskFunc next);
// The action's damage reaches its targets, once per hit (the control's flag 0x10000) and only once
// the hit has computed it: an animation's damage note that comes during the cast, before the hit,
// finds nothing to apply. S_FALSE when nothing was applied.
HRESULT BattleApplyDamageOnce(CTaskInfo* task);
void SetBattleHitPrepared(bool prepared);
// Waits for the three plane filters, then runs the state.
STaskResult BattleAfterFilters(CTaskInfo* task, TaskFunc next);
// The script run states: the stored label runs, then, as long as the script waits, again each
// frame; a returned script continues with the stored state.
STaskResult BattleScriptRun(CTaskInfo* task);
STaskResult BattleScriptWait(CTaskInfo* task);
// Runs the label of the common script with the run value, then the state.
STaskResult BattleRunScript(CTaskInfo* task, const WCHAR* label, LONG runValue, TaskFunc next);
// Runs the label of the fighter's script in the character script task (slot 13).
HRESULT BattleStartCharScript(CTaskInfo* task, CBattleChar* character, const WCHAR* label);
// Waits for the character script task, then runs the state.
STaskResult BattleWaitCharScript(CTaskInfo* task, TaskFunc next);
// Steps the work's tween by the battle's frame time; true once it has run out.
bool BattleStepWait(CWork_Battle* work);

// The view is wiped in: the wipe filter's last wipe uncovered it.
bool IsBattleViewWipedIn();
// 0 the battle goes on, 1 side 1 is down, 2 side 0 is down, 3 both; the mode decides whether a
// draw counts as such.
LONG GetBattleEndCode();

// Set-up.
STaskResult BattleSetupStart(CTaskInfo* task);
// The phase loop.
STaskResult BattlePhaseDispatch(CTaskInfo* task);
STaskResult BattlePhaseStart(CTaskInfo* task);
STaskResult BattleTimeAdvance(CTaskInfo* task);
// The actions.
STaskResult BattleActionStart(CTaskInfo* task);
// Gives every present computer fighter that is not interrupting (or only the given one) its next
// action: its AI record, its decision and its gauge for the chosen skill.
HRESULT DecideComputerActions(CWork_Battle* work, CBattleChar* only = nullptr);
// The end.
STaskResult BattleEndJudge(CTaskInfo* task);
STaskResult BattleRelease(CTaskInfo* task);
// The hit labels by the category of the actor's selected skill: "Recover", "Assist", "Obstruct"
// or "Damage" first, "ActiveSkillHit" second. E_INVALIDARG without an actor.
HRESULT SetSkillHitLabels(CBattleChar* actor);
