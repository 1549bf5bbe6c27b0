// The in-game menu's command screen: a column of command buttons, a panel for each of the three
// party members with their skill-row buttons, and the control guide. It runs the commands that
// need no other screen itself (skill rows, screen mode, quit, tutorial, scene selection, battle
// start), hands save, load, settings and the return to the title to the system functions, and
// asks its parent (the menu's root task) by notice for the status window. Main thread only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/TaskSystem/TaskUtility.h"

class CUserControlGuide;
namespace GsUIF {
class CControl;
class CItem;
struct SUIFNotify;
}  // namespace GsUIF
namespace GameMenu {
class CMenuResource;
}  // namespace GameMenu

namespace GameMenu {

// Command ids (the button ids and slot indices).
constexpr WORD MENU_CMD_SKILL = 0;
constexpr WORD MENU_CMD_STATUS = 1;
constexpr WORD MENU_CMD_ROW = 2;
constexpr WORD MENU_CMD_DECK = 3;
constexpr WORD MENU_CMD_TUTORIAL = 4;
constexpr WORD MENU_CMD_SAVE = 5;
constexpr WORD MENU_CMD_LOAD = 6;
constexpr WORD MENU_CMD_SCREEN = 7;
constexpr WORD MENU_CMD_SETTINGS = 8;
constexpr WORD MENU_CMD_SCENE_SELECT = 9;
constexpr WORD MENU_CMD_TITLE = 10;
constexpr WORD MENU_CMD_QUIT = 11;
constexpr WORD MENU_CMD_BATTLE = 12;
constexpr WORD MENU_COMMANDS = 13;
constexpr WORD MENU_ROW_BUTTON_FIRST = 13;  // member m, row r: 13 + 3m + r
constexpr WORD MENU_PARTY_BUTTON_FIRST = 22;
constexpr WORD MENU_BUTTONS = 25;

// Selection modes.
constexpr DWORD MENU_MODE_COMMANDS = 0;
constexpr DWORD MENU_MODE_SKILL_MEMBER = 1;
constexpr DWORD MENU_MODE_STATUS_MEMBER = 2;
constexpr DWORD MENU_MODE_ROWS = 3;
constexpr DWORD MENU_MODE_DECK = 4;
constexpr DWORD MENU_NO_PRESELECTION = 3;

constexpr DWORD MAIN_MENU_FADE_MS = 130;
constexpr DWORD MAIN_MENU_SLIDE_MS = 100;
constexpr DWORD MAIN_MENU_SCENE_FADE_MS = 200;
constexpr INT MAIN_MENU_SLIDE_X = -140;

// A button's place and label parts, by command.
struct SMenuCommandLayout {
    DWORD id;
    INT x, y, width, height;
    SSpritePart labels[3];
    const SSpritePart* plate;
    const SSpritePart* highlight;
};

// A skill-row button, relative to the member's panel.
struct SMenuRowButtonLayout {
    INT x, y, width, height;
    SSpritePart normal;
    SSpritePart marked;
    SSpritePart highlight;
};

struct SMenuButtonSlot {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
    bool greyed = false;
    bool marked = false;
    WORD alpha = 255;
    DWORD color = 0xFFFFFF;
    const SSpritePart* labels = nullptr;  // three, by state
    const SSpritePart* plate = nullptr;
    const SSpritePart* highlight = nullptr;
    const SSpritePart* markedPart = nullptr;
};

// The command tables: full, scene-selection play, tutorial play.
const SMenuCommandLayout* GetMenuCommandTable(DWORD flags, size_t* count);
extern const SMenuRowButtonLayout MENU_ROW_BUTTONS[3];

enum EMainMenuPhase : DWORD {
    MAIN_MENU_PHASE_NONE = 0,
    MAIN_MENU_PHASE_SHOW = 1,
    MAIN_MENU_PHASE_FADE_IN = 2,
    MAIN_MENU_PHASE_CLOSE = 3,
    MAIN_MENU_PHASE_FADE_OUT = 4,
    MAIN_MENU_PHASE_FOCUS = 5,
    MAIN_MENU_PHASE_COMMANDS = 6,
    MAIN_MENU_PHASE_TO_MEMBERS = 7,
    MAIN_MENU_PHASE_SLIDE_IN = 8,
    MAIN_MENU_PHASE_MEMBERS = 9,
    MAIN_MENU_PHASE_MEMBER_WAIT = 10,
    MAIN_MENU_PHASE_TO_COMMANDS = 11,
    MAIN_MENU_PHASE_SLIDE_OUT = 12,
    MAIN_MENU_PHASE_RUN = 13,
    MAIN_MENU_PHASE_QUERY = 14,
    MAIN_MENU_PHASE_SYSTEM = 15,
    MAIN_MENU_PHASE_QUIT = 16,
    MAIN_MENU_PHASE_LEFT = 17,
    MAIN_MENU_PHASE_STATUS = 18,
    MAIN_MENU_PHASE_SCENE_FADE = 19,
    MAIN_MENU_PHASE_SCENE_FADE_WAIT = 20,
    MAIN_MENU_PHASE_TUTORIAL_FADE = 21,
    MAIN_MENU_PHASE_TUTORIAL_FADE_WAIT = 22,
    MAIN_MENU_PHASES = 23,
};

class CTWork_MainMenu : public ITaskWork {
public:
    ~CTWork_MainMenu() override;

