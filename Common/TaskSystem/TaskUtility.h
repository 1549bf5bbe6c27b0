// The task API: every subsystem creates, starts, shows, ends and destroys its tasks through these
// functions, and gives each task a work object (its per-screen state). Functions marked "main
// thread" do nothing from any other thread but log an error and answer the value given.
//
// The usual life of a task: CreateChildTask (the task in an owner slot, its work, priorities and
// functions, then added under its parent or pushed as the next scene) -> ShowTask when it draws ->
// ... -> EndTask or KillTask -> released by the controller at the end of that frame (the work
// deleted, the owner slot null). CreateChildTask destroys the task itself when a step before the
// add fails.
#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <typeinfo>

#include "Common/TaskSystem/TaskInfo.h"
#include "Lib/app/Log.h"

class CTexture;
class CEsMosaicArea;
class CTaskController;

constexpr HRESULT E_TASK_PENDING_ROOT = MakeHr(0x80040200);  // a next scene root is already pending
constexpr HRESULT E_TASK_WRONG_THREAD = MakeHr(0x80040202);
constexpr HRESULT E_TASK_NO_WORK = MakeHr(0x80040203);
constexpr HRESULT E_TASK_BAD_CAST = MakeHr(0x80040204);

// Base of every work class; owned by its task's release function.
class ITaskWork {
public:
    virtual ~ITaskWork() = default;
};

// Creates works of one class and tells whether an existing work is of that class.
class ITaskWorkAlloc {
public:
    virtual ~ITaskWorkAlloc() = default;
    // A new work, null on failure; the location is diagnostic only.
    virtual ITaskWork* Create(const char* file, DWORD line) = 0;
    virtual bool IsKindOf(ITaskWork* work) = 0;
};

// The record whose address a child sends to its parent with message 16; the code and value
// belong to the sending work.
struct STaskResultMsg {
    CTaskInfo* task;
    DWORD code;
    DWORD value;
};

// "bad cast : from \"%s\"" with the work's run-time class, logged at the location.
void LogTaskWorkBadCast(const SSrcLoc* location, const ITaskWork* work);

// Checked cast of a work: null work -> out null, S_FALSE; a T -> 0; not a T -> 0x80040204
// (logged with the work's class).
template <class T>
HRESULT CastTaskWork(T** out, ITaskWork* work) {
    if (!out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *out = nullptr;
    if (!work) return S_FALSE;
    *out = dynamic_cast<T*>(work);
    if (*out) return S_OK;
    LogTaskWorkBadCast(SRC_LOC, work);
    return E_TASK_BAD_CAST;
}

// Checked cast of a task's work: 0; E_INVALIDARG for a null argument; 0x80040203 when the task
// has no work; 0x80040204 when the work is not a T. Failures are logged.
template <class T>
HRESULT GetTaskWorkAs(CTaskInfo* task, T** out) {
    if (out) *out = nullptr;
    if (!task || !out) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    ITaskWork* work = task->GetWork();
    if (!work) return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"error : Name=\"%s\"", task->GetName());
    return CastTaskWork(out, work);
}

