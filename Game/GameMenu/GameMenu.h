// The in-game menu, opened by the adventure as a new scene over a picture of its last frame. The
// entry task (the scene root) keeps that picture as the backdrop, owns the menu images, starts the
// root task and relays the menu's outcome into the caller's result record; the root task shows the
// menu background, the play time and version, announces newly acquired skills, runs the main menu
// and opens the status window for the command chosen, back to the main menu each time it closes.
// Main thread only.
#pragma once

#include <vector>

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/WindowControl/InterruptBg.h"
#include "Game/GameMenu/MenuImages.h"
#include "Game/StatusWindow/StatusWindowResource.h"

class CCharData;
struct SCharSkill;
namespace GsUIF {
class CControl;
class CItem;
}  // namespace GsUIF

// Option flags of a request; the same word travels to the root task and the main menu.
constexpr DWORD GAME_MENU_CAN_SAVE = 0x1;
constexpr DWORD GAME_MENU_CAN_LOAD = 0x2;
constexpr DWORD GAME_MENU_BATTLE_PREPARE = 0x10;
constexpr DWORD GAME_MENU_SCENE_SELECT = 0x20;
constexpr DWORD GAME_MENU_TUTORIAL = 0x40;
constexpr DWORD GAME_MENU_CAPTURE = 0x10000000;  // with GAME_MENU_CAN_SAVE: capture the screen for a save

// Result codes.
constexpr DWORD GAME_MENU_CLOSED = 0;
constexpr DWORD GAME_MENU_LOAD = 1;          // value: the slot
constexpr DWORD GAME_MENU_SCENE_SELECTION = 2;  // in tutorial play: end the tutorial
constexpr DWORD GAME_MENU_TITLE = 3;
constexpr DWORD GAME_MENU_JUMP = 4;  // value: the scenario name, pointer: the label

// Kept by the caller across openings.
struct SGameMenuResult {
    BYTE mouseDecision;  // 1: the last decision was made with a mouse button
    DWORD code;
    DWORD_PTR value;  // a slot number, or (code 4) the scenario name as a WCHAR pointer
    const void* pointer;
};

// Read only during StartGameMenu.
struct SGameMenuRequest {
    SGameMenuResult* result;
    DWORD flags;
    CCharData* enemy;  // battle preparation: the coming battle's enemy; else null
};

// The notice a menu task sends its parent (task message 16). Code 4 (the jump into a scenario)
// carries its scenario name and label in the text fields; the others only the head.
struct SGameMenuNotice {
    STaskResultMsg head;
    const WCHAR* name;
    const void* pointer;
};

// Notices between the menu's tasks.
constexpr DWORD MENU_NOTICE_LOAD = 1;
constexpr DWORD MENU_NOTICE_TITLE = 2;  // main menu -> root; the root tells the entry 3
constexpr DWORD MENU_NOTICE_SCENE_SELECT = 3;  // main menu -> root; the root tells the entry 2
constexpr DWORD MENU_NOTICE_JUMP = 4;
constexpr DWORD MENU_NOTICE_BACKDROP_RELEASE = 5;  // root -> entry
constexpr DWORD MENU_NOTICE_CLOSED = 6;  // main menu -> root
constexpr DWORD MENU_NOTICE_RESTORE_BACKDROP = 6;  // root -> entry
constexpr DWORD MENU_NOTICE_SKILL = 7;   // main menu -> root (value: member)
constexpr DWORD MENU_NOTICE_HIDE_BACKDROP = 7;  // root -> entry
constexpr DWORD MENU_NOTICE_STATUS = 8;
constexpr DWORD MENU_NOTICE_DECK = 9;

// Task priorities inside the menu scene.
constexpr DWORD GAME_MENU_ROOT_DRAW_PRIORITY = 10;
constexpr DWORD GAME_MENU_WAIT_MS = 100;
constexpr WORD GAME_MENU_ROOT_ITEM_ID = 2000;
constexpr DWORD GAME_MENU_NO_MEMBER = 0xFFFFFFFF;
constexpr DWORD GAME_MENU_NO_SCREEN = 5;
constexpr UINT GAME_MENU_SPRITE_QUADS = 100;

