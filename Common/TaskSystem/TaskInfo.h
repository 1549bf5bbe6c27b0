// Task records. A task (`CTaskInfo`) is at once a node of its parent's ring (its move node,
// ordered by `MvPrio`), the owner of a node in the scene's draw ring (its draw node, ordered by
// `DrPrio`) and the head of the ring of its own children. Nothing here allocates, locks or
// knows about frames; everything runs on the main thread.
#pragma once

#include <string>

#include "Lib/app/Chain.h"
#include "Platform/win/WinError.h"

class CTaskInfo;
class ITaskWork;

// The result of every task function.
struct STaskResult {
    INT code;
    friend constexpr bool operator==(STaskResult, STaskResult) = default;
};
inline constexpr STaskResult TASK_DONE{0};   // done for this frame
inline constexpr STaskResult TASK_END{1};    // the frame loop stops, the program ends normally
inline constexpr STaskResult TASK_AGAIN{2};  // run again at once, in the same frame
inline constexpr STaskResult TASK_ERROR{-1};

using TaskFunc = STaskResult (*)(CTaskInfo* task);
using TaskDeviceFunc = bool (*)(CTaskInfo* task);
// The argument is pointer-sized: messages 3, 4, 5 and 16 carry addresses.
using TaskMessageFunc = int (*)(CTaskInfo* task, DWORD msg, DWORD_PTR arg);

// State flags.
constexpr DWORD TASK_ALIVE = 0x1;       // the move pass runs the task
constexpr DWORD TASK_SHOWN = 0x2;       // the draw pass runs its draw function
constexpr DWORD TASK_SUSPENDED = 0x4;   // neither moved nor drawn; a run-again loop stops
constexpr DWORD TASK_KEEP = 0x10;       // moves along on scene pushes and pops
constexpr DWORD TASK_FROZEN = 0x20;     // skipped with its subtree while the modal task lives
constexpr DWORD TASK_NEW = 0x80000000;  // added this frame: not moved before the next frame

// Task messages of the task system (arguments in the comments).
constexpr DWORD TASKMSG_STATE = 1;          // to itself: 1 started, 0 ended
constexpr DWORD TASKMSG_SHOW = 2;           // to itself: 1 shown, 0 hidden
constexpr DWORD TASKMSG_CHILD_RELEASE = 3;  // to the parent: the child, whose work is being released
constexpr DWORD TASKMSG_CHILD_STATE = 4;    // to the parent: the child, started or ended
constexpr DWORD TASKMSG_CHILD_SHOW = 5;     // to the parent: the child, shown or hidden
constexpr DWORD TASKMSG_PARENT = 6;         // to each direct child: 0 parent ended, 1 parent shown
constexpr DWORD TASKMSG_SAVE = 7;           // a save is about to be written
constexpr DWORD TASKMSG_CLOSE = 8;          // the application is closing
constexpr DWORD TASKMSG_ACTIVATE = 9;       // 1 activated, 0 deactivated
constexpr DWORD TASKMSG_SETTINGS = 10;      // the settings were applied
constexpr DWORD TASKMSG_RESULT = 16;        // to the parent: address of an STaskResultMsg (TaskUtility)

// A ring node that carries a task function and the function that replaces it when it is
// cleared (a one-level call and return for task functions).
class CBasicTask : public CChain {
public:
    CBasicTask() = default;
    // Calls the run function with the task, or with the task this node stands for when the
    // task is null. Without a run function: logs "null ptr : prio=0x%08x" and answers -1.
    virtual STaskResult Run(CTaskInfo* task);

    TaskFunc GetRunFunc() const { return m_pfnRun; }
    TaskFunc GetResumeFunc() const { return m_pfnResume; }
    // A function becomes the run function; null makes the stored resume function the run
    // function. The stored resume function becomes the given one in both cases.
    void SetFunc(TaskFunc func, TaskFunc resume);

private:
    TaskFunc m_pfnRun = nullptr;
    TaskFunc m_pfnResume = nullptr;
};

class CTaskInfo : public CBasicTask {
public:
    // Rings empty, priorities 0, flags 0, no name, no functions but the three defaults.
    CTaskInfo();
    // Clears the owner slot and frees the name; the caller has unlinked both nodes before.
    ~CTaskInfo() override;

    // The task whose move node, or whose draw node, this is.
    static CTaskInfo* FromMoveNode(CChain* node) {
        return static_cast<CTaskInfo*>(static_cast<CBasicTask*>(node));
    }
    static CTaskInfo* FromDrawNode(CChain* node) { return static_cast<CTaskInfo*>(node->Owner()); }

