/*
 * Runs the functions stored in a task, carries messages between a task, its parent and its
 * children, and keeps the ring of children in priority order. State changes write the flags word
 * first and send the messages after, so a handler that looks at the flags sees the new state.
 * Default device and message functions stand in for null, so those pointers are called without a
 * test; the move, draw and release functions may be null and are tested first.
 */
#include "Common/TaskSystem/TaskInfo.h"

#include <new>

#include "Lib/app/ExitError.h"
#include "Lib/app/Log.h"

namespace {

bool DefaultDeviceFunc(CTaskInfo*) {
    return true;
}

int DefaultMessageFunc(CTaskInfo*, DWORD, DWORD_PTR) {
    return 0;
}

DWORD_PTR TaskArg(CTaskInfo* task) {
    return reinterpret_cast<DWORD_PTR>(task);
}

}  // namespace

STaskResult CBasicTask::Run(CTaskInfo* task) {
    if (!m_pfnRun) {
        Log(SRC_LOC, LOG_ERROR, u"null ptr : prio=0x%08x", GetPriority());
        return TASK_ERROR;
    }
    // A draw node finds its task through the owner set in the CTaskInfo constructor; a move node
    // is part of the task itself, hence the cast of this.
    if (!task) task = Owner() ? static_cast<CTaskInfo*>(Owner()) : dynamic_cast<CTaskInfo*>(this);
    return m_pfnRun(task);
}

void CBasicTask::SetFunc(TaskFunc func, TaskFunc resume) {
    // The old resume function is read here before the next line overwrites it. After SetFunc(A,
    // B), SetFunc(nullptr, nullptr) makes B the run function with no resume left; a second such
    // call leaves no run function at all.
    m_pfnRun = func ? func : m_pfnResume;
    m_pfnResume = resume;
}

CTaskInfo::CTaskInfo()
    : m_pfnLostDevice(DefaultDeviceFunc),
      m_pfnResetDevice(DefaultDeviceFunc),
      m_pfnMessage(DefaultMessageFunc) {
    m_Draw.SetOwner(this);
}

CTaskInfo::~CTaskInfo() {
    DetachOwnerSlot();
}

void CTaskInfo::SetLostDeviceFunc(TaskDeviceFunc func) {
    m_pfnLostDevice = func ? func : DefaultDeviceFunc;
}

void CTaskInfo::SetResetDeviceFunc(TaskDeviceFunc func) {
    m_pfnResetDevice = func ? func : DefaultDeviceFunc;
}

void CTaskInfo::SetMessageFunc(TaskMessageFunc func) {
    m_pfnMessage = func ? func : DefaultMessageFunc;
}

STaskResult CTaskInfo::RunMove() {
    if (!GetMoveFunc()) {
        Log(SRC_LOC, LOG_ERROR, u"null ptr : Name=\"%s\", MvPrio=%u, DrPrio=%u", GetName(), GetMvPrio(),
            GetDrPrio());
        ReportExitErrorHr(SRC_LOC, E_FAIL);
        return TASK_ERROR;
    }
    return Run(this);
}

STaskResult CTaskInfo::RunDraw() {
    if (!GetDrawFunc()) {
        Log(SRC_LOC, LOG_ERROR, u"null ptr : Name=\"%s\", MvPrio=%u, DrPrio=%u", GetName(), GetMvPrio(),
            GetDrPrio());
        ReportExitErrorHr(SRC_LOC, E_FAIL);
        return TASK_ERROR;
    }
    return m_Draw.Run(this);
}

void CTaskInfo::ReleaseWork() {
    if (m_pParent) m_pParent->SendMessage(TASKMSG_CHILD_RELEASE, TaskArg(this));
    if (!m_pfnRelease) {
        Log(SRC_LOC, LOG_ERROR, u"null ptr : Name=\"%s\", MvPrio=%u, DrPrio=%u", GetName(), GetMvPrio(),
            GetDrPrio());
        return;
    }
    m_pfnRelease(this);
    // Cleared after the call, so a release function set from inside the release does not survive;
    // KillTask and ReleaseTaskWork set theirs afterwards.
    m_pfnRelease = nullptr;
}

int CTaskInfo::SendMessageToParent(DWORD msg, DWORD_PTR arg) {
    return m_pParent ? m_pParent->SendMessage(msg, arg) : 0;
}

