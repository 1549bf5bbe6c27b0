/*
 * Makes tasks, gives them their works and takes both apart again, on top of the task record and
 * the running controller. CreateChildTask is the full path: it makes or reuses a task, attaches a
 * work, sets priorities and functions, and joins the task to a tree or pushes it as the next
 * scene. On the way out, a task still in a ring is only ended and disarmed, since the controller
 * deletes it at the end of the frame; DestroyTask deletes a task that is in no ring itself.
 */
#include "Common/TaskSystem/TaskUtility.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "Common/TaskSystem/TaskController.h"
#include "Common/Utilitys/MainThread.h"
#include "Lib/app/ExitError.h"
#include "Platform/win/MessageBox.h"

namespace {

constexpr DWORD GAME_PART_ID_MAX = 7;
DWORD g_gamePartId = 0;

// The class name as the source spells it, not the compiler's mangled form.
std::string ClassName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

bool InrOnMainThread(const SSrcLoc* location) {
    if (IsMainThread()) return true;
    Log(location, LOG_ERROR, u"error : not the main thread");
    return false;
}

CTaskController* InrController(const SSrcLoc* location) {
    if (!g_pTaskController) Log(location, LOG_ERROR, u"error : no task controller");
    return g_pTaskController;
}

}  // namespace

void LogTaskWorkBadCast(const SSrcLoc* location, const ITaskWork* work) {
    Log(location, LOG_ERROR, u"bad cast : from \"%s\"", ClassName(typeid(*work)));
}

