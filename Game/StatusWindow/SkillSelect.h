// The skill screen: one party member's 3 x 4 skill set ("アプリセット") as three diamond rows of
// four cells, the list of the member's owned skills, the member tabs, the row selectors and the
// deck menu. Every change goes into the member's CCharData at once. Started by the status window
// as its only child; it tells the frame by task message 16 what comes next. Main thread only.
#pragma once

#include <vector>

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Game/StatusWindow/DeckMenu.h"
#include "Game/StatusWindow/DigitBairitu.h"
#include "Game/StatusWindow/FloatWindowSkill.h"
#include "Game/StatusWindow/InfoButton.h"
#include "Game/StatusWindow/InfoView.h"
#include "Game/StatusWindow/InfoWindow.h"
#include "Game/StatusWindow/IntervalTicker.h"
#include "Game/StatusWindow/StatusScreenTask.h"
#include "Game/StatusWindow/StatusWindowCommon.h"
#include "Game/StatusWindow/StatusText.h"

class CCharData;
struct SCharSkill;

// Item ids of the screen's controls.
constexpr WORD SKILL_ID_CELL_INFO = 0;   // 0..11, on cells 18..29
constexpr WORD SKILL_ID_ROW_INFO = 12;   // 12..17, on list rows 30..35
constexpr WORD SKILL_ID_CELL = 18;       // 18..29, display index 0..11
constexpr WORD SKILL_ID_LIST_ROW = 30;   // 30..35
constexpr WORD SKILL_ID_SORT = 36;
constexpr WORD SKILL_ID_REMOVE = 37;
constexpr WORD SKILL_ID_MEMBER_TAB = 38;  // 38..40
constexpr WORD SKILL_ID_ROW_SELECT = 41;  // 41..43
constexpr WORD SKILL_ID_DECK_TAB = 44;
constexpr WORD SKILL_ID_RECOMMEND = 45;
constexpr WORD SKILL_ID_DECK_MENU = 46;
constexpr WORD SKILL_ID_SCROLL_BAR = 47;
constexpr DWORD SKILL_BUTTONS = 48;
constexpr DWORD SKILL_CELLS = 12;
constexpr DWORD SKILL_LIST_ROWS = 6;
constexpr DWORD SKILL_PHASES = 33;

// The kind of a cell's column.
enum SkillColumnKind : DWORD {
    SKILL_COLUMN_NONE = 0,
    SKILL_COLUMN_ATTACK = 1,   // left: attack boost
    SKILL_COLUMN_DEFENCE = 2,  // right: defence boost
    SKILL_COLUMN_MOVE = 3,     // top and bottom
};

enum SkillListKind : DWORD {
    SKILL_LIST_NORMAL = 0,  // for left and right cells
    SKILL_LIST_MOVE = 1,    // for top and bottom cells
    SKILL_LIST_ALL = 2,
};

enum SkillSortMode : DWORD {
    SKILL_SORT_DEFAULT = 0,
    SKILL_SORT_POWER = 1,
    SKILL_SORT_COST = 2,
    SKILL_SORT_ATTRIBUTE = 3,
    SKILL_SORT_ATTRIBUTE_BIT0 = 4,
    SKILL_SORT_ATTRIBUTE_BIT1 = 5,
    SKILL_SORT_ATTRIBUTE_BIT2 = 6,
    SKILL_SORT_VALUE = 7,
    SKILL_SORT_MODES = 8,
};

enum ESkillSelectPhase : DWORD {
    SKILL_PHASE_IDLE = 0,
    SKILL_PHASE_SHOW = 1,
    SKILL_PHASE_FADE_IN = 2,
    SKILL_PHASE_CANCEL = 3,
    SKILL_PHASE_END = 4,
    SKILL_PHASE_GRID_ENTER = 7,
    SKILL_PHASE_GRID = 8,
    SKILL_PHASE_LIST_ENTER = 9,
    SKILL_PHASE_LIST = 10,
    SKILL_PHASE_CHOSEN = 11,
    SKILL_PHASE_LIST_CANCELLED = 12,
    SKILL_PHASE_RETURN = 13,
    SKILL_PHASE_MEMBER_TAB = 14,
    SKILL_PHASE_MENU_OPENING = 16,
    SKILL_PHASE_MENU = 17,
    SKILL_PHASE_MENU_CLOSING = 18,
    SKILL_PHASE_DISPATCH = 19,
    SKILL_PHASE_LIST_OPENING = 21,
    SKILL_PHASE_FADE_OUT_START = 23,
    SKILL_PHASE_FADE_OUT = 24,
    SKILL_PHASE_MESSAGE = 25,
    SKILL_PHASE_CLEAR_QUERY = 26,
    SKILL_PHASE_SWAP_QUERY = 28,
    SKILL_PHASE_TRAINING_QUERY = 29,
    SKILL_PHASE_INFO_OPEN = 30,
    SKILL_PHASE_INFO = 31,
    SKILL_PHASE_RECOMMEND_QUERY = 32,
};

