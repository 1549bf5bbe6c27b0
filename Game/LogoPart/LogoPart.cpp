#include "Game/LogoPart/LogoPart.h"

#include "Common/Initial/StartupChain.h"
#include "Common/ScenarioControl/ScenarioFile.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/Utilitys/DataEntry.h"

namespace {

constexpr const WCHAR* kNewGameScript = u"main2.bin";  // where a new game starts

// The wait screen covers the prologue's loading; the adventure closes it. A new game starts: the
// game-start chain refuses a work still attached. Data without the scenario a new game starts at
// (the start-up's own fixtures) rests here, as there is no title to go to yet.
STaskResult InrStartNewGame(CTaskInfo* task) {
    CTWork_LogoPart* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    if (DataEntryExists(SCENARIO_ARCHIVE_NAME, kNewGameScript) != S_OK) {
        Log(SRC_LOC, LOG_WARNING, u"logo part : no scenario \"%s\" : no new game", kNewGameScript);
        task->SetMoveFunc(TaskDoneFunc, nullptr);
        return TASK_DONE;
    }
    ShowWaitScreen(0);
    if (!ReleaseTaskWork(task)) return TASK_ERROR;
    g_RestoreSlot = 0;
    Log(SRC_LOC, LOG_REPORT, u"logo part : new game");
    task->SetMoveFunc(GameStartState, nullptr);
    return TASK_DONE;
}

}  // namespace

STaskResult StartLogoPart(CTaskInfo* task) {
    if (!task) return TASK_ERROR;
    SetGamePartId(0);
    auto* work = AttachPartWork<CTWork_LogoPart>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    HideWaitScreen(true);
    Log(SRC_LOC, LOG_REPORT, u"logo part : start");
    task->SetMoveFunc(InrStartNewGame, nullptr);
    return TASK_DONE;
}