// The allocator of work class T; it has no data, so callers make one where they need it.
template <class T>
class CTaskWorkAlloc : public ITaskWorkAlloc {
public:
    ITaskWork* Create(const char*, DWORD) override {
        try {
            return new T();
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    bool IsKindOf(ITaskWork* work) override {
        if (!work) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            Log(SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", E_POINTER);
            return false;
        }
        T* cast = nullptr;
        const HRESULT hr = CastTaskWork(&cast, work);
        if (hr != S_OK) {
            Log(SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
            return false;
        }
        return true;
    }
};

// Main thread (null). When the owner slot already holds a task, renames that task and returns
// it; otherwise a new task (not yet in the scene) is written into the slot, which it records.
// The location is not used.
CTaskInfo* CreateTask(const SSrcLoc* location, CTaskInfo** ownerSlot, const WCHAR* name);
// The task's work when the allocator accepts its class (release function unchanged); else a new
// work from the allocator, stored with the release function. Null, logged, for a null task, a
// work of another class or a failed creation. The type names the expected class in the log.
ITaskWork* AttachTaskWork(CTaskInfo* task, TaskFunc releaseFunc, ITaskWorkAlloc* alloc,
                          const std::type_info& type);
// The work pointer (null when none); E_INVALIDARG, logged, for a null argument.
HRESULT GetTaskWork(CTaskInfo* task, ITaskWork** out);
// Main thread (false). Null task -> false; a null parent makes a top-level task of the current
// scene. The third argument is not used.
bool AddTaskToParent(CTaskInfo* parent, CTaskInfo* task, DWORD unused);
// Null-safe End, then the owner slot is cleared.
void EndTask(CTaskInfo* task);
// Null-safe End; the move pass clears the owner slot.
void EndTaskKeepSlot(CTaskInfo* task);
void SetTaskEnable(CTaskInfo* task, bool on);
void ShowTask(CTaskInfo* task);
void HideTask(CTaskInfo* task);
void SetTaskShow(CTaskInfo* task, bool on);
// End, clear the owner slot, release the work, and disarm: the task only answers done until the
// controller releases it at the end of the frame.
void KillTask(CTaskInfo* task);
// Releases the work now; the release function becomes TaskDoneFunc. False, logged, when a work
// pointer is still set afterwards; a null task -> true.
bool ReleaseTaskWork(CTaskInfo* task);
// Main thread. A task in no ring is released and deleted at once (a work left attached is logged
// at the caller's file and line; a pending scene root is no longer pending); a linked one is
// killed and deleted at the end of the frame.
void DestroyTask(CTaskInfo* task, const char* file, DWORD line);

// Main thread (null). Makes the task the next scene root; answers the previous pending root.
CTaskInfo* PushSceneTask(CTaskInfo* task);
CTaskInfo* GetPendingSceneRoot();
// Main thread (false).
bool SetTaskDrawPriority(CTaskInfo* task, DWORD priority);
// The modal (quit-confirmation) task exists and is alive.
bool IsModalTaskRunning();
// 2 while drawing for the surface-copy targets, 0 in the main pass.
DWORD GetDrawPassMode();
// Main thread (0x80040202). A texture that receives a copy of the next finished frame.
HRESULT AddScreenCopyTarget(CTexture* texture);
// Main thread (0x80040202). 0 removed, 1 not registered.
HRESULT RemoveScreenCopyTarget(CTexture* texture);
// Main thread (null). The frame's mosaic area, to which screen objects add while they draw.
CEsMosaicArea* GetTaskDirtyArea();
// Records the running game part (0 none, 1 start-up and game start, 2 title, 3 extras,
// 4 adventure; at most 7). A larger id is logged and refused.
bool SetGamePartId(DWORD id);
DWORD GetGamePartId();

// The standard release function: deletes the work and clears the pointer; a broken task is a
// fatal error (-1).
STaskResult ReleaseTaskWorkFunc(CTaskInfo* task);
// Clears the work pointer without deleting anything.
STaskResult NoWorkReleaseFunc(CTaskInfo* task);
// Answers done and does nothing else.
STaskResult TaskDoneFunc(CTaskInfo* task);
// Ends its own task as CTaskInfo::End does and answers done: the root task's last state, which
// ends the program.
STaskResult EndTaskState(CTaskInfo* task);
// A wait of one frame: makes the task's resume function its move function and clears the
// resume function. Installed with a resume function X, X runs from the frame after next.
STaskResult StepToResumeFunc(CTaskInfo* task);

// How CreateChildTask lets a new task join the tree.
enum class ETaskJoin {
    Parent,     // under the parent; a null parent makes a top-level task of the current scene
    NextScene,  // the next scene's root; the parent is not used
};

// What a new task is given before it joins.
struct SChildTaskDesc {
    const WCHAR* what = u"task";  // the task as log lines name it: "message dialog"
    CTaskInfo* parent = nullptr;
    DWORD movePriority = 0;
    DWORD drawPriority = 0;
    TaskFunc move = nullptr;  // set when given
    TaskFunc draw = nullptr;  // set when given; a task without one is in no draw ring
    bool shown = false;       // shown (and so alive) before it joins
    ETaskJoin join = ETaskJoin::Parent;
    const WCHAR* name = u"";
    CTaskController* controller = nullptr;  // joins this controller's tree; null: the running one
};

// Where a new task's work comes from: a new work of a class, deleted with the task, or a work the
// caller keeps, held with the caller's release function.
struct STaskWorkSource {
    ITaskWorkAlloc* alloc = nullptr;
    const std::type_info* type = nullptr;
    ITaskWork* kept = nullptr;
    TaskFunc keptRelease = nullptr;
};

// The task and work that CreateChildTask made.
template <class TWork>
struct SChildTask {
    CTaskInfo* task = nullptr;
    TWork* work = nullptr;
};

// Main thread. The one creation of a task: CreateTask into the slot (a task already there is
// reused), the work attached, the description's priorities and functions set, `prepare` run (it
// may be empty), shown when asked, then joined. A failure of any step destroys the task (a kept
// work is detached first and stays the caller's), is logged in the description's words at the
// location and answered: prepare's result when prepare failed, else E_FAIL. `out` is written only
// on success.
HRESULT CreateChildTask(const SSrcLoc* location, CTaskInfo** slot, const SChildTaskDesc& desc,
                        const STaskWorkSource& source,
                        const std::function<HRESULT(CTaskInfo*, ITaskWork*)>& prepare,
                        SChildTask<ITaskWork>* out);

// CreateChildTask with a new work of class TWork; `prepare` gets the task and the typed work.
template <class TWork>
HRESULT CreateChildTask(
    const SSrcLoc* location, CTaskInfo** slot, const SChildTaskDesc& desc, SChildTask<TWork>* out,
    const std::type_identity_t<std::function<HRESULT(CTaskInfo*, TWork*)>>& prepare = {}) {
    CTaskWorkAlloc<TWork> alloc;
    STaskWorkSource source;
    source.alloc = &alloc;
    source.type = &typeid(TWork);
    SChildTask<ITaskWork> made;
    const HRESULT hr = CreateChildTask(
        location, slot, desc, source,
        [&prepare](CTaskInfo* task, ITaskWork* work) {
            return prepare ? prepare(task, static_cast<TWork*>(work)) : S_OK;
        },
        &made);
    if (SUCCEEDED(hr) && out) *out = {made.task, static_cast<TWork*>(made.work)};
    return hr;
}

// AttachTaskWork for work class T with ReleaseTaskWorkFunc.
template <class T>
T* AttachTaskWorkOf(CTaskInfo* task) {
    CTaskWorkAlloc<T> alloc;
    return static_cast<T*>(AttachTaskWork(task, ReleaseTaskWorkFunc, &alloc, typeid(T)));
}
// What a game part's entry state does first: a new work of class T for the part's task. A work
// still attached is the calling part's error (a logged box at the location); a failed attach is
// logged; both, and a null task, answer null.
ITaskWork* AttachPartWork(const SSrcLoc* location, CTaskInfo* task, ITaskWorkAlloc* alloc,
                          const std::type_info& type);
template <class T>
T* AttachPartWork(const SSrcLoc* location, CTaskInfo* task) {
    CTaskWorkAlloc<T> alloc;
    return static_cast<T*>(AttachPartWork(location, task, &alloc, typeid(T)));
}

// What a game part whose screen is a child task keeps on the root task: the screen task's owner
// slot and the state that follows the part (null until the screen has told). Destroying it ends
// the screen task.
class CTWork_GamePart : public ITaskWork {
public:
    ~CTWork_GamePart() override;

    CTaskInfo* partTask = nullptr;
    TaskFunc nextState = nullptr;
};
// Such a part's last state: its next state becomes the move function (the resume function
// cleared), the message function the default; the work is released at once and the game part
// id becomes 0. Without a part work or a next state, or when the work stays: logged, error result.
STaskResult LeaveGamePart(CTaskInfo* task);
