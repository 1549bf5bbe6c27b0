#include "Game/LogoPart/Prologue.h"

#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Game/LogoPart/LampSquareScene.h"

namespace {

STaskResult InrMove(CTaskInfo* task) {
    CTWork_PrologueScene* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    const DWORD* shown = GetScenarioVariable(u"nLampSquareScene");
    if (shown && *shown != 0) {
        // The scene logs why it can't be shown; the prologue goes on without it.
        if (!IsTaskAlive(work->lampSquare) && !work->failed)
            work->failed = FAILED(StartLampSquareScene(&work->lampSquare, task));
    } else {
        EndTask(work->lampSquare);
        work->failed = false;
    }
    return TASK_DONE;
}

}  // namespace

CTWork_PrologueScene::~CTWork_PrologueScene() {
    EndTask(lampSquare);
}

HRESULT StartPrologueScene(CTaskInfo** slot, CTaskInfo* parent) {
    const SChildTaskDesc desc{.what = u"prologue scene", .parent = parent, .move = InrMove};
    SChildTask<CTWork_PrologueScene> made;
    return CreateChildTask<CTWork_PrologueScene>(SRC_LOC, slot, desc, &made);
}
