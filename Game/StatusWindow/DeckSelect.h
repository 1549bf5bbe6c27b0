// The deck screen: a member's skill set kept in ten decks. In save mode a deck slot takes the
// current set, in load mode a held deck replaces it, in pre-built mode the member's own deck from
// the deck table does, and in party mode the sets of all three members stand side by side to pick
// the member (and cell) the skill screen opens on. One of the status window's screens: the frame
// starts it as its only child and hears its result by task message 16 {screen task, code}:
// 2 close the window, 3 the skill screen, 4 the character status screen, 9 the enemy status
// screen, 13 the training battle. Main thread only.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Game/StatusWindow/DeckFloatWindow.h"
#include "Game/StatusWindow/DeckMenu.h"
#include "Game/StatusWindow/DeckWindow.h"
#include "Game/StatusWindow/IntervalTicker.h"

class CCharData;
class CUserControlGuide;
struct SCharSkill;
namespace GsUIF {
class CControl;
class CItem;
class CScrollBarForm;
struct SUIFNotify;
}  // namespace GsUIF

enum DeckSelectMode : DWORD {
    DECK_SELECT_SAVE = 0,
    DECK_SELECT_LOAD = 1,
    DECK_SELECT_PREBUILT = 2,
    DECK_SELECT_PARTY = 3,
};

namespace StatusWindow {

constexpr DWORD DECK_SLOTS = 10;
constexpr DWORD DECK_SCROLL_MAX = DECK_SLOTS - DECK_LIST_PANELS;
constexpr DWORD DECK_PHASES = 30;
constexpr INT DECK_HELD_X = 470;
constexpr INT DECK_SET_X = 130;
constexpr INT DECK_PANEL_Y = 74;

enum EDeckSelectPhase : DWORD {
    DECK_PHASE_IDLE = 0,
    DECK_PHASE_SHOW = 1,
    DECK_PHASE_FADE_IN = 2,
    DECK_PHASE_CLOSE = 3,
    DECK_PHASE_END = 4,
    DECK_PHASE_RESTORE = 5,
    DECK_PHASE_INPUT = 6,
    DECK_PHASE_HELD_ARRIVE = 9,
    DECK_PHASE_HELD_RETURN = 10,
    DECK_PHASE_HELD_RETURNED = 11,
    DECK_PHASE_LOAD_CONFIRM = 12,
    DECK_PHASE_LOAD = 13,
    DECK_PHASE_PICK_MEMBER = 14,
    DECK_PHASE_MEMBER = 15,
    DECK_PHASE_DECIDED = 16,
    DECK_PHASE_FADE_OUT_START = 17,
    DECK_PHASE_FADE_OUT = 18,
    DECK_PHASE_SAVE_ASKED = 19,
    DECK_PHASE_SAVE = 21,
    DECK_PHASE_PREBUILT_HOLD = 22,
    DECK_PHASE_PREBUILT_CANCEL = 23,
    DECK_PHASE_PREBUILT_CONFIRM = 24,
    DECK_PHASE_PREBUILT = 25,
    DECK_PHASE_QUERY = 26,
    DECK_PHASE_MENU_OPEN = 27,
    DECK_PHASE_MENU_WAIT = 28,
    DECK_PHASE_MENU_CLOSE = 29,
};

// One of the member's ten decks as the screen shows it.
struct SDeckSlot {
    BYTE used = 0;
    SCharSkill* skills[DECK_CELLS] = {};
};

class CTWork_DeckSelect : public ITaskWork {
public:
    CTWork_DeckSelect();
    ~CTWork_DeckSelect() override;