// The grid slot (row x 4 + column) that display index i (0..11) shows: 2, 0, 1, 3, 6, 4, ...
DWORD SkillCellSlot(DWORD displayIndex);
// The column kind of display index i.
SkillColumnKind SkillCellColumnKind(DWORD displayIndex);
// The top-left corner of the cell of display index i.
POINT SkillCellPosition(DWORD displayIndex);
// A main member (definition id 2, 3, 11, 21 or 22) may edit its set; anyone else is a guest.
bool IsSkillMainMember(const CCharData* member);
// The kind label of a skill's kind value 0..9; null above 9.
const WCHAR* SkillKindLabel(DWORD kind);

namespace StatusWindow {

// One control: its item, look, texts and the skill it shows.
struct SSkillSelectButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
    const SSpritePart* images = nullptr;  // the three states' pictures
    DWORD colour = 0xFFFFFF;
    CStatusText* name = nullptr;  // the skill's name
    CStatusText* kind = nullptr;  // the skill's kind label
    SCharSkill* skill = nullptr;
    INT row = -1;  // of the cell that holds the skill; -1 when in none
    SkillColumnKind column = SKILL_COLUMN_NONE;
    WORD id = 0;
    void* form = nullptr;
    BYTE moving = 0;
    BYTE moved = 0;
};

class CTWork_SkillSelect : public ITaskWork {
public:
    CTWork_SkillSelect();
    ~CTWork_SkillSelect() override;

    // The first step of the start: E_INVALIDARG for a missing task, resource, guide, pointer-mode
    // byte or members. Stores the arguments, hides the task, counts the leading members; phase 1.
    HRESULT Init(CTaskInfo* task, CTaskInfo* background, DWORD openTime, DWORD movePriority, DWORD drawPriority,
                 CStatusWindowResource* resource, CUserControlGuide* guide, BYTE* pointerMode,
                 CCharData** members, DWORD* selected, DWORD mode, INT* requestedCell);
    // The second step: E_INVALIDARG without a control, 0x8000000A without a resource. The base
    // item and the controls under the parent item, the guide, the deck menu and the explanation
    // window; the base item stays disabled until grid mode.
    HRESULT Setup(GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId);
    // One frame: the phase, the deck menu, the timers.
    HRESULT Move(DWORD frameTime);
    // The screen's picture (SkillSelectDraw.cpp).
    HRESULT Draw();

    // ---- grid and list rules
    // The row (-1 when in no cell) and column kind of the first cell that holds the skill; E_FAIL
    // (logged) for a null skill.
    HRESULT FindCell(const SCharSkill* skill, INT* row, SkillColumnKind* column) const;
    bool IsPlaced(const SCharSkill* skill) const;
    bool HasEmptyCell(DWORD member) const;
    // The three lists of the current member in the owned-skill map's order.
    HRESULT BuildSkillLists();
    HRESULT SortDefault();
    // Modes 1..7; another is logged and refused with E_FAIL.
    HRESULT SortByKey(DWORD mode);
    HRESULT CycleSort();
    void SelectListKind();
    void ShowList(INT top);
    void ScrollList(INT n);
    void ClearNewMark(SSkillSelectButton* record);
    // Ids 18..29; another is E_FAIL.
    HRESULT SelectCell(DWORD id);
    HRESULT OnListRowDecided(DWORD id);
    // Ids 30..37; another is E_FAIL.
    HRESULT ChooseListRow(DWORD id);
    HRESULT PlaceChosenSkill(DWORD frameTime);
    HRESULT ClearAllCells();
    HRESULT SetActiveRow(DWORD id);
    HRESULT AskRecommend();

