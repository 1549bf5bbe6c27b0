// The status window: one task that hosts the four status screens (skill set, character status,
// deck, enemy status), one at a time as its only child, over the images they share. The menu and
// the battle open it with a request; each screen tells the frame by task message 16 {screen task,
// code} to switch screens, to let the page textures go for a while, to run a training battle or to
// close. While a training battle runs the frame keeps it as its own child, and comes back on the
// skill screen. Main thread only.
#pragma once

#include "Common/SoundControl/SndManager.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/battlepart/BattleParam.h"

class CCharData;
class CUserControlGuide;
namespace GsUIF {
class CControl;
class CItem;
}  // namespace GsUIF

// The screens, as the request's first screen and the last one written back.
enum StatusScreenKind : DWORD {
    STATUS_SCREEN_SKILL = 0,
    STATUS_SCREEN_CHARA = 1,
    STATUS_SCREEN_DECK = 2,
    STATUS_SCREEN_ENEMY = 3,
    STATUS_SCREEN_DECK_PARTY = 4,  // the deck screen opened with deck sub-kind 3
};

// Where the window was opened from.
constexpr DWORD STATUS_MODE_MENU = 0;
constexpr DWORD STATUS_MODE_MENU_ENEMY = 1;  // the menu holds an enemy
constexpr DWORD STATUS_MODE_BATTLE = 2;
// A battle of kind 1, or one under the battle's global flag 0x10000000: every screen's base item
// id is 2001.
constexpr DWORD STATUS_MODE_BATTLE_LOCKED = 3;
constexpr WORD STATUS_LOCKED_ITEM_ID = 2001;

constexpr DWORD STATUS_MEMBERS = 3;
// The battle's entry priorities.
constexpr DWORD STATUS_BATTLE_MOVE_PRIORITY = 5039;
constexpr DWORD STATUS_BATTLE_DRAW_PRIORITY = 5049;
constexpr DWORD STATUS_BATTLE_OPEN_MS = 500;
constexpr WORD STATUS_BATTLE_ITEM_ID = 2000;

// Codes of task message 16 between a screen, the frame and the frame's parent.
constexpr DWORD STATUS_CODE_CLOSE = 2;
constexpr DWORD STATUS_CODE_SKILL = 3;
constexpr DWORD STATUS_CODE_CHARA = 4;
constexpr DWORD STATUS_CODE_DECK_FIRST = 5;  // 5..8: the deck screen with sub-kind code - 5
constexpr DWORD STATUS_CODE_DECK_LAST = 8;
constexpr DWORD STATUS_CODE_ENEMY = 9;
constexpr DWORD STATUS_CODE_SUSPEND = 10;  // 10, 11: the page textures go for a while
constexpr DWORD STATUS_CODE_SUSPEND2 = 11;
constexpr DWORD STATUS_CODE_RESUME = 12;  // and are made again
constexpr DWORD STATUS_CODE_TRAINING = 13;

// The deck screen's return code: where it was opened from.
constexpr DWORD STATUS_DECK_RETURN_NONE = 0;
constexpr DWORD STATUS_DECK_RETURN_SKILL = 3;
constexpr DWORD STATUS_DECK_RETURN_CHARA = 4;

// Filled by the opener (zero unless set) and read only during StartStatusWindow.
struct SStatusWindowRequest {
    CTaskInfo* parent = nullptr;
    DWORD movePriority = 0;
    DWORD drawPriority = 0;
    // The opener's shared images; null: the frame loads its own.
    StatusWindow::CStatusWindowResource* resource = nullptr;
    DWORD firstScreen = STATUS_SCREEN_SKILL;
    DWORD* lastScreen = nullptr;  // receives the screen shown when the frame closes
    DWORD mode = STATUS_MODE_MENU;
    BYTE createBackground = 0;  // a menu background under the frame
    // 1 while the last screen was left with a click; null: the frame's own byte.
    BYTE* pointerMode = nullptr;
    CCharData* members[STATUS_MEMBERS] = {};  // gaps allowed
    CCharData* enemy = nullptr;
    DWORD* selected = nullptr;  // the member shown first (0..2); the screens update it
    DWORD openTime = 0;         // ms of the first screen's opening
    GsUIF::CControl* control = nullptr;
    GsUIF::CItem* parentItem = nullptr;  // null: the root
    WORD itemId = 0;
};

namespace StatusWindow {

enum EStatusWindowPhase : DWORD {
    STATUS_PHASE_IDLE = 0,
    STATUS_PHASE_OPEN = 1,  // shown; waits for the images, then the pages and plates
    STATUS_PHASE_START_SCREEN = 2,
    STATUS_PHASE_CLOSE = 3,
    STATUS_PHASE_TRAINING_FADE = 4,
    STATUS_PHASE_TRAINING_START = 5,
    STATUS_PHASE_TRAINING_WAIT = 6,
    STATUS_PHASE_TRAINING_RETURN = 7,
    STATUS_PHASES = 8,
};

// What the frame hands the start function of a screen; each screen takes the fields it needs.
struct SStatusScreenStart {
    CTaskInfo** slot;
    CTaskInfo* frame;
    CTaskInfo* background;  // may be null
    DWORD openTime;
    DWORD movePriority;
    DWORD drawPriority;
    CStatusWindowResource* resource;
    CUserControlGuide* guide;
    GsUIF::CControl* control;
    GsUIF::CItem* parentItem;
    WORD itemId;
    BYTE* pointerMode;
    CCharData** members;
    DWORD* selected;
    DWORD deckKind;
    DWORD returnCode;
    DWORD mode;
    INT* requestedCell;
    CCharData* enemy;
};
// Starts the screen of a kind; tests put their own screens in with SetStatusScreenStarter.
using StatusScreenStarter = HRESULT (*)(DWORD kind, const SStatusScreenStart& start);

class CTWork_StatusWindow : public ITaskWork {
public:
    // Kills the screen, lets the pages of the resource in use go, and with the own resource its jobs
    // and images.
    ~CTWork_StatusWindow() override;

