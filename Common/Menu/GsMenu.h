// The menu module: the menu object the adventure part keeps, the popup-menu task work with the
// questions other screens ask about a task that may be one, and the release of the module's
// shared base texture at shutdown. Main thread only.
#pragma once

#include <list>
#include <memory>

#include "Common/TaskSystem/TaskUtility.h"

class CTaskInfo;

namespace GsUIF {
class CItem;
}

namespace GsMenu {

// What one menu entry owns; it goes with its entry.
class CMenuEntryObject {
public:
    virtual ~CMenuEntryObject() = default;
};

class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // A null object is refused.
    bool AddEntry(std::unique_ptr<CMenuEntryObject> object);
    // Deletes every entry's object, then every entry.
    void ClearEntries();
    size_t GetEntryCount() const { return m_Entries.size(); }
    GsUIF::CItem* GetItem() const { return m_pItem; }

private:
    struct SEntry {
        std::unique_ptr<CMenuEntryObject> object;
    };

    GsUIF::CItem* m_pItem = nullptr;
    std::list<SEntry> m_Entries;
};

// A popup menu's work: its task and the container item whose children are its entries.
class CTWork_PopupMenu : public ITaskWork {
public:
    CTaskInfo* m_pTask = nullptr;
    GsUIF::CItem* m_pContainer = nullptr;

    // Tells the parent task the result (task message 16 with {task, result}), then ends the task.
    void Close(DWORD result);
};

// False for a null task and for a task whose work is none or not a popup menu (logged).
bool IsPopupMenuTask(CTaskInfo* task);
// True when the task is a popup menu and one of its entries has the focus.
bool IsPopupMenuItemFocused(CTaskInfo* task);

// The shared base texture is never loaded: nothing is held to release.
void ReleaseMenuTexture();

}  // namespace GsMenu