// What the entry task hands the root task.
struct SGameMenuRootRequest {
    CTaskInfo* parent;
    DWORD movePriority;
    DWORD drawPriority;
    BYTE* mouseDecision;
    BYTE* unused;
    GameMenu::CMenuResource* images;  // null: the root loads its own
    DWORD flags;
    GsUIF::CControl* control;
    GsUIF::CItem* parentItem;
    WORD itemId;
    CCharData* enemy;
};

namespace GameMenu {

enum EGameMenuInterPhase : DWORD {
    GAME_MENU_INTER_PHASE_NONE = 0,
    GAME_MENU_INTER_PHASE_START = 1,  // the backdrop and the root start
    GAME_MENU_INTER_PHASE_WAIT = 2,   // until the root has gone
};

class CTWrok_GameMenuInter : public ITaskWork {
public:
    // Removes the copy target, kills the root and the backdrop, releases the textures and images.
    ~CTWrok_GameMenuInter() override;

    // The screen copy, registered as a copy target: the adventure's last frame lands in it.
    HRESULT Setup();
    HRESULT Move(DWORD ms);
    // Message 16 from the root task.
    int OnMessage(const SGameMenuNotice* notice);

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pRoot = nullptr;
    CTaskInfo* m_pCaller = nullptr;
    EGameMenuInterPhase m_Phase = GAME_MENU_INTER_PHASE_NONE;
    CMenuResource m_Images;
    SGameMenuResult* m_pResult = nullptr;
    DWORD m_Flags = 0;
    CCharData* m_pEnemy = nullptr;
    // The backdrop: the screen copy, its video texture and the interrupt background task.
    CInterruptScreenCopy m_Copy;
};

enum EGameMenuPhase : DWORD {
    GAME_MENU_PHASE_NONE = 0,
    GAME_MENU_PHASE_SHOW = 1,
    GAME_MENU_PHASE_SHOWN = 2,
    GAME_MENU_PHASE_IMAGES = 3,      // at least 100 ms, and until the menu image is in
    GAME_MENU_PHASE_BACKGROUND = 4,
    GAME_MENU_PHASE_FADE_IN = 5,
    GAME_MENU_PHASE_BG_READY = 6,
    GAME_MENU_PHASE_CLOSE = 7,
    GAME_MENU_PHASE_FADE_OUT = 8,
    GAME_MENU_PHASE_NOTICE = 9,
    GAME_MENU_PHASE_NOTICE_WAIT = 10,
    GAME_MENU_PHASE_MAIN_MENU = 11,
    GAME_MENU_PHASE_ENABLE = 12,
    GAME_MENU_PHASE_MAIN_MENU_RUNS = 13,
    GAME_MENU_PHASE_14 = 14,
    GAME_MENU_PHASE_STATUS = 15,
    GAME_MENU_PHASE_STATUS_OPENED = 16,
    GAME_MENU_PHASE_STATUS_RUNS = 17,
    GAME_MENU_PHASE_STATUS_CLOSED = 18,
    GAME_MENU_PHASE_RESULT = 19,  // a result went to the entry task, which ends this one
    GAME_MENU_PHASES = 20,
};

// A skill announced at the opening: its owner and the owned-skill record.
struct SNewSkillEntry {
    CCharData* member;
    SCharSkill* skill;
};

class CTWork_GameMenu : public ITaskWork {
public:
    // Kills the children, releases the sprite, the root item, the texture of the images in use,
    // its own images and the status-window images.
    ~CTWork_GameMenu() override;