CTaskInfo* CreateTask(const SSrcLoc*, CTaskInfo** ownerSlot, const WCHAR* name) {
    if (!InrOnMainThread(SRC_LOC)) return nullptr;
    // The slot must hold null or a valid task: whatever it holds is used as one. The state is not
    // looked at, so a task ended with EndTaskKeepSlot is handed back as long as the slot still
    // points to it.
    if (ownerSlot && *ownerSlot) {
        (*ownerSlot)->SetName(name);
        return *ownerSlot;
    }
    CTaskInfo* task = new (std::nothrow) CTaskInfo;
    if (!task) {
        LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    if (ownerSlot) {
        *ownerSlot = task;
        task->SetOwnerSlot(ownerSlot);
    }
    task->SetName(name);
    return task;
}

ITaskWork* AttachTaskWork(CTaskInfo* task, TaskFunc releaseFunc, ITaskWorkAlloc* alloc,
                          const std::type_info& type) {
    if (!task || !alloc) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    if (ITaskWork* work = task->GetWork()) {
        // The task keeps the work it has, so the caller gets it in the state it was left in, not a
        // fresh one.
        if (alloc->IsKindOf(work)) return work;
        Log(SRC_LOC, LOG_ERROR, u"error : Name=\"%s\" holds a work other than %hs", task->GetName(),
            ClassName(type));
        return nullptr;
    }
    ITaskWork* work = alloc->Create(__FILE__, __LINE__);
    if (!work) {
        Log(SRC_LOC, LOG_ERROR, u"error : %hs", ClassName(type));
        return nullptr;
    }
    task->SetWork(work);
    task->SetReleaseFunc(releaseFunc);
    return work;
}

ITaskWork* AttachPartWork(const SSrcLoc* location, CTaskInfo* task, ITaskWorkAlloc* alloc,
                          const std::type_info& type) {
    if (!task) return nullptr;
    // AttachTaskWork would hand back an old work of the same class; a part has to begin with a new
    // one.
    if (task->GetWork()) {
        LogMsgBox(location, nullptr, MB_ICONERROR, nullptr, u"タスクのワークが設定されたままです。");
        return nullptr;
    }
    ITaskWork* work = AttachTaskWork(task, ReleaseTaskWorkFunc, alloc, type);
    if (!work) Log(location, LOG_ERROR, u"error");
    return work;
}

HRESULT GetTaskWork(CTaskInfo* task, ITaskWork** out) {
    if (!task || !out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *out = task->GetWork();
    return S_OK;
}

bool AddTaskToParent(CTaskInfo* parent, CTaskInfo* task, DWORD) {
    if (!InrOnMainThread(SRC_LOC) || !task) return false;
    CTaskController* controller = InrController(SRC_LOC);
    return controller && controller->AddTask(parent, task);
}

void EndTask(CTaskInfo* task) {
    if (!task) return;
    task->End();
    // With the slot cleared now, the creator can make a successor in it in the same frame, while
    // the ended task still waits for its release.
    task->DetachOwnerSlot();
}

void EndTaskKeepSlot(CTaskInfo* task) {
    if (task) task->End();
}

void SetTaskEnable(CTaskInfo* task, bool on) {
    if (!task) return;
    if (on) {
        task->Start();
    } else {
        // Not a pause: End clears the whole flags word, and the controller releases the task at
        // the end of the frame.
        task->End();
    }
}

void ShowTask(CTaskInfo* task) {
    if (task) task->Show();
}

void HideTask(CTaskInfo* task) {
    if (task) task->Hide();
}

void SetTaskShow(CTaskInfo* task, bool on) {
    if (on) {
        ShowTask(task);
    } else {
        HideTask(task);
    }
}

void KillTask(CTaskInfo* task) {
    if (!task) return;
    task->End();
    task->DetachOwnerSlot();
    task->ReleaseWork();
    // ReleaseWork has just cleared the release function, and a later ReleaseWork without one would
    // log an error.
    task->SetReleaseFunc(NoWorkReleaseFunc);
    // The old handler may rely on the work that is gone now.
    task->SetMessageFunc(nullptr);
    // Through SetMoveFunc: a given function replaces the move function, and the resume goes.
    task->SetMoveFunc(TaskDoneFunc, nullptr);
}

bool ReleaseTaskWork(CTaskInfo* task) {
    if (!task) return true;
    task->ReleaseWork();
    task->SetReleaseFunc(TaskDoneFunc);
    if (task->GetWork()) {
        Log(SRC_LOC, LOG_ERROR, u"error : Name=\"%s\"", task->GetName());
        return false;
    }
    return true;
}

void DestroyTask(CTaskInfo* task, const char* file, DWORD line) {
    if (!InrOnMainThread(SRC_LOC) || !task) return;
    // The destructor counts on both nodes being unlinked, so one linked node is enough to leave
    // the deletion to the controller.
    if (task->IsLinked() || task->DrawNode().IsLinked()) {
        KillTask(task);
        return;
    }
    // A pending scene root is in no ring either; the controller must not keep it.
    if (g_pTaskController && g_pTaskController->GetPendingRoot() == task)
        g_pTaskController->SetNextRoot(nullptr);
    task->ReleaseWork();
    if (task->GetWork()) {
        const SSrcLoc caller{file, line};
        Log(&caller, LOG_ERROR, u"ワークメモリが開放されていないようです。");
    }
    delete task;
}

namespace {

// Joins the new task as the description says; false when it could not.
bool InrJoin(const SSrcLoc* location, const SChildTaskDesc& desc, CTaskInfo* task) {
    if (desc.join == ETaskJoin::NextScene) {
        PushSceneTask(task);
        return true;
    }
    // AddTaskToParent makes its own thread check and takes the running controller; a controller
    // given in the description is used directly, even when none is running.
    if (!desc.controller) return AddTaskToParent(desc.parent, task, 0);
    if (!InrOnMainThread(location)) return false;
    return desc.controller->AddTask(desc.parent, task);
}

}  // namespace

HRESULT CreateChildTask(const SSrcLoc* location, CTaskInfo** slot, const SChildTaskDesc& desc,
                        const STaskWorkSource& source,
                        const std::function<HRESULT(CTaskInfo*, ITaskWork*)>& prepare,
                        SChildTask<ITaskWork>* out) {
    const WCHAR* what = desc.what ? desc.what : u"task";
    CTaskInfo* task = CreateTask(location, slot, desc.name ? desc.name : u"");
    if (!task)
        return LogHr(E_FAIL, location, LOG_ERROR,
                     u"%s: its task could not be made (out of memory, or not on the main thread)", what);
    ITaskWork* work = nullptr;
    if (source.kept) {
        // A reused task may already hold this same kept work; a different one is refused, because
        // overwriting the pointer would lose it.
        if (task->GetWork() && task->GetWork() != source.kept) {
            Log(location, LOG_ERROR, u"%s: the task \"%s\" already holds another work", what,
                task->GetName());
        } else {
            work = source.kept;
            task->SetWork(work);
            task->SetReleaseFunc(source.keptRelease);
        }
    } else if (source.alloc && source.type) {
        // On a reused task that already has a work of this class, this returns the old work, which
        // prepare then gets.
        work = AttachTaskWork(task, ReleaseTaskWorkFunc, source.alloc, *source.type);
    }
    // A failure from here on: the kept work goes back to the caller before the task goes.
    const auto destroy = [&] {
        // Replacing the release function keeps keptRelease from running on a work that stays the
        // caller's. If the task holds another work, that one is left to its own release function.
        if (source.kept && task->GetWork() == source.kept) {
            task->SetWork(nullptr);
            task->SetReleaseFunc(NoWorkReleaseFunc);
        }
        DestroyTask(task, location ? location->file : __FILE__, location ? location->line : __LINE__);
    };
    if (!work) {
        destroy();
        return LogHr(E_FAIL, location, LOG_ERROR, u"%s: its work could not be made", what);
    }
    task->SetMvPrio(desc.movePriority);
    task->SetDrPrio(desc.drawPriority);
    if (desc.move) task->SetMoveFunc(desc.move, nullptr);
    if (desc.draw) task->SetDrawFunc(desc.draw, nullptr);
    // Runs after the priorities and functions are set, so it can change them, and before the task
    // is shown, so the show message finds a prepared work.
    if (prepare) {
        const HRESULT hr = prepare(task, work);
        if (FAILED(hr)) {
            destroy();
            return LogHr(hr, location, LOG_ERROR, u"%s: setting it up failed", what);
        }
    }
    // A new task has no parent yet, so no parent gets TASKMSG_CHILD_SHOW for this.
    if (desc.shown) ShowTask(task);
    if (!InrJoin(location, desc, task)) {
        destroy();
        return LogHr(E_FAIL, location, LOG_ERROR, u"%s: its task could not join the task tree under \"%s\"",
                     what, desc.parent ? desc.parent->GetName() : u"(the scene)");
    }
    if (out) *out = {task, work};
    return S_OK;
}

CTaskInfo* PushSceneTask(CTaskInfo* task) {
    if (!InrOnMainThread(SRC_LOC)) return nullptr;
    CTaskController* controller = InrController(SRC_LOC);
    return controller ? controller->SetNextRoot(task) : nullptr;
}

CTaskInfo* GetPendingSceneRoot() {
    return g_pTaskController ? g_pTaskController->GetPendingRoot() : nullptr;
}

bool SetTaskDrawPriority(CTaskInfo* task, DWORD priority) {
    if (!InrOnMainThread(SRC_LOC)) return false;
    CTaskController* controller = InrController(SRC_LOC);
    return controller && controller->SetDrawPriority(task, priority);
}

bool IsModalTaskRunning() {
    return g_pTaskController && IsTaskAlive(g_pTaskController->GetModalTask());
}

DWORD GetDrawPassMode() {
    return g_pTaskController ? g_pTaskController->GetDrawPassMode() : DRAW_PASS_MAIN;
}

HRESULT AddScreenCopyTarget(CTexture* texture) {
    if (!InrOnMainThread(SRC_LOC)) return E_TASK_WRONG_THREAD;
    CTaskController* controller = InrController(SRC_LOC);
    return controller ? controller->AddScreenCopyTarget(texture, nullptr) : E_TASK_NO_WORK;
}

HRESULT RemoveScreenCopyTarget(CTexture* texture) {
    if (!InrOnMainThread(SRC_LOC)) return E_TASK_WRONG_THREAD;
    CTaskController* controller = InrController(SRC_LOC);
    // Without a controller there is nothing to remove, so this is no failure, while adding answers
    // one.
    return controller ? controller->RemoveScreenCopyTarget(texture) : S_FALSE;
}

CEsMosaicArea* GetTaskDirtyArea() {
    if (!InrOnMainThread(SRC_LOC)) return nullptr;
    CTaskController* controller = InrController(SRC_LOC);
    return controller ? controller->GetFrameMosaicArea() : nullptr;
}

bool SetGamePartId(DWORD id) {
    if (id > GAME_PART_ID_MAX) {
        Log(SRC_LOC, LOG_ERROR, u"error : game part id %u", id);
        return false;
    }
    g_gamePartId = id;
    return true;
}

DWORD GetGamePartId() {
    return g_gamePartId;
}

STaskResult ReleaseTaskWorkFunc(CTaskInfo* task) {
    ITaskWork* work = nullptr;
    const HRESULT hr = GetTaskWork(task, &work);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    delete work;
    task->SetWork(nullptr);
    return TASK_DONE;
}

STaskResult NoWorkReleaseFunc(CTaskInfo* task) {
    if (task) task->SetWork(nullptr);
    return TASK_DONE;
}

STaskResult TaskDoneFunc(CTaskInfo*) {
    return TASK_DONE;
}

STaskResult EndTaskState(CTaskInfo* task) {
    if (task) task->End();
    return TASK_DONE;
}

CTWork_GamePart::~CTWork_GamePart() {
    // partTask is the screen task's owner slot. An ended task outlives this work until the
    // controller releases it, so EndTask has to detach the slot while the slot still exists. When
    // the task is gone already, the slot is null and nothing happens.
    EndTask(partTask);
}

STaskResult LeaveGamePart(CTaskInfo* task) {
    CTWork_GamePart* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK || !work->nextState) {
        Log(SRC_LOC, LOG_ERROR, u"error : game part : no next state");
        return TASK_ERROR;
    }
    // Read before the release, which deletes the work that holds it.
    task->SetMoveFunc(work->nextState, nullptr);
    // Releasing the work ends the screen task, whose End sends TASKMSG_CHILD_STATE to its parent;
    // with the default function set first, that message no longer reaches a handler that would use
    // the work being destroyed.
    task->SetMessageFunc(nullptr);
    if (!ReleaseTaskWork(task)) {
        Log(SRC_LOC, LOG_ERROR, u"error : game part : the work stays");
        return TASK_ERROR;
    }
    SetGamePartId(0);
    return TASK_DONE;
}

STaskResult StepToResumeFunc(CTaskInfo* task) {
    // Needs a stored resume function X: the null function makes X the move function. Without one,
    // the move function becomes null and the next RunMove reports a fatal error.
    if (task) task->SetMoveFunc(nullptr, nullptr);
    return TASK_DONE;
}
