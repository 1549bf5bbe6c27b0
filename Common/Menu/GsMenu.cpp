/*
 * Holds the objects behind a menu's entries and answers questions about popup-menu tasks. The task
 * questions go through PopupWork, which yields null for a task of another kind, so a caller need
 * not know the kind beforehand.
 */
#include "Common/Menu/GsMenu.h"

#include "Common/TaskSystem/TaskInfo.h"
#include "Common/UserInterface/GsUIFItem.h"
#include "Lib/app/Log.h"

namespace GsMenu {

namespace {

// The work when the task is a popup menu; failures are logged with their HRESULT.
CTWork_PopupMenu* PopupWork(CTaskInfo* task) {
    if (!task) return nullptr;
    CTWork_PopupMenu* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) {
        Log(SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
        return nullptr;
    }
    return work;
}

}  // namespace

CMenu::~CMenu() {
    ClearEntries();
}

bool CMenu::AddEntry(std::unique_ptr<CMenuEntryObject> object) {
    if (!object) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The entry takes ownership; ClearEntries or the destructor deletes the object.
    m_Entries.push_back(SEntry{std::move(object)});
    return true;
}

void CMenu::ClearEntries() {
    for (SEntry& entry : m_Entries)
        entry.object.reset();
    m_Entries.clear();
}

void CTWork_PopupMenu::Close(DWORD result) {
    CTaskInfo* task = m_pTask;
    if (!task) return;
    // The parent receives the address of this local, so it must not keep the pointer after the
    // call. The task ends only after the parent has been told.
    STaskResultMsg message{task, result, 0};
    task->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
    task->End();
}

bool IsPopupMenuTask(CTaskInfo* task) {
    return PopupWork(task) != nullptr;
}

bool IsPopupMenuItemFocused(CTaskInfo* task) {
    const CTWork_PopupMenu* work = PopupWork(task);
    // A popup without a container has no entries that could hold the focus.
    if (!work || !work->m_pContainer) return false;
    for (const auto& [id, child] : work->m_pContainer->GetChildren()) {
        if (child->HasFocus()) return true;
    }
    return false;
}

void ReleaseMenuTexture() {}

}  // namespace GsMenu
