// The character status screen: one party member at a time (portrait, name plate, HP and gauge,
// the equipped memory), the list of owned memories to equip, the member tabs, the information
// picture and the member's voices on a portrait click. Started by the status window as its only
// child; it tells the frame by task message 16 what comes next (2 close, 3 skill screen, 8 deck
// screen, 9 enemy). Main thread only.
#pragma once

#include <vector>

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Game/StatusWindow/CharaStatusDetail.h"
#include "Game/StatusWindow/CharaVoicePlay.h"
#include "Game/StatusWindow/DeckMenu.h"
#include "Game/StatusWindow/InfoButton.h"
#include "Game/StatusWindow/InfoView.h"
#include "Game/StatusWindow/IntervalTicker.h"
#include "Game/StatusWindow/StatusText.h"
#include "Common/TextControl/TextFieldCharTexture.h"
#include "Game/StatusWindow/StatusWindowCommon.h"

class CCharData;
class CItemData;
class CUserControlGuide;
namespace GsUIF {
class CControl;
class CItem;
class CScrollBarForm;
}  // namespace GsUIF

namespace StatusWindow {

class CStatusWindowResource;

enum ECharaStatusPhase : DWORD {
    CHARA_PHASE_IDLE = 0,
    CHARA_PHASE_SHOW = 1,
    CHARA_PHASE_OPENING = 2,
    CHARA_PHASE_CLOSE = 3,
    CHARA_PHASE_END = 4,
    CHARA_PHASE_UNUSED = 5,
    CHARA_PHASE_WAIT = 6,
    CHARA_PHASE_MAIN_ENTER = 7,
    CHARA_PHASE_MAIN = 8,
    CHARA_PHASE_LIST_PREPARE = 9,
    CHARA_PHASE_LIST_SLIDE_IN = 10,
    CHARA_PHASE_LIST_ENTER = 11,
    CHARA_PHASE_LIST = 12,
    CHARA_PHASE_ROW_TAKEN = 13,
    CHARA_PHASE_LIST_LEAVE = 14,
    CHARA_PHASE_LIST_SLIDE_OUT = 15,
    CHARA_PHASE_MEMBER_TAB = 16,
    CHARA_PHASE_ACT = 17,
    CHARA_PHASE_SIDE_OPEN = 18,
    CHARA_PHASE_SIDE_WAIT = 19,
    CHARA_PHASE_SIDE_CLOSE = 20,
    CHARA_PHASE_FADE_START = 21,
    CHARA_PHASE_FADE = 22,
    CHARA_PHASE_QUERY = 23,
    CHARA_PHASE_INFO_SHOW = 24,
    CHARA_PHASE_INFO = 25,
    CHARA_PHASES = 26,
};

// The controls.
enum CharaStatusButtonId : WORD {
    CHARA_BUTTON_SLOT = 0,
    CHARA_BUTTON_ROW_FIRST = 1,
    CHARA_BUTTON_ROW_LAST = 7,
    CHARA_BUTTON_REMOVE = 8,
    CHARA_BUTTON_TAB_FIRST = 9,
    CHARA_BUTTON_TAB_LAST = 11,
    CHARA_BUTTON_SIDE_TAB = 12,
    CHARA_BUTTON_SCROLL = 47,
};

// The help button's layers at (759, 1): label, button, icon, glow (both status screens).
inline constexpr SSpritePart STATUS_INFO_BUTTON_LAYERS[INFO_BUTTON_LAYERS] = {
    {-69, 11, 924, 649, 82, 22, 0},
    {0, 0, 881, 649, 43, 47, 0},
    {-73, 9, 924, 671, 24, 27, 0},
    {-77, -3, 881, 699, 121, 52, 0}};

constexpr DWORD CHARA_LIST_ROWS = 7;
// The replace question's answer for "はい" (its first button).
constexpr INT CHARA_QUERY_YES = 1;
constexpr DWORD CHARA_BUTTONS = 13;
constexpr LONG CHARA_SLIDE_MAX = 160;
constexpr INT CHARA_PORTRAIT_LEFT = 450;
constexpr INT CHARA_PORTRAIT_RIGHT = 749;
constexpr INT CHARA_PORTRAIT_TOP = 128;
constexpr INT CHARA_PORTRAIT_BOTTOM = 499;

// Whether a point lies on the large portrait, where a click plays a voice (both status screens).
inline bool IsOnStatusPortrait(INT x, INT y) {
    return x >= CHARA_PORTRAIT_LEFT && x <= CHARA_PORTRAIT_RIGHT && y >= CHARA_PORTRAIT_TOP &&
           y <= CHARA_PORTRAIT_BOTTOM;
}

// The animation values the drawing reads, from the slide value s (0..160).
// Page grey: 255 - floor(200 x), x = (s x 200 / 160) / 255.
DWORD CharaPageGrey(LONG slide);
// Text grey: 255 - floor(s x 200) / 160.
DWORD CharaTextGrey(LONG slide);

struct SCharaStatusButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
    DWORD textColour = 0xFFFFFF;
    const CItemData* memory = nullptr;
    DWORD mark = 0;  // 0 nobody carries it; else the carrier's group + 1
    bool shown = false;
};