    // The party compacted, the functions and priorities, hidden; the flags and the mouse byte;
    // the menu images (the request's, else its own loading); the status-window images; the sprite
    // and the root item (disabled); phase 1.
    HRESULT Setup(CTaskInfo* task, const SGameMenuRootRequest* request);
    HRESULT Move(DWORD ms);
    HRESULT Draw();
    int OnMessage(const SGameMenuNotice* notice);
    // Ends the task in phase 19; else 0x8000000A (logged), the task kept.
    HRESULT Finish();
    // The new-skill list anew from the party's marked skills, the marks cleared.
    HRESULT CollectNewSkills();
    HRESULT OpenMainMenu();
    HRESULT OpenStatusWindow();
    HRESULT DrawOverlay();

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pNotice = nullptr;
    CTaskInfo* m_pBackground = nullptr;
    CTaskInfo* m_pMainMenu = nullptr;
    CTaskInfo* m_pStatus = nullptr;
    DWORD m_Flags = 0;
    BYTE m_MouseDecision = 0;
    DWORD m_Phase = GAME_MENU_PHASE_NONE;
    CMenuResource m_OwnImages;
    CMenuResource* m_pImages = nullptr;
    StatusWindow::CStatusWindowResource m_StatusImages;
    CGsSprite m_Sprite;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pRootItem = nullptr;
    bool m_OverlayShown = false;
    WORD m_OverlayAlpha = 0;
    DWORD m_Timer = 0;
    DWORD m_Chosen = GAME_MENU_NO_MEMBER;
    DWORD m_Remembered = GAME_MENU_NO_SCREEN;
    std::vector<SNewSkillEntry> m_NewSkills;
    bool m_OverlayHidden = false;
    CCharData* m_pEnemy = nullptr;
    DWORD m_Version = 0;  // a.b.c.d

private:
    using PhaseFunc = HRESULT (CTWork_GameMenu::*)(DWORD ms);
    static const PhaseFunc kPhases[GAME_MENU_PHASES];

    HRESULT PhaseNone(DWORD ms);
    HRESULT PhaseShow(DWORD ms);
    HRESULT PhaseShown(DWORD ms);
    HRESULT PhaseImages(DWORD ms);
    HRESULT PhaseBackground(DWORD ms);
    HRESULT PhaseFadeIn(DWORD ms);
    HRESULT PhaseBgReady(DWORD ms);
    HRESULT PhaseClose(DWORD ms);
    HRESULT PhaseFadeOut(DWORD ms);
    HRESULT PhaseNotice(DWORD ms);
    HRESULT PhaseNoticeWait(DWORD ms);
    HRESULT PhaseMainMenu(DWORD ms);
    HRESULT PhaseEnable(DWORD ms);
    HRESULT PhaseStatus(DWORD ms);
    HRESULT PhaseStatusOpened(DWORD ms);
    HRESULT PhaseStatusRuns(DWORD ms);
    HRESULT PhaseStatusClosed(DWORD ms);
    // The timer on by ms; true once the wait is over (skippable: at once without interface
    // animation or on interrupting input).
    bool InrWait(DWORD ms, bool skippable);
    // Message 16 {this task, code, value} to the entry task; code 4 with the name and pointer.
    void InrTellEntry(DWORD code, DWORD value, const WCHAR* name = nullptr, const void* pointer = nullptr);
    HRESULT InrPasteParty();
};

}  // namespace GameMenu

// E_INVALIDARG (logged) for a null request or result record; 0x80040200 (not logged, nothing
// touched) while another scene waits to open. The entry task, in the slot, becomes the next scene;
// the result's code and value are cleared; with GAME_MENU_CAPTURE and GAME_MENU_CAN_SAVE the screen
// is captured for a save (a failure only logged) and GAME_MENU_CAPTURE leaves the flags. The
// decision sound. E_OUTOFMEMORY when the task or work can't be made.
HRESULT StartGameMenu(CTaskInfo** slot, CTaskInfo* caller, const SGameMenuRequest* request);
// The root task in the slot under the request's parent. E_INVALIDARG for a null request.
HRESULT StartGameMenuRoot(CTaskInfo** slot, const SGameMenuRootRequest* request);
// Starts the root task; tests put a stand-in in with SetGameMenuRootStarter (null restores
// StartGameMenuRoot).
using GameMenuRootStarter = HRESULT (*)(CTaskInfo** slot, const SGameMenuRootRequest* request);
void SetGameMenuRootStarter(GameMenuRootStarter starter);
// finish 0 kills the task; 1 ends it through CTWork_GameMenu::Finish.
HRESULT EndGameMenuRoot(CTaskInfo* root, DWORD finish);