    // ---- phases and commands
    // Phase numbers above 32 are refused with E_INVALIDARG.
    HRESULT RunPhase(DWORD phase, DWORD frameTime);
    HRESULT ToggleDetail(DWORD id);
    HRESULT LoadMember();
    // True when the player may leave the current member for the target (or the screen, with
    // leaving); otherwise the message is shown and the target remembered.
    HRESULT CheckLeave(DWORD target, bool leaving, bool* allowed);
    void ReEnable();

    // The list in use and its length.
    SCharSkill* const* CurrentList(DWORD* length) const;
    CCharData* CurrentMember() const;
    SSkillSelectButton& Button(DWORD id) { return m_Buttons[id]; }

    // ---- state, in the screen's order
    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pBackground = nullptr;
    CStatusWindowResource* m_pResource = nullptr;
    CUserControlGuide* m_pGuide = nullptr;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pBaseItem = nullptr;
    BYTE m_InputSource = 0;  // 1: the last command came from the mouse
    BYTE* m_pPointerMode = nullptr;
    DWORD m_Phase = SKILL_PHASE_SHOW;
    SSkillSelectButton m_Buttons[SKILL_BUTTONS];
    GsUIF::CItem* m_pScrollBar = nullptr;
    INT m_ScrollHover = -1;
    CInfoWindow m_InfoWindow;
    SSkillSelectButton* m_pFocusGroup = nullptr;
    CCursorBlinkMotion m_CursorBlink;
    CAllowAnimeMotion m_ArrowBlink;
    CCursorBlinkMotion m_CursorBlink2;
    DWORD m_RowHighlightTimer = 0;
    DWORD m_ReturnTimer = 0;
    DWORD m_ListIdleTimer = 0;
    CDigitBairitu m_Bairitu;
    INT m_FocusedId = -1;
    INT m_DecidedId = -1;
    INT m_SelectedCell = -1;
    INT m_ChosenRow = -1;
    DWORD m_CloseCode = 0;
    CCharData** m_pMembers = nullptr;
    CTextFieldCharTextureBuffer m_GlyphBuffer;
    DWORD m_Dim = 0;
    DWORD m_DrawParam = 0;
    CGsSprite m_Sprite;
    DWORD* m_pSelected = nullptr;
    DWORD m_OwnSelected = 0;
    BYTE m_GridEnabled = 1;
    POINT m_CardPosition[2] = {{500, 48}, {500, 420}};
    BYTE m_CardShown[2] = {1, 1};
    BYTE m_CardFace[2] = {};  // 0 the number face, 1 the text face
    std::vector<SCharSkill*> m_AllSkills;
    std::vector<SCharSkill*> m_NormalList;
    std::vector<SCharSkill*> m_MoveList;
    BYTE m_ListEnabled = 0;
    INT m_ListTop = 0;
    SkillListKind m_ListKind = SKILL_LIST_ALL;
    INT m_HighlightRow = -1;
    INT m_PreviousRow = -1;
    BYTE m_PlacementDone = 0;
    BYTE m_GridCardMayShow = 1;
    SkillSortMode m_SortMode = SKILL_SORT_DEFAULT;
    CDeckMenu m_DeckMenu;
    DWORD m_MenuTimer = 0;
    float m_MenuAngle = 90.0f;
    BYTE m_Deciding = 0;
    GsUIF::CItem* m_pDecidedItem = nullptr;
    DWORD m_OpenTime = 0;
    DWORD m_MemberCount = 0;
    CTaskInfo* m_pDialogParent = nullptr;
    CTaskInfo* m_pDialog = nullptr;
    INT m_DialogAnswer = 0;
    BYTE m_MessageAnswer = 0;
    DWORD m_RefusedTarget = 0;
    BYTE m_RefusedByte = 0;
    float m_FadeAlpha = 0.0f;
    WORD m_FadeAlphaInt = 0;
    DWORD m_FadeTimer = 0;
    DWORD m_Mode = 0;
    INT* m_pRequestedCell = nullptr;
    CInfoButton m_HelpButton;
    CInfoView m_InfoView;
    CIntervalTicker m_WheelTicker;
    BYTE m_SuppressCursorSound = 0;
    // The list's horizontal offset (2000: off screen) and the decided row's flight.
    INT m_ListOffsetX = 2000;
    DWORD m_MenuResult = DECK_MENU_PENDING;
    DWORD m_DrawPriority = 0;
    GsUIF::ItemProc m_EdgeRowProc = nullptr;  // the rows' own procedure
    CFloatWindow_Skill m_Cards[2];  // the grid's and the list's detail cards, set up at the first draw

private:
    using PhaseFunc = HRESULT (CTWork_SkillSelect::*)(DWORD);
    static const PhaseFunc kPhases[SKILL_PHASES];