    // E_INVALIDARG (logged) for a null task, resource, guide, pointer-mode byte or party. Keeps
    // the arguments, sets the task up hidden, reads the member's ten decks; phase 1.
    HRESULT Init(CTaskInfo* task, DWORD fadeMs, DWORD movePriority, DWORD drawPriority,
                 CStatusWindowResource* resource, CUserControlGuide* guide, BYTE* pointerMode,
                 CCharData** party, DWORD* current, DeckSelectMode mode, DWORD returnCode, DWORD openingMode,
                 INT* requestedCell);
    // The items, the control guide and the side tab. E_INVALIDARG for a null control,
    // 0x8000000A without the resource.
    HRESULT Setup(GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId);
    // E_INVALIDARG (logged) from 30 on; the phase stays.
    HRESULT SetPhase(DWORD phase);
    HRESULT Move(DWORD ms);
    HRESULT Draw();

    HRESULT BuildSlotList();
    // The top clamped to 0..7 and the panels filled from it.
    HRESULT Scroll(INT top);
    HRESULT ScrollBy(INT delta);
    // E_FAIL above slot 9.
    HRESULT SaveSlot(DWORD n);
    // E_FAIL above slot 9 or for an empty slot.
    HRESULT LoadSlot(DWORD n);
    HRESULT LoadPrebuilt();
    HRESULT CreateItems(GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId);
    HRESULT SetGuide(DWORD list);
    // The side menu's entries for the opening mode: skill screen, character status, then the
    // enemy status (opening modes 1..3) and the training battle (opening mode 0 while enabled, 1).
    HRESULT CreateSideMenu();
    int ItemProc(GsUIF::CItem* item, DWORD message, void* parameter);

    CCharData* CurrentMember() const;
    DWORD GetPhase() const { return m_Phase; }

    CTaskInfo* m_pTask = nullptr;
    CStatusWindowResource* m_pResource = nullptr;
    CUserControlGuide* m_pGuide = nullptr;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pRoot = nullptr;
    SDeckSelectButton m_Buttons[DECK_ITEMS];
    DWORD m_Phase = DECK_PHASE_IDLE;
    DeckSelectMode m_Mode = DECK_SELECT_SAVE;
    DWORD m_OpeningMode = 0;
    DWORD m_ReturnCode = 0;
    CCharData** m_pParty = nullptr;
    DWORD m_PartyCount = 0;
    DWORD* m_pCurrent = nullptr;
    INT* m_pRequestedCell = nullptr;
    BYTE* m_pPointerMode = nullptr;
    BYTE m_PointerFlag = 0;
    DWORD m_DecidedId = DECK_ID_FIRST_HEADER;
    INT m_FocusedItem = -1;
    INT m_FocusedPanel = -1;
    INT m_HeldPanel = -1;
    BYTE m_DeckHeld = 0;
    BYTE m_Confirm = 0;
    BYTE m_ItemDecided = 0;
    // The focus comes back without the focus sound while the screen restores it.
    BYTE m_QuietFocus = 0;
    INT m_Top = 0;
    SDeckSlot m_Slots[DECK_SLOTS];
    CDeckWindow m_Panels[DECK_PANELS];
    CPolyWindow m_BigFrame;
    CGsSprite m_Sprite;
    CCursorBlinkMotion m_Blink;
    CTextFieldCharTextureBuffer m_Glyphs;
    CStatusText m_Texts[DECK_TEXTS];
    CFloatWindow_Deck m_Card;
    CDeckMenu m_SideMenu;
    CIntervalTicker m_WheelTicker;
    DWORD m_FadeMs = 0;
    DWORD m_FadeClock = 0;
    float m_Alpha = 0;
    BYTE m_AlphaByte = 0;
    DWORD m_MenuClock = 0;
    float m_TabAngle = 90;
    DWORD m_MenuPercent = 0;
    DWORD m_ArrowClock = 0;
    DWORD m_Result = 0;
    CTaskInfo* m_pQuery = nullptr;
    INT m_Answer = 0;
    DWORD m_YesPhase = DECK_PHASE_RESTORE;
    DWORD m_NoPhase = DECK_PHASE_RESTORE;
    DWORD m_ScrollState = 0;
    INT m_ScrollPart = -1;

private:
    using PhaseFunc = HRESULT (CTWork_DeckSelect::*)(DWORD ms);
    static const PhaseFunc kPhases[DECK_PHASES];

