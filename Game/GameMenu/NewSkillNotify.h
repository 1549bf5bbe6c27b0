// The skill-get notice: the skills that party members acquired since the menu last opened, shown
// one after another in the item notice's window before the main menu. Each skill is drawn as a
// skill button of the skill set screen that slides in from the right and out to the left; decide
// or the left button goes on to the next, cancel or the right button closes the notice at once.
// The menu's root task polls whether the task in its slot is still alive; on ending the task
// writes 1 through the caller's byte when a mouse button made the last decision, else 0.
// Main thread only.
#pragma once

#include <vector>

#include "Common/TaskSystem/TaskUtility.h"
#include "Game/datachar/SkillData.h"

class CCharData;
namespace StatusWindow {
class CStatusWindowResource;
}  // namespace StatusWindow

namespace GameMenu {

// One announced skill: the member who acquired it and a copy of the owned skill record.
struct SNewSkillEntry {
    CCharData* member;
    SCharSkill skill;
};
// In the order the menu collects them: party slot order, then each member's owned-skill order.
using CNewSkillList = std::vector<SNewSkillEntry>;

}  // namespace GameMenu

// Creates the notice task in the slot under the parent; the task copies the list. E_INVALIDARG
// (logged) without the images or the list; a failed task or work is logged and E_OUTOFMEMORY.
HRESULT StartNewSkillNotify(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                            BYTE* decision, StatusWindow::CStatusWindowResource* images,
                            const GameMenu::CNewSkillList* list);
