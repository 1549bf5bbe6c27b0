// The adventure task's states: one move function runs at a time and each installs the next. The
// start chain restores the scene and lets the scenario run; the running state keeps the wait
// icon; system screens (save and load screen, quick save and load, back log, settings, window
// hiding, game menu) stop the scenario, open the screen, wait for it and resume the command that
// was waiting; a battle or the battle ranking takes the scene down, runs as the adventure's child
// and builds the scene again; the leave and load chains fade out and tell the parent how the
// adventure ended. Every state starts with the checked cast of the work; a failed
// step is a fatal report. Main thread only.
#pragma once

#include "Game/AdvPart/AdventureWork.h"

namespace AdvPart {

// The bar's input for a waiting command. True: the adventure took this frame (the caller
// answers `*result`); false: nothing happened, the caller goes on waiting. A non-zero
// `mustBeZero` shows "fnMenuAfter2 …" and gives E_INVALIDARG.
bool HandleSystemInput(HRESULT* result, SAdvHandlerContext* context, bool forcePoll,
                       ScriptCommandHandler resumeHandler, DWORD mustBeZero);
// Message 16 to the adventure task: {task, kind, …} from the bar, the choice window or the
// question window. Answers the message's result: 0, or 1 when the auto countdown can't be set.
int OnChildResult(CTWork_Adventure* work, DWORD_PTR arg);

STaskResult AdvStartTray(CTaskInfo* task);
STaskResult AdvStartSound(CTaskInfo* task);
STaskResult AdvStartWindows(CTaskInfo* task);
STaskResult AdvRestoreScene(CTaskInfo* task);
STaskResult AdvRestoreWait(CTaskInfo* task);
STaskResult AdvStartFadeWait(CTaskInfo* task);
STaskResult AdvRunning(CTaskInfo* task);
STaskResult AdvBackLogStep(CTaskInfo* task);
STaskResult AdvOpenBackLog(CTaskInfo* task);
STaskResult AdvBackLogRestore(CTaskInfo* task);
STaskResult AdvBackLogClosed(CTaskInfo* task);
STaskResult AdvBackLogResume(CTaskInfo* task);
STaskResult AdvConfigStep(CTaskInfo* task);
STaskResult AdvOpenConfig(CTaskInfo* task);
STaskResult AdvConfigResume(CTaskInfo* task);
STaskResult AdvSaveStep(CTaskInfo* task);
STaskResult AdvLoadStep(CTaskInfo* task);
STaskResult AdvSaveScreenCapture(CTaskInfo* task);
STaskResult AdvOpenSaveScreen(CTaskInfo* task);
STaskResult AdvSaveScreenRestore(CTaskInfo* task);
STaskResult AdvSaveScreenClosed(CTaskInfo* task);
STaskResult AdvSaveScreenResult(CTaskInfo* task);
STaskResult AdvLoadFadeWait(CTaskInfo* task);
STaskResult AdvQuickSaveCapture(CTaskInfo* task);
STaskResult AdvQuickSave(CTaskInfo* task);
STaskResult AdvQuickSaveResume(CTaskInfo* task);
STaskResult AdvQuickLoadQuery(CTaskInfo* task);
STaskResult AdvQuickLoadAnswer(CTaskInfo* task);
STaskResult AdvQuickLoadCancelled(CTaskInfo* task);
STaskResult AdvGameMenuStep(CTaskInfo* task);
STaskResult AdvOpenGameMenu(CTaskInfo* task);
STaskResult AdvGameMenuClosed(CTaskInfo* task);
STaskResult AdvHideWindows(CTaskInfo* task);
STaskResult AdvWindowHiddenWait(CTaskInfo* task);
STaskResult AdvWindowShowResume(CTaskInfo* task);
STaskResult AdvBattlePrepare(CTaskInfo* task);
STaskResult AdvStartBattle(CTaskInfo* task);
STaskResult AdvBattleWait(CTaskInfo* task);
STaskResult AdvRankingPrepare(CTaskInfo* task);
STaskResult AdvOpenRanking(CTaskInfo* task);
STaskResult AdvRankingWait(CTaskInfo* task);
STaskResult AdvLeaveQuery(CTaskInfo* task);
STaskResult AdvLeaveQueryResult(CTaskInfo* task);
STaskResult AdvLeaveStep(CTaskInfo* task);
STaskResult AdvLeaveFade(CTaskInfo* task);
STaskResult AdvLeaveFadeWait(CTaskInfo* task);
STaskResult AdvRollBack(CTaskInfo* task);
STaskResult AdvRestartPart(CTaskInfo* task);
STaskResult AdvEndScenarioRestart(CTaskInfo* task);
STaskResult AdvJumpRelease(CTaskInfo* task);
STaskResult AdvTutorialRestart(CTaskInfo* task);
STaskResult AdvTutorialEndRestart(CTaskInfo* task);

}  // namespace AdvPart