    HRESULT PhaseNone(DWORD ms);
    HRESULT PhaseShow(DWORD ms);
    HRESULT PhaseFadeIn(DWORD ms);
    HRESULT PhaseClose(DWORD ms);
    HRESULT PhaseEnd(DWORD ms);
    HRESULT PhaseRestore(DWORD ms);
    HRESULT PhaseInput(DWORD ms);
    HRESULT PhaseToMember(DWORD ms);
    HRESULT PhaseHeldArrive(DWORD ms);
    HRESULT PhaseHeldReturn(DWORD ms);
    HRESULT PhaseHeldReturned(DWORD ms);
    HRESULT PhaseLoadConfirm(DWORD ms);
    HRESULT PhaseLoad(DWORD ms);
    HRESULT PhaseMember(DWORD ms);
    HRESULT PhaseDecided(DWORD ms);
    HRESULT PhaseFadeOutStart(DWORD ms);
    HRESULT PhaseFadeOut(DWORD ms);
    HRESULT PhaseToSave(DWORD ms);
    HRESULT PhaseSave(DWORD ms);
    HRESULT PhasePrebuiltHold(DWORD ms);
    HRESULT PhasePrebuiltCancel(DWORD ms);
    HRESULT PhasePrebuiltConfirm(DWORD ms);
    HRESULT PhasePrebuilt(DWORD ms);
    HRESULT PhaseQuery(DWORD ms);
    HRESULT PhaseMenuOpen(DWORD ms);
    HRESULT PhaseMenuWait(DWORD ms);
    HRESULT PhaseMenuClose(DWORD ms);

    HRESULT DecidePanel(DWORD id);
    HRESULT DecideRowSelector(DWORD id);
    HRESULT DecideArrow(DWORD id);
    HRESULT OpenSideMenu();
    HRESULT Ask(DWORD query);
    void OnFocusGained(DWORD id);
    void OnDecided(DWORD id, BYTE fromPointer);
    bool MoveFocusSideways(DWORD id, bool right);
    bool MoveFocusHeld(DWORD id);
    int OnButton(const GsUIF::SUIFNotify* notify, DWORD id);
    int OnScrollBar(const GsUIF::SUIFNotify* notify);
    // Cells, row selectors and headers of every panel; the arrows and scroll bar in save and
    // load modes; the side tab in party mode.
    void EnableAll(bool enable);
    void EnableItem(DWORD id, bool enable);
    void Focus(DWORD id, BYTE fromPointer);
    // Back on the item by key, or on what the pointer stands over.
    void RestoreFocus(DWORD id);
    // The texts and skill of a cell, or none.
    HRESULT SetCell(DWORD id, SCharSkill* skill);
    HRESULT FillPanel(DWORD panel, SCharSkill* const* gridOrder);
    HRESULT FillSetPanel();
    HRESULT FillPartyPanels();
    void SendResult(DWORD code);
    GsUIF::CScrollBarForm* ScrollForm() const;
    bool InrCreateButton(WORD id, INT x, INT y, INT width, INT height, DWORD up, DWORD down, DWORD left,
                         DWORD right, const SDeckButtonImage* images);
    HRESULT InrDrawBackdrop(CVTexture* page, WORD grey, WORD a);
    HRESULT InrDrawScroll(CVTexture* page, WORD a);
    HRESULT InrDrawCursorAndCard(CVTexture* page, WORD a);
    HRESULT InrDrawSideTab(WORD a);
};

}  // namespace StatusWindow

// The screen under the frame in the slot. E_INVALIDARG (logged) for a null resource, guide,
// control or pointer-mode byte; E_OUTOFMEMORY without a task or work; a failed step is logged and
// leaves no task.
HRESULT StartDeckSelectScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* background, DWORD openTime,
                              DWORD movePriority, DWORD drawPriority,
                              StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                              GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                              BYTE* pointerMode, CCharData** members, DWORD* selected, DWORD deckKind,
                              DWORD returnCode, DWORD mode, INT* requestedCell);