class CTWork_CharaStatus : public ITaskWork {
public:
    ~CTWork_CharaStatus() override;

    struct SStart {
        CTaskInfo* task = nullptr;
        CTaskInfo* frame = nullptr;
        CTaskInfo* background = nullptr;
        DWORD openTime = 0;
        DWORD movePriority = 0;
        DWORD drawPriority = 0;
        CStatusWindowResource* resource = nullptr;
        CUserControlGuide* guide = nullptr;
        GsUIF::CControl* control = nullptr;
        GsUIF::CItem* parentItem = nullptr;
        WORD itemId = 0;
        BYTE* pointerMode = nullptr;
        CCharData** members = nullptr;
        DWORD* selected = nullptr;
        DWORD mode = 0;
    };
    // Members healed and filled (but in a battle's mode 2), counted up to the first null; the
    // list built; phase 1.
    HRESULT Setup(const SStart& start);
    HRESULT SetupControls();
    HRESULT Move(DWORD ms);
    HRESULT Draw();
    // E_INVALIDARG (logged) for 26 and above.
    HRESULT SetPhase(DWORD phase);
    DWORD GetPhase() const { return m_Phase; }

    // ---- the memory list and the equipment rules
    HRESULT BuildMemoryList();
    // Whether the member (index, or -1 for any counted member) carries a memory of that name.
    bool IsEquippedBy(const CItemData* memory, INT member) const;
    void SetScrollTop(LONG n);
    void ScrollBy(LONG step) { SetScrollTop(static_cast<LONG>(m_ListTop) + step); }
    void MarkEquippedRows();
    HRESULT OnSlotPressed();
    HRESULT OnRowPressed(WORD id);
    HRESULT AskReplaceEquip();
    HRESULT EquipMemory(const CItemData* memory);
    // The member shown now: page, slot, profile text, list, links.
    HRESULT RefreshMember();

    CCharData* GetSelectedMember() const;
    const std::vector<CItemData*>& GetList() const { return m_List; }
    DWORD GetListTop() const { return m_ListTop; }
    DWORD GetVisibleRows() const { return m_VisibleRows; }
    bool IsListFixed() const { return m_NoScroll; }
    const SCharaStatusButton& GetButton(DWORD id) const { return m_Buttons[id < CHARA_BUTTONS ? id : 0]; }
    DWORD GetMemberCount() const { return m_MemberCount; }
    INT GetChosenRow() const { return m_ChosenRow; }
    LONG GetSlide() const { return m_Slide; }
    CCharaVoicePlay& Voice() { return m_Voice; }
    // The row's down link, as the controls carry it (for the list's edges).
    DWORD GetRowDownLink(DWORD id) const;
    // The list's scroll bar (control 47) and its form; null before the controls exist.
    const SCharaStatusButton& GetScrollBar() const { return m_ScrollBar; }
    GsUIF::CScrollBarForm* ScrollForm() const;
    // The scroll bar's part under the pointer (2 the track), -1 none.
    INT GetScrollPart() const { return m_ScrollPart; }
    const CharaStatusDetailWindow& GetDetail(DWORD n) const { return m_Details[n < 2 ? n : 0]; }
    INT GetHovered() const { return m_Hovered; }
    CDeckMenu& SideMenu() { return m_SideMenu; }

    CTaskInfo* m_pTask = nullptr;
    CTaskInfo* m_pQuery = nullptr;
    INT m_QueryAnswer = -1;
    BYTE m_QueryPointer = 0;

private:
    using PhaseFunc = HRESULT (CTWork_CharaStatus::*)(DWORD ms);
    static int OnButtonNotify(GsUIF::CItem* item, DWORD message, void* parameter, void* user);
    int OnScrollBarNotify(const void* notify);
    static const PhaseFunc kPhases[CHARA_PHASES];