    // E_INVALIDARG for a null task or request, or a first screen above 4. Portraits by name (a
    // missing one fails), the task's functions and priorities, hidden; the images from the
    // request's resource (only the enemy's portrait loaded again) or its own; the background
    // when asked for; phase 1.
    HRESULT Setup(CTaskInfo* task, const SStatusWindowRequest* request);
    HRESULT Move();
    // Message 16 from the current screen.
    void OnScreenMessage(const STaskResultMsg* message);

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pScreen = nullptr;
    CTaskInfo* m_pBackground = nullptr;
    CTaskInfo* m_pFade = nullptr;
    CTaskInfo* m_pBattle = nullptr;
    CBattleParam m_BattleParam;
    CStatusWindowResource m_OwnResource;
    CStatusWindowResource* m_pResource = nullptr;
    AdvSound::CSndManager m_SndState;  // detached: the sound state kept over a training battle
    CCharData* m_Members[STATUS_MEMBERS] = {};
    CCharData* m_pEnemy = nullptr;
    DWORD m_Kind = STATUS_SCREEN_SKILL;
    DWORD m_DeckKind = 0;
    DWORD m_ReturnCode = STATUS_DECK_RETURN_NONE;
    DWORD m_OpenTime = 0;
    INT m_RequestedCell = -1;
    BYTE m_OwnPointerMode = 0;
    BYTE* m_pPointerMode = &m_OwnPointerMode;
    DWORD* m_pLastScreen = nullptr;
    DWORD* m_pSelected = nullptr;
    DWORD m_OwnSelected = 0;
    DWORD m_Mode = STATUS_MODE_MENU;
    DWORD m_MovePriority = 0;
    DWORD m_DrawPriority = 0;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pParentItem = nullptr;
    WORD m_ItemId = 0;
    DWORD m_PortraitIndices[STATUS_PORTRAITS] = {};
    DWORD m_Phase = STATUS_PHASE_IDLE;

private:
    using PhaseFunc = HRESULT (CTWork_StatusWindow::*)();
    static const PhaseFunc kPhases[STATUS_PHASES];

    HRESULT PhaseIdle();
    HRESULT PhaseOpen();
    HRESULT PhaseStartScreen();
    HRESULT PhaseClose();
    HRESULT PhaseTrainingFade();
    HRESULT PhaseTrainingStart();
    HRESULT PhaseTrainingWait();
    HRESULT PhaseTrainingReturn();
    // The name plates and the enemy's icon into the window images (failures only logged), and
    // the selected member's portrait into the character page.
    HRESULT InrPastePlates();
    // Ends the current screen and enters phase 2 on the kind.
    void InrSwitch(DWORD kind, DWORD sender);
    HRESULT InrStartScreen();
    // Message 16 {frame task, code} to the parent; false (logged) when it answers an error.
    bool InrTellParent(DWORD code);
};

// The battle that a screen asked for: the members against the preset "training" on field 4, kind
// 1 without a time limit, no battle music, the resource kept in the parameters (its pages let go)
// for a status window opened inside it. A battle that can't start is a fatal error.
HRESULT StartTrainingBattle(CTaskInfo* frame, CTaskInfo** battleSlot, CCharData* const* members,
                            CBattleParam* param, CStatusWindowResource* resource);

// Null restores the four screens of the game.
void SetStatusScreenStarter(StatusScreenStarter starter);

}  // namespace StatusWindow

// The frame task in the owner slot, under the request's parent. E_INVALIDARG for a null slot or
// request; E_OUTOFMEMORY when the task or work can't be made; a failed setup (a portrait missing
// from "StatusCharaImage.vyk", a job that can't be posted, a background that can't start) is
// answered and leaves no task.
HRESULT StartStatusWindow(CTaskInfo** ownerSlot, const SStatusWindowRequest* request);

// The window as the running battle opens it over itself on the screen kind (below 5): the
// battle's shared images when a training battle set them, mode 3 in a battle of kind 1, else 2;
// a background; the side-0 fighters packed from index 0, the acting one shown first; side 1's
// first fighter as the enemy; item id 2000.
HRESULT StartBattleStatusWindow(CTaskInfo** ownerSlot, CTaskInfo* battle, DWORD kind);

// The scenario variable "bTrainingEnable" exists and is not 0: the skill and deck screens offer
// the training battle.
bool IsTrainingEnabled();

// The index in "StatusCharaImage.vyk" of the image of that name. E_FAIL for a null name or
// output; the lookup's error when the image is not there.
HRESULT FindCharaImageIndex(const WCHAR* name, DWORD* index);