    DWORD GetMvPrio() const { return GetPriority(); }
    void SetMvPrio(DWORD priority) { SetPriority(priority); }
    DWORD GetDrPrio() const { return m_Draw.GetPriority(); }
    // Only the number: a linked draw node keeps its place (see CTaskController::SetDrawPriority).
    void SetDrPrio(DWORD priority) { m_Draw.SetPriority(priority); }
    CBasicTask& DrawNode() { return m_Draw; }
    const CBasicTask& DrawNode() const { return m_Draw; }
    CChain& Children() { return m_Children; }
    CTaskInfo* GetParent() const { return m_pParent; }

    DWORD GetStateFlags() const { return m_Flags; }
    void SetStateFlags(DWORD flags) { m_Flags = flags; }
    void SetStateFlag(DWORD bits, bool on) { m_Flags = on ? (m_Flags | bits) : (m_Flags & ~bits); }

    ITaskWork* GetWork() const { return m_pWork; }
    void SetWork(ITaskWork* work) { m_pWork = work; }

    TaskFunc GetMoveFunc() const { return GetRunFunc(); }
    TaskFunc GetDrawFunc() const { return m_Draw.GetRunFunc(); }
    TaskFunc GetReleaseFunc() const { return m_pfnRelease; }
    void SetMoveFunc(TaskFunc func, TaskFunc resume) { SetFunc(func, resume); }
    void SetDrawFunc(TaskFunc func, TaskFunc resume) { m_Draw.SetFunc(func, resume); }
    void SetReleaseFunc(TaskFunc func) { m_pfnRelease = func; }
    // Null restores the default: true, true and 0.
    void SetLostDeviceFunc(TaskDeviceFunc func);
    void SetResetDeviceFunc(TaskDeviceFunc func);
    void SetMessageFunc(TaskMessageFunc func);

    // The move or draw function once. Without one: logs the task, reports E_FAIL as a fatal
    // error and answers -1.
    STaskResult RunMove();
    STaskResult RunDraw();
    // Message 3 to the parent, then the release function once (it is cleared). Without one,
    // logs an error.
    void ReleaseWork();
    bool CallLostDeviceFunc() { return m_pfnLostDevice(this); }
    bool CallResetDeviceFunc() { return m_pfnResetDevice(this); }

    int SendMessage(DWORD msg, DWORD_PTR arg) { return m_pfnMessage(this, msg, arg); }
    // 0 without a parent.
    int SendMessageToParent(DWORD msg, DWORD_PTR arg);
    // Each direct child in ring order; answers ignored.
    void SendMessageToChildren(DWORD msg, DWORD_PTR arg);
    // The subtree below this task, deepest first (each child's subtree before the child); this
    // task itself is not called. The first negative answer stops the walk, is logged and is
    // returned; 0 otherwise.
    int BroadcastMessage(DWORD msg, DWORD_PTR arg);

    // Alive; messages 1 (1) to itself, 4 (this) to the parent.
    void Start();
    // Flags word 0; messages 1 (0) to itself, 6 (0) to each child, 4 (this) to the parent. The
    // task stays linked; the controller releases it at the end of the frame.
    void End();
    // Alive and shown; messages 2 (1) to itself, 6 (1) to each child, 5 (this) to the parent.
    void Show();
    // Shown cleared; messages 2 (0) to itself, 5 (this) to the parent.
    void Hide();

    // Refused (false, nothing changed) for null, a task with a parent, this task, a descendant
    // or an ancestor. Otherwise placed after the children of lower or equal `MvPrio`.
    bool AddChild(CTaskInfo* child);
    // Out of the parent's (or the scene's) ring, parent cleared; draw node and children stay.
    void UnlinkMove();
    bool HasAncestor(const CTaskInfo* task) const;
    bool HasDescendant(const CTaskInfo* task, bool deep);

    // Null deletes the name.
    void SetName(const WCHAR* name);
    const WCHAR* GetName() const { return m_Name.c_str(); }

    // The creator's variable that points to this task, cleared when the task dies.
    void SetOwnerSlot(CTaskInfo** slot) { m_ppOwnerSlot = slot; }
    CTaskInfo** GetOwnerSlot() const { return m_ppOwnerSlot; }
    // Writes null into the owner slot, if any, and forgets it.
    void DetachOwnerSlot();

private:
    std::u16string m_Name;
    CBasicTask m_Draw;
    TaskFunc m_pfnRelease = nullptr;
    CTaskInfo* m_pParent = nullptr;
    CChain m_Children;
    DWORD m_Flags = 0;
    ITaskWork* m_pWork = nullptr;
    TaskDeviceFunc m_pfnLostDevice;
    TaskDeviceFunc m_pfnResetDevice;
    TaskMessageFunc m_pfnMessage;
    CTaskInfo** m_ppOwnerSlot = nullptr;
};

// The task is not null and its alive flag is set.
bool IsTaskAlive(const CTaskInfo* task);
