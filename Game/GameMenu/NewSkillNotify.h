// The skill-get notice: the skills that party members acquired since the menu last opened, shown
// one after another in the item notice's window before the main menu, under a line naming the
// member. Each skill is drawn as a skill button of the skill set screen that slides in from the
// right and out to the left; decide or the left button goes on to the next, cancel or the right
// button closes the notice at once. The menu's root task polls whether the task in its slot is
// still alive; on ending the task writes 1 through the caller's byte when a mouse button made the
// last decision, else 0. Main thread only.
#pragma once

#include <vector>

#include "Game/GameMenu/GameMenu.h"
#include "Game/GameMenu/NoticeWindow.h"
#include "Game/StatusWindow/SkillEntry.h"
#include "Game/StatusWindow/StatusText.h"
#include "Game/datachar/SkillData.h"

namespace StatusWindow {
class CStatusWindowResource;
}  // namespace StatusWindow

namespace GameMenu {

// The menu's entries (SNewSkillEntry), in the order it collects them: party slot order, then each
// member's owned-skill order. The owned skills outlive the notice.
using CNewSkillList = std::vector<SNewSkillEntry>;

extern const WCHAR* const NEW_SKILL_TEXT_FILE;  // "AppGetText.vyk"
// What goes on to the next skill (decide, left click) and what closes the notice (cancel, right
// click).
constexpr ULONGLONG NEW_SKILL_NEXT_KEYS = 0x81;
constexpr ULONGLONG NEW_SKILL_CLOSE_KEYS = 0x102;
constexpr ULONGLONG NEW_SKILL_MOUSE = 0x3;
constexpr ULONGLONG NEW_SKILL_RIGHT_CLICK = 0x2;
constexpr POINT NEW_SKILL_BUTTON_IN{382, 309};
constexpr POINT NEW_SKILL_BUTTON_REST{282, 309};
constexpr POINT NEW_SKILL_BUTTON_OUT{182, 309};

enum ENewSkillNotifyPhase : DWORD {
    NEW_SKILL_NOTIFY_ENDED = 0,
    NEW_SKILL_NOTIFY_TEXT = 1,
    NEW_SKILL_NOTIFY_IMAGES = 2,
    NEW_SKILL_NOTIFY_WINDOW = 3,
    NEW_SKILL_NOTIFY_SHOW = 4,
    NEW_SKILL_NOTIFY_FADE_IN = 5,
    NEW_SKILL_NOTIFY_CLOSE = 6,
    NEW_SKILL_NOTIFY_FADE_OUT = 7,
    NEW_SKILL_NOTIFY_NEXT = 8,
    NEW_SKILL_NOTIFY_BUTTON = 9,
    NEW_SKILL_NOTIFY_SLIDE_IN = 10,
    NEW_SKILL_NOTIFY_WAIT = 11,
    NEW_SKILL_NOTIFY_LEAVE = 12,
    NEW_SKILL_NOTIFY_SLIDE_OUT = 13,
};

class CTWork_NewSkillNotify : public ITaskWork {
public:
    ~CTWork_NewSkillNotify() override;

    // Null task, images or list: E_INVALIDARG; E_OUTOFMEMORY when the list can't be copied. The
    // task stays hidden until the notice is ready.
    HRESULT Setup(CTaskInfo* task, BYTE* decision, StatusWindow::CStatusWindowResource* images,
                  const CNewSkillList* list);
    HRESULT Move(DWORD frameTime);
    HRESULT Draw();
    // The first entry onto the button, with its member's line; an empty list goes to the fade-out.
    HRESULT NextSkill();
    // The member's line of "AppGetText.vyk" into the notice picture. E_INVALIDARG without a member
    // or a skill.
    HRESULT LoadMemberText(const SNewSkillEntry& entry);

    CTaskInfo* m_Task = nullptr;
    StatusWindow::CStatusWindowResource* m_pImages = nullptr;
    BYTE* m_Decision = nullptr;
    BYTE m_DecisionWork = 0;
    CNewSkillList m_List;
    DWORD m_Phase = NEW_SKILL_NOTIFY_ENDED;
    SSkillEntry m_Button{};
    WORD m_ButtonAlpha = 0;
    CTextFieldCharTextureBuffer m_Glyphs;
    StatusWindow::CStatusText m_Texts[2];
    CGsSprite m_Sprite;
    DWORD m_Timer = 0;
    CNoticeWindow m_Window;
    DWORD m_Alpha = 0;  // the notice's, 0..255
    bool m_MemberTextLoaded = false;
    bool m_PagesMade = false;

private:
    // The button's slide over 130 ms between the points, the alpha between its ends; true at the end.
    bool InrSlide(DWORD frameTime, POINT from, POINT to, WORD alphaFrom, WORD alphaTo);
};

}  // namespace GameMenu

// Creates the notice task in the slot under the parent; the task copies the list. E_INVALIDARG
// (logged) without the images or the list; a failed task or work is logged and E_OUTOFMEMORY.
HRESULT StartNewSkillNotify(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                            BYTE* decision, StatusWindow::CStatusWindowResource* images,
                            const GameMenu::CNewSkillList* list);