void CTaskInfo::SendMessageToChildren(DWORD msg, DWORD_PTR arg) {
    for (CChain* node = m_Children.Next(); node != &m_Children;) {
        // Read before the call, so that the handler may unlink its own child without breaking the
        // walk.
        CChain* next = node->Next();
        FromMoveNode(node)->SendMessage(msg, arg);
        node = next;
    }
}

int CTaskInfo::BroadcastMessage(DWORD msg, DWORD_PTR arg) {
    for (CChain* node = m_Children.Next(); node != &m_Children;) {
        CChain* next = node->Next();
        CTaskInfo* child = FromMoveNode(node);
        // A failure deeper down was logged where it happened.
        const int deep = child->BroadcastMessage(msg, arg);
        if (deep < 0) return deep;
        const int own = child->SendMessage(msg, arg);
        if (own < 0) return LogDxAndPass(SRC_LOC, own);
        node = next;
    }
    return 0;
}

void CTaskInfo::Start() {
    m_Flags |= TASK_ALIVE;
    SendMessage(TASKMSG_STATE, 1);
    SendMessageToParent(TASKMSG_CHILD_STATE, TaskArg(this));
}

void CTaskInfo::End() {
    // Clears every flag, TASK_KEEP and TASK_SUSPENDED included; the children only get a message,
    // and their own flags stay unless a handler changes them.
    m_Flags = 0;
    SendMessage(TASKMSG_STATE, 0);
    SendMessageToChildren(TASKMSG_PARENT, 0);
    SendMessageToParent(TASKMSG_CHILD_STATE, TaskArg(this));
}

void CTaskInfo::Show() {
    m_Flags |= TASK_ALIVE | TASK_SHOWN;
    SendMessage(TASKMSG_SHOW, 1);
    SendMessageToChildren(TASKMSG_PARENT, 1);
    SendMessageToParent(TASKMSG_CHILD_SHOW, TaskArg(this));
}

void CTaskInfo::Hide() {
    m_Flags &= ~TASK_SHOWN;
    SendMessage(TASKMSG_SHOW, 0);
    SendMessageToParent(TASKMSG_CHILD_SHOW, TaskArg(this));
}

bool CTaskInfo::AddChild(CTaskInfo* child) {
    // The top of this task's own tree has no parent, so only the ancestor test keeps it from being
    // linked below itself.
    if (!child || child->m_pParent || child == this || HasDescendant(child, true) || HasAncestor(child))
        return false;
    CChain* at = m_Children.Next();
    // Equal priorities are passed over, so equals keep the order of adding: 20 added to 10, 20, 30
    // stops at 30 and goes in before it. With no higher child the walk ends on the ring's head,
    // and the task becomes the last.
    while (at != &m_Children && at->GetPriority() <= child->GetMvPrio())
        at = at->Next();
    at->Link(child, true);
    child->m_pParent = this;
    return true;
}

void CTaskInfo::UnlinkMove() {
    Unlink();
    m_pParent = nullptr;
}

bool CTaskInfo::HasAncestor(const CTaskInfo* task) const {
    if (!task) return false;
    for (const CTaskInfo* p = m_pParent; p; p = p->m_pParent) {
        if (p == task) return true;
    }
    return false;
}

bool CTaskInfo::HasDescendant(const CTaskInfo* task, bool deep) {
    if (!task) return false;
    for (CChain* node = m_Children.Next(); node != &m_Children; node = node->Next()) {
        CTaskInfo* child = FromMoveNode(node);
        if (child == task || (deep && child->HasDescendant(task, true))) return true;
    }
    return false;
}

void CTaskInfo::SetName(const WCHAR* name) {
    try {
        if (name) {
            m_Name = name;
        } else {
            m_Name.clear();
            m_Name.shrink_to_fit();
        }
    } catch (const std::bad_alloc&) {
        m_Name.clear();
        LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
}

void CTaskInfo::DetachOwnerSlot() {
    if (m_ppOwnerSlot) *m_ppOwnerSlot = nullptr;
    // Forgotten, so that a later call, the destructor's included, cannot write into a variable
    // that its owner has reused.
    m_ppOwnerSlot = nullptr;
}

bool IsTaskAlive(const CTaskInfo* task) {
    return task && (task->GetStateFlags() & TASK_ALIVE);
}