    HRESULT PhaseNothing(DWORD ms);
    HRESULT PhaseShow(DWORD ms);
    HRESULT PhaseOpening(DWORD ms);
    HRESULT PhaseClose(DWORD ms);
    HRESULT PhaseEnd(DWORD ms);
    HRESULT PhaseMainEnter(DWORD ms);
    HRESULT PhaseMain(DWORD ms);
    HRESULT PhaseListPrepare(DWORD ms);
    HRESULT PhaseListSlideIn(DWORD ms);
    HRESULT PhaseListEnter(DWORD ms);
    HRESULT PhaseList(DWORD ms);
    HRESULT PhaseRowTaken(DWORD ms);
    HRESULT PhaseListLeave(DWORD ms);
    HRESULT PhaseListSlideOut(DWORD ms);
    HRESULT PhaseMemberTab(DWORD ms);
    HRESULT PhaseAct(DWORD ms);
    HRESULT PhaseSideOpen(DWORD ms);
    HRESULT PhaseSideWait(DWORD ms);
    HRESULT PhaseSideClose(DWORD ms);
    HRESULT PhaseFadeStart(DWORD ms);
    HRESULT PhaseFade(DWORD ms);
    HRESULT PhaseQuery(DWORD ms);
    HRESULT PhaseInfoShow(DWORD ms);
    HRESULT PhaseInfo(DWORD ms);

    void InrTellFrame(DWORD code);
    void InrHeal(CCharData* member);
    void InrSetRowLinks();
    void InrEnableMain(bool on);
    void InrEnableList(bool on);
    void InrFocus(WORD id);
    void InrScrollFromInput(LONG step, bool wheel);
    // The profile and slot texts of the member shown; a text that can't be set is logged only.
    void InrSetTexts();
    // The scroll bar takes the list's count, page and first visible index; on only while the
    // list takes input and does not fit.
    void InrSyncScrollBar();
    // Window 0 and 1 follow the slot, the hovered row and the slide.
    void InrPlaceDetails();
    HRESULT InrDrawDetails(DWORD window, DWORD grey, bool explanationFirst);
    HRESULT InrDrawRow(const SCharaStatusButton& row, CStatusText& text, INT x, INT y, WORD alpha);

    SStart m_Start;
    BYTE m_PointerAtStart = 0;
    DWORD m_MemberCount = 0;
    DWORD m_Phase = CHARA_PHASE_IDLE;
    DWORD m_PhaseMs = 0;
    WORD m_Pressed = 0;
    INT m_Hovered = -1;
    INT m_ChosenRow = -1;
    bool m_ListOpen = false;
    DWORD m_LeaveCode = 0;
    DWORD m_SideChoice = 0;
    bool m_RightClick = false;

    SCharaStatusButton m_Buttons[CHARA_BUTTONS];
    SCharaStatusButton m_ScrollBar;
    INT m_ScrollPart = -1;
    bool m_ListEnabled = false;
    GsUIF::CItem* m_pBase = nullptr;
    std::vector<CItemData*> m_List;
    DWORD m_ListTop = 0;
    DWORD m_VisibleRows = 0;
    bool m_NoScroll = true;
    DWORD m_ListTimer = 0;

    CCursorBlinkMotion m_HoverBlink;
    CCursorBlinkMotion m_ListBlink;
    CCursorBlinkMotion m_ArrowBlink;
    LONG m_Slide = 0;
    LONG m_SideAngle = 90;
    LONG m_SideProgress = 0;
    float m_OpenRatio = 0.0f;
    DWORD m_Alpha = 0;
    DWORD m_PageGrey = 255;
    bool m_PageWhite = true;

    CGsSprite m_Sprite;
    CTextFieldCharTextureBuffer m_Glyphs;
    CStatusText m_ProfileText;
    CStatusText m_SlotText;
    CStatusText m_RowTexts[CHARA_LIST_ROWS];
    CharaStatusDetailWindow m_Details[2];
    CDigitBairitu m_Multiplier;
    bool m_TextsReady = false;
    CInfoButton m_InfoButton;
    CInfoView m_InfoView;
    CIntervalTicker m_WheelTicker;
    CCharaVoicePlay m_Voice;
    CDeckMenu m_SideMenu;
};

}  // namespace StatusWindow

// E_INVALIDARG (logged) for a null resource, control guide, control or pointer-mode byte; failures
// leave no task.
HRESULT StartCharaStatus(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* background, DWORD openTime,
                         DWORD movePriority, DWORD drawPriority,
                         StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                         GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId, BYTE* pointerMode,
                         CCharData** members, DWORD* selected, DWORD mode);