    static int InrBaseProc(GsUIF::CItem* item, DWORD message, void* parameter, void* user);
    static int InrEdgeRowProc(GsUIF::CItem* item, DWORD message, void* parameter, void* user);
    int InrOnButtonNotify(const GsUIF::SUIFNotify* notify);
    int InrOnScrollNotify(const GsUIF::SUIFNotify* notify);
    int InrOnEdgeRowInput(GsUIF::CItem* item, const GsUIF::SUIFInputMsg& input);
    HRESULT InrCreateItems(WORD itemId, GsUIF::CItem* parentItem);
    HRESULT InrCreateButton(WORD id, const WCHAR* type, DWORD flags, INT x, INT y, INT width, INT height,
                            DWORD up, DWORD down, DWORD left, DWORD right);
    void InrSetMemberLinks();
    LONG InrActiveRow() const;
    void InrEnableGrid(bool enable);
    void InrEnableList(bool enable);
    void InrSetGuide(DWORD list);
    void InrRefreshRecord(SSkillSelectButton* record);
    void InrSetCellSkill(DWORD displayIndex, SCharSkill* skill);
    void InrSyncScrollBar();
    void InrShow(bool show);
    void InrSendCode(DWORD code);
    HRESULT InrAskQuery(const WCHAR* text, DWORD confirmId, ESkillSelectPhase waitPhase);
    bool InrDialogOpen() const;
    DWORD InrCurrent() const;
    void InrSetCurrent(DWORD index);
    HRESULT InrSortList(std::vector<SCharSkill*>* list, bool normal, DWORD mode);
    void InrDecide(GsUIF::CItem* item, BYTE mouse);

    HRESULT PhaseIdle(DWORD t);
    HRESULT PhaseShow(DWORD t);
    HRESULT PhaseFadeIn(DWORD t);
    HRESULT PhaseCancel(DWORD t);
    HRESULT PhaseEnd(DWORD t);
    HRESULT PhaseGridEnter(DWORD t);
    HRESULT PhaseGrid(DWORD t);
    HRESULT PhaseListEnter(DWORD t);
    HRESULT PhaseList(DWORD t);
    HRESULT PhaseChosen(DWORD t);
    HRESULT PhaseListCancelled(DWORD t);
    HRESULT PhaseReturn(DWORD t);
    HRESULT PhaseMemberTab(DWORD t);
    HRESULT PhaseMenuOpening(DWORD t);
    HRESULT PhaseMenu(DWORD t);
    HRESULT PhaseMenuClosing(DWORD t);
    HRESULT PhaseDispatch(DWORD t);
    HRESULT PhaseListOpening(DWORD t);
    HRESULT PhaseFadeOutStart(DWORD t);
    HRESULT PhaseFadeOut(DWORD t);
    HRESULT PhaseMessage(DWORD t);
    HRESULT PhaseClearQuery(DWORD t);
    HRESULT PhaseSwapQuery(DWORD t);
    HRESULT PhaseTrainingQuery(DWORD t);
    HRESULT PhaseInfoOpen(DWORD t);
    HRESULT PhaseInfo(DWORD t);
    HRESULT PhaseRecommendQuery(DWORD t);
};

}  // namespace StatusWindow

// The screen in the owner slot under the frame. E_INVALIDARG (logged) for a null resource,
// control guide, control or pointer-mode byte, or a party without a member; E_OUTOFMEMORY when the
// task or work can't be made; a failed setup leaves no task. `requestedCell`, when it holds a cell
// 0..11, opens that cell's list at once and fades out with code 8 after one placement.
HRESULT StartSkillSelectScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* background, DWORD openTime,
                               DWORD movePriority, DWORD drawPriority,
                               StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                               GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                               BYTE* pointerMode, CCharData** members, DWORD* selected, DWORD mode,
                               INT* requestedCell);