    HRESULT Setup(CTaskInfo* task, DWORD movePriority, DWORD drawPriority, CMenuResource* images,
                  CUserControlGuide* guide, BYTE* mouseDecision, DWORD flags);
    // E_INVALIDARG without a control; 0x8000000A without the images. The preselection and the mode
    // from the start mode, the focused id, the items, the guide and the row marks; phase 1.
    HRESULT Open(GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId, DWORD member, DWORD startMode);
    HRESULT Move(DWORD ms);
    HRESULT Draw();
    int OnMessage(const STaskResultMsg* notice);
    int OnItemNotify(const GsUIF::SUIFNotify* notify);
    // Entering the root item by the keys: backwards the last usable command, else command 0.
    GsUIF::CItem* FocusEntry(bool backward);

    HRESULT CreateItems(GsUIF::CItem* parentItem, WORD itemId);
    HRESULT SetGuide(bool memberSelection);
    // Marks the member's selected row among its row buttons. E_INVALIDARG for a member above 2;
    // E_FAIL for a missing one.
    HRESULT UpdateRowMarks(DWORD member);
    HRESULT RunCommand();
    HRESULT StartSystemFunction(DWORD function);
    void PlaceRowButtons();

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pSystem = nullptr;
    CTaskInfo* m_pQuery = nullptr;
    CTaskInfo* m_pFade = nullptr;
    CMenuResource* m_pImages = nullptr;
    CUserControlGuide* m_pGuide = nullptr;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pRootItem = nullptr;
    BYTE m_MouseDecision = 0;
    BYTE* m_pMouseDecision = nullptr;
    DWORD m_Flags = 0;
    DWORD m_Phase = MAIN_MENU_PHASE_NONE;
    SMenuButtonSlot m_Buttons[MENU_BUTTONS];
    CGsSprite m_Sprite;
    CCursorBlinkMotion m_Blink;
    DWORD m_Focused = 0;
    DWORD m_Mode = MENU_MODE_COMMANDS;
    DWORD m_Preselected = MENU_NO_PRESELECTION;
    DWORD m_Timer = 0;
    WORD m_Opacity = 0;
    DWORD m_SlideTimer = 0;
    INT m_OffsetX = 0;
    INT m_OffsetY = 0;
    INT m_Answer = 0;

private:
    using PhaseFunc = HRESULT (CTWork_MainMenu::*)(DWORD ms);
    static const PhaseFunc kPhases[MAIN_MENU_PHASES];

    HRESULT PhaseNone(DWORD ms);
    HRESULT PhaseShow(DWORD ms);
    HRESULT PhaseFadeIn(DWORD ms);
    HRESULT PhaseClose(DWORD ms);
    HRESULT PhaseFadeOut(DWORD ms);
    HRESULT PhaseFocus(DWORD ms);
    HRESULT PhaseCommands(DWORD ms);
    HRESULT PhaseToMembers(DWORD ms);
    HRESULT PhaseSlideIn(DWORD ms);
    HRESULT PhaseMembers(DWORD ms);
    HRESULT PhaseMemberWait(DWORD ms);
    HRESULT PhaseToCommands(DWORD ms);
    HRESULT PhaseSlideOut(DWORD ms);
    HRESULT PhaseRun(DWORD ms);
    HRESULT PhaseQuery(DWORD ms);
    HRESULT PhaseSystem(DWORD ms);
    HRESULT PhaseQuit(DWORD ms);
    HRESULT PhaseLeft(DWORD ms);
    HRESULT PhaseStatus(DWORD ms);
    HRESULT PhaseSceneFade(DWORD ms);
    HRESULT PhaseSceneFadeWait(DWORD ms);

    // Message 16 {this task, code, value} to the parent; code 4 with the name and pointer.
    void InrTellParent(DWORD code, DWORD value, const WCHAR* name = nullptr, const void* pointer = nullptr);
    // The slide between the commands (t 0) and the member selection (t 1).
    void InrApplySlide(float t);
    void InrSetCommandsEnabled(bool on);
    void InrSetRowButtonsEnabled(bool on);
    HRESULT InrCreatePartyButtons();
    void InrDeletePartyButtons();
    void InrFocus(WORD id);
    HRESULT InrAskQuery(WORD id);
    HRESULT InrQueueButton(const SMenuButtonSlot& slot, bool highlight);
    bool m_SceneFadeTutorial = false;
};

}  // namespace GameMenu

// E_INVALIDARG for null images, guide, control or byte pointer; E_OUTOFMEMORY when the task or
// work can't be made; a failed setup or open is answered and leaves no task.
HRESULT StartMainMenu(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                      GameMenu::CMenuResource* images, CUserControlGuide* guide, GsUIF::CControl* control,
                      GsUIF::CItem* parentItem, WORD itemId, BYTE* mouseDecision, DWORD flags, DWORD member,
                      DWORD startMode);
