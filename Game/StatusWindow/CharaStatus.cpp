/*
 * Runs the character status page as a child task built around a table of phases. StartCharaStatus
 * creates the task, then calls Setup and SetupControls in that order, because the controls need
 * the data and pointers that Setup stores. On each Move the handler of the current phase runs, and
 * it changes the page by calling SetPhase. Control notices arrive through OnButtonNotify, which
 * for a click or a decide key only records the button and switches to the act phase, so the real
 * work happens in a later Move. The base item is disabled at that moment, and the phases that wait
 * for input on the controls need it enabled again. One slide value, m_Slide, is shared by the
 * memory list, the side menu and the information picture, and it darkens the page.
 */
#include "Game/StatusWindow/CharaStatus.h"

#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/StatusWindow/StatusScreenTask.h"
#include "Game/StatusWindow/StatusScrollBar.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Game/datachar/CharData.h"
#include "Lib/dx/InputActions.h"

namespace StatusWindow {

namespace {

using GsUIF::CItem;
using GsUIF::SUIFItemDesc;
using GsUIF::SUIFNotify;

// These numbers select a list from StatusGuideLists: one for the main page, one for the open
// memory list, one for the side menu.
constexpr DWORD kGuideMain = 1;
constexpr DWORD kGuideList = 6;
constexpr DWORD kGuideSide = 7;
// Length of the side menu's swing in milliseconds. Both the opening and the closing phase divide
// by it, so it must not be zero.
constexpr DWORD kSideMenuMs = 100;
constexpr DWORD kInfoPicture = 1;
constexpr WORD kButtonFlagsShown = 5;

// A control's rectangle: left and top corner, then size. SetupControls copies it unchanged into
// the item description.
struct SButtonPlace {
    INT x, y, width, height;
};
// The slot's text is placed relative to this rectangle, at 16 to the right and 11 down, so moving
// the slot moves its text too.
constexpr SButtonPlace kSlotPlace{138, 229, 255, 40};
constexpr SButtonPlace kRemovePlace{524, 72, 246, 40};
constexpr SButtonPlace kSideTabPlace{0, 290, 23, 140};
constexpr SButtonPlace kScrollBarPlace{767, 110, 32, 275};
constexpr WORD kSideMenuItemId = 13;
// The side menu's entries: skill screen, deck screen, enemy status, information picture.
constexpr WORD kSideEnemy = 2;
// The first index is the entry id and the second the image number, so the rows must keep the order
// of the ids: row 2 belongs to kSideEnemy. The last entry uses the same picture for its three
// images.
constexpr SDeckMenuImage kSideImages[4][DECK_MENU_IMAGES] = {
    {{881, 860, 113, 25, {}}, {881, 860, 113, 25, {}}, {881, 960, 113, 25, {}}},
    {{881, 785, 127, 25, {}}, {881, 785, 127, 25, {}}, {881, 885, 127, 25, {}}},
    {{881, 810, 127, 25, {}}, {881, 810, 127, 25, {}}, {881, 910, 127, 25, {}}},
    {{881, 885, 127, 25, {}}, {881, 885, 127, 25, {}}, {881, 885, 127, 25, {}}},
};
constexpr DWORD kScrollBarFlags = 9;
// The rows stand where the open list draws them, so that the pointer finds them there.
constexpr INT kOpenListX = 500;
// Left edges of the member tabs, one for each possible member. The tabs are 132 wide but stand
// only 126 and 124 apart, so neighbours overlap by a few pixels.
constexpr INT kTabX[STATUS_MEMBERS] = {2, 128, 252};

// Message handler of the task. It answers 0 to everything, since the page gets its input from
// GetFrameInput and the control notices instead.
int InrCharaMessage(CTaskInfo*, DWORD, DWORD_PTR) {
    return 0;
}

}  // namespace

// Indexed directly by m_Phase, so the order must match the CHARA_PHASE values. A new phase needs
// its entry at the same position here; an entry left out at the end would be a null member pointer
// that Move calls.
const CTWork_CharaStatus::PhaseFunc CTWork_CharaStatus::kPhases[CHARA_PHASES] = {
    &CTWork_CharaStatus::PhaseNothing,      &CTWork_CharaStatus::PhaseShow,
    &CTWork_CharaStatus::PhaseOpening,      &CTWork_CharaStatus::PhaseClose,
    &CTWork_CharaStatus::PhaseEnd,          &CTWork_CharaStatus::PhaseNothing,
    &CTWork_CharaStatus::PhaseNothing,      &CTWork_CharaStatus::PhaseMainEnter,
    &CTWork_CharaStatus::PhaseMain,         &CTWork_CharaStatus::PhaseListPrepare,
    &CTWork_CharaStatus::PhaseListSlideIn,  &CTWork_CharaStatus::PhaseListEnter,
    &CTWork_CharaStatus::PhaseList,         &CTWork_CharaStatus::PhaseRowTaken,
    &CTWork_CharaStatus::PhaseListLeave,    &CTWork_CharaStatus::PhaseListSlideOut,
    &CTWork_CharaStatus::PhaseMemberTab,    &CTWork_CharaStatus::PhaseAct,
    &CTWork_CharaStatus::PhaseSideOpen,     &CTWork_CharaStatus::PhaseSideWait,
    &CTWork_CharaStatus::PhaseSideClose,    &CTWork_CharaStatus::PhaseFadeStart,
    &CTWork_CharaStatus::PhaseFade,         &CTWork_CharaStatus::PhaseQuery,
    &CTWork_CharaStatus::PhaseInfoShow,     &CTWork_CharaStatus::PhaseInfo,
};

// Brightness of the page for a slide position, clamped to 0..CHARA_SLIDE_MAX. The slide is scaled
// to 0..200, taken as a fraction of 255 and multiplied by 200 again. At slide 0 the result is 255;
// at full slide 200 / 255 * 200 is 156.8, floored to 156, which gives 99.
DWORD CharaPageGrey(LONG slide) {
    const LONG s = slide < 0 ? 0 : (slide > CHARA_SLIDE_MAX ? CHARA_SLIDE_MAX : slide);
    const float x = static_cast<float>(s * 200 / CHARA_SLIDE_MAX) / 255.0f;
    return 255 - static_cast<DWORD>(std::floor(200.0f * x));
}

// The same clamp as CharaPageGrey but a single scaling, so text gets darker than the page: 255 at
// slide 0, 155 halfway and 55 at full slide.
DWORD CharaTextGrey(LONG slide) {
    const LONG s = slide < 0 ? 0 : (slide > CHARA_SLIDE_MAX ? CHARA_SLIDE_MAX : slide);
    return static_cast<DWORD>(255 - s * 200 / CHARA_SLIDE_MAX);
}

// The base item is deleted only while the control still holds it, because the control may already
// have dropped the item and the pointer would then be stale.
CTWork_CharaStatus::~CTWork_CharaStatus() {
    if (m_pBase && m_Start.control && m_Start.control->ContainsItem(m_pBase)) m_Start.control->DeleteItem(m_pBase);
    m_pBase = nullptr;
    m_Phase = CHARA_PHASE_IDLE;
    m_Voice.Close();
    m_InfoView.Release();
}

// Returns null when there is nobody to show. The remainder keeps the index inside the counted
// members even if the shared selection, which lives outside this object, holds a larger number.
CCharData* CTWork_CharaStatus::GetSelectedMember() const {
    if (!m_Start.members || !m_Start.selected || m_MemberCount == 0) return nullptr;
    return m_Start.members[*m_Start.selected % m_MemberCount];
}

// Restores the member's HP and active gauge. Setup skips it in battle mode, so opening the page
// during a fight leaves these values alone.
void CTWork_CharaStatus::InrHeal(CCharData* member) {
    if (!member) return;
    member->RecoverHpPercent(100);
    member->FillActiveGauge();
}

// Checks and stores the arguments, counts the members and prepares texts and the memory list. It
// creates no controls yet. Text failures are only logged and the page goes on without texts, while
// a failure of the multiplier digits or of the memory list ends the setup.
HRESULT CTWork_CharaStatus::Setup(const SStart& start) {
    if (!start.task || !start.resource || !start.guide || !start.control || !start.pointerMode || !start.members ||
        !start.selected)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : character status without its arguments");
    // The structure is copied, but its pointers still refer to the caller's data: selection,
    // pointer mode and members must outlive this object.
    m_Start = start;
    m_pTask = start.task;
    m_PointerAtStart = *start.pointerMode;
    m_Hovered = -1;
    m_ChosenRow = -1;
    m_ListOpen = false;
    m_Pressed = CHARA_BUTTON_SLOT;
    m_SideAngle = 90;
    m_PageWhite = true;
    m_InfoButton.Init(STATUS_INFO_BUTTON_LAYERS);
    m_InfoButton.SetPosition(759, 1);
    m_WheelTicker.Init();
    m_MemberCount = 0;
    // Counting stops at the first null, so members must be packed at the front. With entries A,
    // null, C only A is counted and C is neither healed nor shown.
    for (DWORD i = 0; i < STATUS_MEMBERS && start.members[i]; ++i) {
        if (start.mode != STATUS_MODE_BATTLE) InrHeal(start.members[i]);
        ++m_MemberCount;
    }
    if (m_MemberCount == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : character status without members");
    // An outdated selection is corrected in the caller's variable itself, since the other methods
    // read it from there.
    if (*start.selected >= m_MemberCount) *start.selected = 0;
    // Must come before InrSetTexts, which takes the slot's label from this memory.
    // GetSelectedMember cannot return null here, because the count has just been checked.
    m_Buttons[CHARA_BUTTON_SLOT].memory = GetSelectedMember()->GetEquippedItem(0);
    const UINT glyphSide = 256;
    HRESULT text = m_Glyphs.Create(&g_Graphics, 1, &glyphSide);
    // The first failure is carried through the chain: later texts are not initialised once one has
    // failed, and m_TextsReady then stays false for all of them.
    if (SUCCEEDED(text)) text = m_ProfileText.Init(&m_Glyphs);
    if (SUCCEEDED(text)) text = m_SlotText.Init(&m_Glyphs);
    for (CStatusText& row : m_RowTexts)
        if (SUCCEEDED(text)) text = row.Init(&m_Glyphs);
    for (CharaStatusDetailWindow& detail : m_Details)
        if (SUCCEEDED(text)) text = detail.Init(&m_Glyphs);
    m_TextsReady = SUCCEEDED(text);
    if (!m_TextsReady) Log(SRC_LOC, LOG_ERROR, u"error : character status texts : hr=0x%08x", text);
    m_ProfileText.SetPosition(104, 408);
    const HRESULT multiplier = m_Multiplier.Init(CHARA_DETAIL_DIGITS, CHARA_DETAIL_POINT, CHARA_DETAIL_SIGN);
    if (FAILED(multiplier)) return multiplier;
    m_SlotText.SetPosition(kSlotPlace.x + 16, kSlotPlace.y + 11);
    InrSetTexts();
    HRESULT hr = BuildMemoryList();
    if (SUCCEEDED(hr)) hr = SetPhase(CHARA_PHASE_SHOW);
    return hr;
}

// Creates the base item, then the buttons, scroll bar and side menu under it, and leaves the base
// disabled until PhaseMainEnter enables it. The row links and the scroll bar use the list that
// Setup has already built.
HRESULT CTWork_CharaStatus::SetupControls() {
    // A plain base item covers the screen, so that the pointer's hit test reaches the controls.
    CItem* base = nullptr;
    HRESULT hr = GsUIF::CreatePlainItem(&base, m_Start.control, m_Start.parentItem, m_Start.itemId, 0, 0,
                                        OnButtonNotify, this, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : character status base item : hr=0x%08x", hr);
    // Stored before anything else can fail, so that the destructor can remove the base even if a
    // later step returns early.
    m_pBase = base;
    // The controls take input at the level the status window pushed over its opener (the menu),
    // not at the opener's: they inherit it from the base item.
    base->SetInputLevel(m_Start.control->GetInputLevel(0));
    // Creates one control under the base from a place and four neighbour ids. The slot is marked
    // as shown only on success; a failure is logged with the control's id and handed back.
    const auto create = [&](SCharaStatusButton& slot, const WCHAR* type, WORD id, DWORD flags, const SButtonPlace& p,
                            DWORD up, DWORD down, DWORD left, DWORD right, void* extra) {
        SUIFItemDesc d{};
        d.id = id;
        d.flags = flags;
        d.x = p.x;
        d.y = p.y;
        d.width = p.width;
        d.height = p.height;
        d.linkUp = up;
        d.linkDown = down;
        d.linkLeft = left;
        d.linkRight = right;
        const HRESULT made = m_Start.control->CreateItem(&slot.item, base, type, &d, extra);
        if (FAILED(made)) return LogHr(made, SRC_LOC, LOG_ERROR, u"error : character status control %u : hr=0x%08x", id, made);
        slot.shown = true;
        return S_OK;
    };
    // The id is also the index into m_Buttons. OnButtonNotify relies on this when it turns a
    // sender's id back into its button.
    const auto make = [&](WORD id, const SButtonPlace& p, DWORD up, DWORD down, DWORD left, DWORD right) {
        return create(m_Buttons[id], u"Button", id, kButtonFlagsShown, p, up, down, left, right, nullptr);
    };
    const DWORD stay = GsUIF::UIF_LINK_STAY;
    hr = make(CHARA_BUTTON_SLOT, kSlotPlace, 0, 0, 0, 0);
    for (WORD id = CHARA_BUTTON_ROW_FIRST; id <= CHARA_BUTTON_ROW_LAST && SUCCEEDED(hr); ++id) {
        // Row ids start at 1, so row 1 stands at y 118 and row 2 at 154. The rows are 40 high with
        // a step of 36, so neighbours share 4 pixels.
        const SButtonPlace p{kOpenListX + 15, 118 + 36 * (id - 1), 255, 40};
        // The first row links up and left to itself, and right leads to the remove button. The
        // down links are provisional: InrSetRowLinks sets them again once the number of visible
        // rows counts.
        hr = make(id, p, id == 1 ? 1 : id - 1u, id + 1u, id == 1 ? 1 : id - 1u, CHARA_BUTTON_REMOVE);
    }
    if (SUCCEEDED(hr)) hr = make(CHARA_BUTTON_REMOVE, kRemovePlace, CHARA_LIST_ROWS, 1, 1, 1);
    for (WORD t = 0; t < STATUS_MEMBERS && SUCCEEDED(hr); ++t)
        hr = make(static_cast<WORD>(CHARA_BUTTON_TAB_FIRST + t), {kTabX[t], 537, 132, 41}, 0, 0, stay, stay);
    if (SUCCEEDED(hr)) hr = make(CHARA_BUTTON_SIDE_TAB, kSideTabPlace, stay, stay, stay, 0);
    if (FAILED(hr)) return hr;
    GsUIF::SUIFScrollBarCreate vertical{GsUIF::UIF_SCROLL_VERTICAL | GsUIF::UIF_SCROLL_PAGE_LIMITED, 0, 0};
    hr = create(m_ScrollBar, u"ScrollBar", CHARA_BUTTON_SCROLL, kScrollBarFlags, kScrollBarPlace, stay, stay, stay,
                stay, &vertical);
    if (FAILED(hr)) return hr;
    GsUIF::CScrollBarForm* form = ScrollForm();
    // The bar has no arrow buttons: both get an empty rectangle and the track takes the whole
    // height of 275. The layout is updated only after the parts are set.
    const GsUIF::SUIFRect none{0, 0, 0, 0};
    const GsUIF::SUIFRect track{0, 0, kScrollBarPlace.width, kScrollBarPlace.height};
    if (!form || !form->SetPartRect(GsUIF::UIF_SCROLL_PART_DECREMENT, &none) ||
        !form->SetPartRect(GsUIF::UIF_SCROLL_PART_INCREMENT, &none) ||
        !form->SetPartRect(GsUIF::UIF_SCROLL_PART_TRACK, &track))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : character status scroll bar parts");
    form->UpdateLayout();
    InrSyncScrollBar();

    // The side menu; without an enemy (the menu's mode 0) the enemy entry is left out.
    SDeckMenuEntry entries[4]{};
    DWORD count = 0;
    for (WORD id = 0; id < 4; ++id) {
        if (id == kSideEnemy && m_Start.mode == STATUS_MODE_MENU) continue;
        // Entries are packed without a gap, but each keeps its own id. Without the enemy entry the
        // information picture moves to position 2 and still has id 3, so PhaseSideClose need not
        // know which entries exist.
        SDeckMenuEntry& e = entries[count++];
        e.id = id;
        e.width = 133;
        e.height = 25;
        for (DWORD k = 0; k < DECK_MENU_IMAGES; ++k)
            e.images[k] = kSideImages[id][k];
    }
    hr = m_SideMenu.Create(entries, count, m_Start.resource, m_Start.control, base, kSideMenuItemId);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : character status side menu : hr=0x%08x", hr);
    m_SideMenu.MoveTo(29, 290);
    // RefreshMember normally does this after building the list, but the list built in Setup came
    // before the items existed, so the links are set here.
    InrSetRowLinks();
    InrEnableList(false);
    base->Enable(false);

    if (CUserControlGuide* guide = m_Start.guide) {
        guide->SetOpacity(255);
        guide->SetAlignment(1);
        guide->SetPosition(790, 592);
        guide->Clear();
        guide->SetEntries(StatusGuideLists(kGuideMain), m_Start.resource->GetWindowImage(1));
    }
    m_PageWhite = true;
    return SetPhase(CHARA_PHASE_SHOW);
}

// Reads the link back from the item itself, so it reflects what InrSetRowLinks last wrote. Without
// an item the answer is 0.
DWORD CTWork_CharaStatus::GetRowDownLink(DWORD id) const {
    const SCharaStatusButton& b = GetButton(id);
    return b.item ? b.item->GetDesc().linkDown : 0;
}

// The form hangs on the item as its user data, so it exists only after SetupControls has created
// the bar. Callers must expect null before that.
GsUIF::CScrollBarForm* CTWork_CharaStatus::ScrollForm() const {
    return m_ScrollBar.item ? static_cast<GsUIF::CScrollBarForm*>(m_ScrollBar.item->GetUserData()) : nullptr;
}

// Pushes size, page and top of the list to the bar. An empty list still gets a page of 1. The bar
// takes input only while the list is enabled and there is something to scroll. Before the bar
// exists the call does nothing.
void CTWork_CharaStatus::InrSyncScrollBar() {
    GsUIF::CScrollBarForm* form = ScrollForm();
    if (!form) return;
    const GsUIF::SUIFScrollRange range{0, static_cast<INT>(m_List.size()), 1,
                                       static_cast<INT>(m_VisibleRows == 0 ? 1 : m_VisibleRows)};
    GsUIF::ScrollBarSetRange(form, &range);
    GsUIF::ScrollBarSetValue(form, &range, static_cast<INT>(m_ListTop));
    m_ScrollBar.item->Enable(m_ListEnabled && !m_NoScroll);
}

void CTWork_CharaStatus::InrSetRowLinks() {
    const DWORD last = m_VisibleRows == 0 ? 1 : m_VisibleRows;
    for (DWORD id = CHARA_BUTTON_ROW_FIRST; id <= CHARA_BUTTON_ROW_LAST; ++id) {
        CItem* item = m_Buttons[id].item;
        if (!item) continue;
        // The last visible row leads down to the remove button when the list does not scroll.
        // Otherwise it links to itself, so that focus stays there and OnButtonNotify can scroll
        // the list. With 5 visible rows and no scrolling, row 4 links to 5 and row 5 to the remove
        // button. When row 1 is the last one it keeps the plain link to the next id, and
        // OnButtonNotify handles the down key there.
        const DWORD atEnd = m_NoScroll ? static_cast<DWORD>(CHARA_BUTTON_REMOVE) : id;
        item->SetLinkDown(id == last && last != CHARA_BUTTON_ROW_FIRST ? atEnd : id + 1);
    }
    if (m_Buttons[CHARA_BUTTON_REMOVE].item) m_Buttons[CHARA_BUTTON_REMOVE].item->SetLinkUp(last);
}

// Switches the slot, the side tab and the member tabs. Tabs without a member stay disabled even
// when the page is enabled, which keeps PhaseMemberTab from being reached for an absent member.
void CTWork_CharaStatus::InrEnableMain(bool on) {
    for (WORD id : {CHARA_BUTTON_SLOT, CHARA_BUTTON_SIDE_TAB})
        if (m_Buttons[id].item) m_Buttons[id].item->Enable(on);
    for (DWORD t = 0; t < STATUS_MEMBERS; ++t) {
        CItem* item = m_Buttons[CHARA_BUTTON_TAB_FIRST + t].item;
        if (item) item->Enable(on && t < m_MemberCount);
    }
}

void CTWork_CharaStatus::InrEnableList(bool on) {
    // Must be stored before InrSyncScrollBar runs at the end, which reads it to decide whether the
    // bar is enabled.
    m_ListEnabled = on;
    // Only rows that show something are enabled. With 3 visible rows, ids 1 to 3 pass the test (0,
    // 1 and 2 are below 3) and id 4 fails.
    for (DWORD id = CHARA_BUTTON_ROW_FIRST; id <= CHARA_BUTTON_ROW_LAST; ++id)
        if (m_Buttons[id].item) m_Buttons[id].item->Enable(on && id - 1 < m_VisibleRows);
    if (m_Buttons[CHARA_BUTTON_REMOVE].item) m_Buttons[CHARA_BUTTON_REMOVE].item->Enable(on);
    InrSyncScrollBar();
}

// Ids outside the button table and buttons not yet created are ignored, so callers may pass
// m_Pressed unchecked.
void CTWork_CharaStatus::InrFocus(WORD id) {
    if (id < CHARA_BUTTONS && m_Buttons[id].item) m_Buttons[id].item->SetFocus(0);
}

// Writes the member's profile and the name of the memory in the slot. A missing profile or an
// empty slot becomes empty text, so nothing of the previous member remains. The slot's memory must
// be up to date before the call.
void CTWork_CharaStatus::InrSetTexts() {
    if (!m_TextsReady) return;
    const CCharData* member = GetSelectedMember();
    const WCHAR* profile = member ? member->GetProfileText(0) : nullptr;
    const CItemData* memory = m_Buttons[CHARA_BUTTON_SLOT].memory;
    HRESULT hr = m_ProfileText.SetText(profile ? profile : u"", 16, 0, 0, STATUS_TEXT_ALIGNMENT);
    if (SUCCEEDED(hr)) hr = m_SlotText.SetText(memory ? memory->GetRecord().shortName : u"", 16, 0, 0, STATUS_TEXT_ALIGNMENT);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : character status text : hr=0x%08x", hr);
}

void CTWork_CharaStatus::InrTellFrame(DWORD code) {
    // The message lives on this function's stack, so the parent may use the pointer only during
    // the call and must copy what it wants to keep.
    STaskResultMsg message{m_pTask, code, 0};
    if (m_pTask) m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
}

// Also sets the phase clock to zero. The timed phases count on that and start their animation from
// 0 without resetting it themselves. An unknown phase is refused and the current one stays.
HRESULT CTWork_CharaStatus::SetPhase(DWORD phase) {
    if (phase >= CHARA_PHASES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : character status phase %u refused", phase);
    m_Phase = phase;
    m_PhaseMs = 0;
    return S_OK;
}

// Runs one frame: first the phase, then everything that follows from it. The grey level and the
// detail windows come after the handler so that they use this frame's slide and hover, not those
// of the frame before. If the handler fails, the rest of the frame is skipped.
HRESULT CTWork_CharaStatus::Move(DWORD ms) {
    // Copied because the handler may change m_Phase; the log must name the phase that failed, not
    // its successor.
    const DWORD phase = m_Phase;
    if (phase >= CHARA_PHASES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : character status phase %u", phase);
    const HRESULT hr = (this->*kPhases[phase])(ms);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : character status phase %u : hr=0x%08x", phase, hr);
    m_SideMenu.Update(ms);
    m_PageGrey = CharaPageGrey(m_Slide);
    InrPlaceDetails();
    m_HoverBlink.Advance(ms);
    m_ListBlink.Advance(ms);
    // The arrow blinks only while the side menu is fully shut, which is angle 90, and the list is
    // closed.
    if (m_SideAngle == 90 && !m_ListOpen) m_ArrowBlink.Advance(ms);
    m_WheelTicker.Advance(ms);
    m_InfoButton.Update(ms);
    return S_OK;
}

HRESULT CTWork_CharaStatus::PhaseNothing(DWORD) {
    return S_OK;
}

// Shows the task fully transparent and waits for the portrait. This phase repeats each frame while
// the portrait is pending; any other failure is logged and the page opens anyway.
HRESULT CTWork_CharaStatus::PhaseShow(DWORD) {
    ShowTask(m_pTask);
    m_OpenRatio = 0.0f;
    m_Alpha = 0;
    HRESULT hr = m_Start.resource->DrawPortrait(*m_Start.selected);
    if (hr == E_PENDING) return S_OK;  // the portrait job still runs: the page comes next frame
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : character status portrait : hr=0x%08x", hr);
    return SetPhase(CHARA_PHASE_OPENING);
}

// Raises opacity in step with elapsed time. With an open time of 200 ms, 50 ms give a ratio of
// 0.25 and an alpha of 63. An open time of 0 opens the page at once and avoids the division by
// zero.
HRESULT CTWork_CharaStatus::PhaseOpening(DWORD ms) {
    m_PhaseMs += ms;
    m_OpenRatio = m_Start.openTime == 0 || m_PhaseMs >= m_Start.openTime
                      ? 1.0f
                      : static_cast<float>(m_PhaseMs) / static_cast<float>(m_Start.openTime);
    m_Alpha = static_cast<DWORD>(m_OpenRatio * 255.0f);
    if (m_OpenRatio >= 1.0f) return SetPhase(CHARA_PHASE_MAIN_ENTER);
    return S_OK;
}

// Reports the close to the parent before PhaseEnd ends the task in the next frame, and leaves the
// pointer mode according to whether a right click or the cancel key closed the page.
HRESULT CTWork_CharaStatus::PhaseClose(DWORD) {
    m_Voice.Stop();
    InrTellFrame(STATUS_CODE_CLOSE);
    *m_Start.pointerMode = m_RightClick ? 1 : 0;
    return SetPhase(CHARA_PHASE_END);
}

HRESULT CTWork_CharaStatus::PhaseEnd(DWORD) {
    EndTaskKeepSlot(m_pTask);
    return SetPhase(CHARA_PHASE_IDLE);
}

// Common entry to the main page from opening, list, side menu, member tab and information picture.
// It resets slide, hover and chosen row, so that nothing of the state just left shows through.
HRESULT CTWork_CharaStatus::PhaseMainEnter(DWORD) {
    if (m_pBase) m_pBase->Enable(true);
    InrEnableMain(true);
    InrEnableList(false);
    m_PageWhite = true;
    m_Slide = 0;
    m_Hovered = -1;
    m_ChosenRow = -1;
    m_ListOpen = false;
    // In pointer mode the control finds the item under the pointer itself. With keys the focus
    // returns to the button pressed last.
    if (*m_Start.pointerMode)
        m_Start.control->RequestHitTest();
    else
        InrFocus(m_Pressed);
    if (m_Start.guide) m_Start.guide->SetEntries(StatusGuideLists(kGuideMain), m_Start.resource->GetWindowImage(1));
    SetScrollTop(0);
    const CCharData* member = GetSelectedMember();
    Log(SRC_LOC, LOG_REPORT, u"character status : main (member %u \"%s\", memory \"%s\")", *m_Start.selected,
        member ? member->GetNameText() : u"", m_Buttons[CHARA_BUTTON_SLOT].memory ? m_Buttons[CHARA_BUTTON_SLOT].memory->GetRecord().name : u"");
    return SetPhase(CHARA_PHASE_MAIN);
}

HRESULT CTWork_CharaStatus::PhaseMain(DWORD) {
    const STaskFrameInput& in = GetFrameInput();
    if (IsModalTaskRunning()) return S_OK;
    const bool next = in.IsPressedOrRepeat(INPUT_NEXT);
    // The member count is added before subtracting 1 because the index is unsigned: from member 0
    // of 3, (0 + 3 - 1) % 3 gives 2, the last member. The page stays in this phase, so a held key
    // keeps paging.
    if (next || in.IsPressedOrRepeat(INPUT_PREVIOUS)) {
        *m_Start.selected = next ? (*m_Start.selected + 1) % m_MemberCount
                                 : (*m_Start.selected + m_MemberCount - 1) % m_MemberCount;
        const HRESULT hr = RefreshMember();
        m_Voice.Stop();
        PlaySystemSe(SYSTEM_SE_FOCUS);
        return hr;
    }
    const bool right = in.IsPressed(INPUT_RIGHT_CLICK);
    if (right || in.IsPressed(INPUT_CANCEL)) {
        // Kept for PhaseClose, which turns it into the pointer mode for the screen underneath.
        m_RightClick = right;
        if (m_pBase) m_pBase->Enable(false);
        PlaySystemSe(SYSTEM_SE_CLOSE);
        return SetPhase(CHARA_PHASE_CLOSE);
    }
    if (in.IsPressed(INPUT_LEFT_CLICK) &&
        IsOnStatusPortrait(in.pointer.x, in.pointer.y))
        PlayRandomStatusVoice(&m_Voice, GetSelectedMember());
    if (m_InfoButton.TakeClicked() || in.IsPressedOrRepeat(INPUT_HIDE_WINDOWS))
        return SetPhase(CHARA_PHASE_INFO_SHOW);
    return S_OK;
}

HRESULT CTWork_CharaStatus::PhaseListPrepare(DWORD) {
    InrEnableMain(false);
    return SetPhase(CHARA_PHASE_LIST_SLIDE_IN);
}

// The slide grows by one per millisecond, so CHARA_SLIDE_MAX is also the duration. It starts from
// the 0 set by PhaseMainEnter. The list takes input only when it has fully arrived.
HRESULT CTWork_CharaStatus::PhaseListSlideIn(DWORD ms) {
    m_Slide += static_cast<LONG>(ms);
    if (m_Slide < CHARA_SLIDE_MAX) return S_OK;
    m_Slide = CHARA_SLIDE_MAX;
    if (m_pBase) m_pBase->Enable(true);
    InrEnableList(true);
    InrFocus(CHARA_BUTTON_ROW_FIRST);
    return SetPhase(CHARA_PHASE_LIST_ENTER);
}

// Reached after sliding in and also when returning to the list, so it enables base and rows again
// itself.
HRESULT CTWork_CharaStatus::PhaseListEnter(DWORD) {
    if (m_pBase) m_pBase->Enable(true);
    InrEnableList(true);
    // Back from a refused row the keys go on from that row.
    const bool onList = m_Pressed >= CHARA_BUTTON_ROW_FIRST && m_Pressed <= CHARA_BUTTON_REMOVE;
    if (!*m_Start.pointerMode) InrFocus(onList ? m_Pressed : static_cast<WORD>(CHARA_BUTTON_ROW_FIRST));
    if (m_Start.guide) m_Start.guide->SetEntries(StatusGuideLists(kGuideList), m_Start.resource->GetWindowImage(1));
    m_ListTimer = 0;
    Log(SRC_LOC, LOG_REPORT, u"character status : list open (%u memories, top %u)", static_cast<DWORD>(m_List.size()),
        m_ListTop);
    return SetPhase(CHARA_PHASE_LIST);
}

// Scrolls by rows and plays the focus sound only if the top really moved. A key step that moved
// the list always sounds; a wheel step sounds only when the ticker has ticks to give, which keeps
// fast wheel turns from stacking sounds.
void CTWork_CharaStatus::InrScrollFromInput(LONG step, bool wheel) {
    // After scrolling, the hovered row would hold a different memory. Dropping the hover empties
    // the second detail window until the next focus notice.
    if (m_Hovered >= CHARA_BUTTON_ROW_FIRST && m_Hovered <= CHARA_BUTTON_ROW_LAST) m_Hovered = -1;
    const DWORD before = m_ListTop;
    ScrollBy(step);
    if (m_ListTop == before) return;
    if (!wheel || m_WheelTicker.TakeTicks()) PlaySystemSe(SYSTEM_SE_FOCUS);
}

HRESULT CTWork_CharaStatus::PhaseList(DWORD ms) {
    const STaskFrameInput& in = GetFrameInput();
    if (IsModalTaskRunning()) return S_OK;
    if (!m_NoScroll) {
        if (in.IsPressedOrRepeat(INPUT_PREVIOUS)) InrScrollFromInput(-static_cast<LONG>(CHARA_LIST_ROWS), false);
        if (in.IsPressedOrRepeat(INPUT_NEXT)) InrScrollFromInput(CHARA_LIST_ROWS, false);
        // Only the direction of the wheel counts: the list moves one row per frame however many
        // notches were turned. A positive value moves up.
        const INT wheel = in.wheel.notches;
        if (wheel != 0) InrScrollFromInput(wheel > 0 ? -1 : 1, true);
    }
    const bool right = in.IsPressed(INPUT_RIGHT_CLICK);
    if (right || in.IsPressed(INPUT_CANCEL)) {
        // The slot gets the focus back when the main page returns by keys, since the list was
        // opened from there.
        m_Pressed = CHARA_BUTTON_SLOT;
        *m_Start.pointerMode = right ? 1 : 0;
        if (m_pBase) m_pBase->Enable(false);
        PlaySystemSe(SYSTEM_SE_CLOSE);
        return SetPhase(CHARA_PHASE_LIST_LEAVE);
    }
    m_ListTimer += ms;
    return S_OK;
}

// Leaves the list with m_ChosenRow kept, so that PhaseListSlideOut equips it. PhaseListLeave is
// the cancelling counterpart and clears the choice first.
HRESULT CTWork_CharaStatus::PhaseRowTaken(DWORD) {
    return SetPhase(CHARA_PHASE_LIST_SLIDE_OUT);
}

HRESULT CTWork_CharaStatus::PhaseListLeave(DWORD) {
    m_ChosenRow = -1;
    return SetPhase(CHARA_PHASE_LIST_SLIDE_OUT);
}

HRESULT CTWork_CharaStatus::PhaseListSlideOut(DWORD ms) {
    m_PhaseMs += ms;
    // Clamped before the conversion to a signed value, so a very long frame ends exactly at slide
    // 0 and cannot go below it.
    const LONG elapsed = static_cast<LONG>(m_PhaseMs < static_cast<DWORD>(CHARA_SLIDE_MAX) ? m_PhaseMs : CHARA_SLIDE_MAX);
    m_Slide = CHARA_SLIDE_MAX - elapsed;
    if (elapsed < CHARA_SLIDE_MAX) return S_OK;
    m_Slide = 0;
    // The memory is equipped only once the list is fully closed. A value outside the row range,
    // such as the -1 from PhaseListLeave, changes nothing.
    if (m_ChosenRow >= CHARA_BUTTON_ROW_FIRST && m_ChosenRow <= CHARA_BUTTON_ROW_LAST) {
        const CItemData* memory = m_Buttons[m_ChosenRow].memory;
        m_Buttons[CHARA_BUTTON_SLOT].memory = memory;
        const HRESULT hr = EquipMemory(memory);
        if (FAILED(hr)) return hr;
    }
    m_Pressed = CHARA_BUTTON_SLOT;
    return SetPhase(CHARA_PHASE_MAIN_ENTER);
}

// Turns the pressed tab into a member index; PhaseAct has checked that the id belongs to a tab.
// The focus stays on that tab, because m_Pressed is not changed.
HRESULT CTWork_CharaStatus::PhaseMemberTab(DWORD) {
    *m_Start.selected = static_cast<DWORD>(m_Pressed - CHARA_BUTTON_TAB_FIRST) % m_MemberCount;
    const HRESULT hr = RefreshMember();
    m_Voice.Stop();
    if (FAILED(hr)) return hr;
    return SetPhase(CHARA_PHASE_MAIN_ENTER);
}

// Carries out the press recorded by OnButtonNotify. The base is disabled at this point, so each
// branch must lead to a phase that enables it again; an id without a branch goes back to the main
// page for that reason.
HRESULT CTWork_CharaStatus::PhaseAct(DWORD) {
    if (m_Pressed == CHARA_BUTTON_SLOT) return OnSlotPressed();
    if (m_Pressed >= CHARA_BUTTON_ROW_FIRST && m_Pressed <= CHARA_BUTTON_REMOVE) return OnRowPressed(m_Pressed);
    if (m_Pressed >= CHARA_BUTTON_TAB_FIRST && m_Pressed <= CHARA_BUTTON_TAB_LAST)
        return SetPhase(CHARA_PHASE_MEMBER_TAB);
    if (m_Pressed == CHARA_BUTTON_SIDE_TAB) {
        InrEnableMain(false);
        m_PageWhite = false;
        m_SideProgress = 0;
        return SetPhase(CHARA_PHASE_SIDE_OPEN);
    }
    return SetPhase(CHARA_PHASE_MAIN_ENTER);
}

// Swings the menu from angle 90 to 0 while the page darkens. After 50 of the 100 ms the angle is
// 45 and the slide is half of CHARA_SLIDE_MAX. The base is enabled before the menu opens, because
// the menu's items need it for their input.
HRESULT CTWork_CharaStatus::PhaseSideOpen(DWORD ms) {
    m_SideProgress += static_cast<LONG>(ms);
    if (m_SideProgress > static_cast<LONG>(kSideMenuMs)) m_SideProgress = kSideMenuMs;
    m_SideAngle = 90 - m_SideProgress * 90 / static_cast<LONG>(kSideMenuMs);
    m_Slide = m_SideProgress * CHARA_SLIDE_MAX / static_cast<LONG>(kSideMenuMs);
    if (m_SideProgress < static_cast<LONG>(kSideMenuMs)) return S_OK;
    if (m_Start.guide) m_Start.guide->SetEntries(StatusGuideLists(kGuideSide), m_Start.resource->GetWindowImage(1));
    if (m_pBase) m_pBase->Enable(true);
    m_SideMenu.Open();
    return SetPhase(CHARA_PHASE_SIDE_WAIT);
}

// A result of 0 means that nothing has been chosen yet. The choice is kept in m_SideChoice, since
// it is acted on only after the closing animation.
HRESULT CTWork_CharaStatus::PhaseSideWait(DWORD) {
    m_SideChoice = m_SideMenu.GetResult();
    if (m_SideChoice == 0) return S_OK;
    if (m_SideMenu.GetMouse()) *m_Start.pointerMode = 1;
    m_SideProgress = 0;
    return SetPhase(CHARA_PHASE_SIDE_CLOSE);
}

// Plays the opening backwards, the angle from 0 to 90 and the slide down to 0, and then acts on
// the choice.
HRESULT CTWork_CharaStatus::PhaseSideClose(DWORD ms) {
    m_SideProgress += static_cast<LONG>(ms);
    if (m_SideProgress > static_cast<LONG>(kSideMenuMs)) m_SideProgress = kSideMenuMs;
    m_SideAngle = m_SideProgress * 90 / static_cast<LONG>(kSideMenuMs);
    m_Slide = CHARA_SLIDE_MAX - m_SideProgress * CHARA_SLIDE_MAX / static_cast<LONG>(kSideMenuMs);
    if (m_SideProgress < static_cast<LONG>(kSideMenuMs)) return S_OK;
    InrEnableMain(true);
    // The cases are the entry ids plus 2: the enemy entry, id 2, is case 4, and the information
    // picture, id 3, is case 5. Other values return to the main page.
    switch (m_SideChoice) {
        case 2:
            m_LeaveCode = STATUS_CODE_SKILL;
            return SetPhase(CHARA_PHASE_FADE_START);
        case 3:
            m_LeaveCode = STATUS_CODE_DECK_LAST;
            return SetPhase(CHARA_PHASE_FADE_START);
        case 4:
            m_LeaveCode = STATUS_CODE_ENEMY;
            return SetPhase(CHARA_PHASE_FADE_START);
        case 5:
            return SetPhase(CHARA_PHASE_INFO_SHOW);
        default:
            return SetPhase(CHARA_PHASE_MAIN_ENTER);
    }
}

// Passing through SetPhase here gives the fade a clock that starts at 0 in the following frame.
HRESULT CTWork_CharaStatus::PhaseFadeStart(DWORD) {
    return SetPhase(CHARA_PHASE_FADE);
}

// Reverse of PhaseOpening: opacity falls to 0 within the open time. The parent is told the chosen
// screen only when the page is invisible, and the page then idles; unlike PhaseEnd this does not
// end the task.
HRESULT CTWork_CharaStatus::PhaseFade(DWORD ms) {
    m_PhaseMs += ms;
    m_OpenRatio = m_Start.openTime == 0 || m_PhaseMs >= m_Start.openTime
                      ? 0.0f
                      : 1.0f - static_cast<float>(m_PhaseMs) / static_cast<float>(m_Start.openTime);
    m_Alpha = static_cast<DWORD>(m_OpenRatio * 255.0f);
    if (m_OpenRatio > 0.0f) return S_OK;
    InrTellFrame(m_LeaveCode);
    m_Voice.Stop();
    return SetPhase(CHARA_PHASE_IDLE);
}

// Waits while m_pQuery is set, then reads the answer. Anything but yes clears the row highlights
// and the choice and puts the focus back on the row that was pressed.
HRESULT CTWork_CharaStatus::PhaseQuery(DWORD) {
    if (m_pQuery) return S_OK;
    if (m_QueryAnswer == CHARA_QUERY_YES) return SetPhase(CHARA_PHASE_ROW_TAKEN);
    for (DWORD id = CHARA_BUTTON_ROW_FIRST; id <= CHARA_BUTTON_REMOVE; ++id)
        m_Buttons[id].state = 0;
    m_ChosenRow = -1;
    if (m_pBase) m_pBase->Enable(true);
    InrFocus(m_Pressed);
    return SetPhase(CHARA_PHASE_LIST);
}

// If the picture cannot be loaded, the page still enters PhaseInfo with the view hidden, so the
// same keys and clicks lead back. The base and the information button are switched off meanwhile,
// and PhaseInfo and PhaseMainEnter switch them on again.
HRESULT CTWork_CharaStatus::PhaseInfoShow(DWORD) {
    const HRESULT hr = m_InfoView.Load(kInfoPicture);
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : character status information picture : hr=0x%08x", hr);
    m_InfoView.SetShown(SUCCEEDED(hr));
    m_Slide = CHARA_SLIDE_MAX;
    if (m_pBase) m_pBase->Enable(false);
    m_InfoButton.SetEnabled(false);
    return SetPhase(CHARA_PHASE_INFO);
}

HRESULT CTWork_CharaStatus::PhaseInfo(DWORD) {
    const STaskFrameInput& in = GetFrameInput();
    // Mouse buttons count on release, while the keys below count on press. Only a click switches
    // the page to pointer mode.
    const bool click = in.IsReleased(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK);
    if (!(in.IsPressed(INPUT_CANCEL | INPUT_DECIDE) || click ||
          in.IsPressedOrRepeat(INPUT_HIDE_WINDOWS)))
        return S_OK;
    m_InfoView.SetShown(false);
    m_InfoView.Release();
    m_Slide = 0;
    if (click) *m_Start.pointerMode = 1;
    m_InfoButton.SetEnabled(true);
    PlaySystemSe(SYSTEM_SE_CLOSE);
    return SetPhase(CHARA_PHASE_MAIN_ENTER);
}

// Rebuilds everything that depends on the member. The slot's memory comes before the texts that
// name it, and the row links after the list that sets the number of visible rows. A portrait that
// is still pending is not an error.
HRESULT CTWork_CharaStatus::RefreshMember() {
    CCharData* member = GetSelectedMember();
    if (!member) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : character status without a member");
    const HRESULT portrait = m_Start.resource->DrawPortrait(*m_Start.selected);
    if (FAILED(portrait) && portrait != E_PENDING)
        Log(SRC_LOC, LOG_ERROR, u"error : character status portrait %u : hr=0x%08x", *m_Start.selected, portrait);
    m_Buttons[CHARA_BUTTON_SLOT].memory = member->GetEquippedItem(0);
    InrSetTexts();
    const HRESULT hr = BuildMemoryList();
    InrSetRowLinks();
    SetScrollTop(0);
    return hr;
}

// Static callback of the controls; user is the object passed when the base was created. Messages
// other than notices go to the default handling. It returns 1 only for direction keys it has dealt
// with itself.
int CTWork_CharaStatus::OnButtonNotify(CItem* item, DWORD message, void* parameter, void* user) {
    auto* self = static_cast<CTWork_CharaStatus*>(user);
    if (message != GsUIF::UIF_MSG_NOTIFY || !self || !parameter) return GsUIF::DefaultItemProc(item, message, parameter, user);
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    if (!notify->sender) return 0;
    const WORD id = notify->sender->GetDesc().id;
    // The scroll bar is kept in m_ScrollBar and not in m_Buttons, so it must be sorted out before
    // its id is checked against the table.
    if (id == CHARA_BUTTON_SCROLL) return self->OnScrollBarNotify(notify);
    if (id >= CHARA_BUTTONS) return 0;
    SCharaStatusButton& button = self->m_Buttons[id];
    switch (notify->code) {
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            button.state = 1;
            self->m_Hovered = id;
            self->m_HoverBlink.SetPhase(0.5f);
            PlaySystemSe(SYSTEM_SE_FOCUS);
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            button.state = 2;
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            button.state = 1;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            button.state = 0;
            // Cleared only if this button is still the hovered one. If another button's focus
            // notice came first, its hover must survive.
            if (self->m_Hovered == id) self->m_Hovered = -1;
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            button.state = 1;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            // Only the press is recorded here. Disabling the base keeps the controls from sending
            // a second press before PhaseAct has handled this one.
            self->m_Pressed = id;
            *self->m_Start.pointerMode = notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0;
            if (self->m_pBase) self->m_pBase->Enable(false);
            self->SetPhase(CHARA_PHASE_ACT);
            break;
        case GsUIF::UIF_NOTIFY_INPUT: {
            // The notice is the start of a larger structure for this code only, so the cast is
            // valid here and not in the other cases.
            const auto* input = static_cast<const GsUIF::SUIFInputNotify*>(parameter);
            const DWORD dir = input->input.pressedOrRepeat;
            const bool atEnd = self->m_NoScroll || self->m_ListTop + CHARA_LIST_ROWS >= self->m_List.size();
            // Up on the first row scrolls by one, or goes round to the remove button when the list
            // is already at the top.
            if (id == CHARA_BUTTON_ROW_FIRST && (dir & INPUT_UP)) {
                if (self->m_ListTop == 0) {
                    self->InrFocus(CHARA_BUTTON_REMOVE);
                } else {
                    self->InrScrollFromInput(-1, false);
                }
                return 1;
            }
            // Without visible rows m_VisibleRows is 0; the second test keeps a button below the
            // row range from matching then.
            if (id == self->m_VisibleRows && id >= CHARA_BUTTON_ROW_FIRST && (dir & INPUT_DOWN)) {
                if (atEnd) {
                    self->InrFocus(CHARA_BUTTON_REMOVE);
                } else {
                    self->InrScrollFromInput(1, false);
                }
                return 1;
            }
            if (id == CHARA_BUTTON_SLOT && (dir & INPUT_LEFT)) {
                self->InrFocus(CHARA_BUTTON_SIDE_TAB);
                return 1;
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

// Follows a drag or click on the bar. A position equal to the current top is ignored, so a notice
// without movement neither sounds nor drops the hover.
int CTWork_CharaStatus::OnScrollBarNotify(const void* parameter) {
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    INT position = 0;
    if (FollowStatusScrollBar(notify, false, &m_ScrollBar.state, &m_ScrollPart, &position) &&
        position != static_cast<INT>(m_ListTop)) {
        if (m_Hovered >= CHARA_BUTTON_ROW_FIRST && m_Hovered <= CHARA_BUTTON_ROW_LAST) m_Hovered = -1;
        SetScrollTop(position);
        PlaySystemSe(SYSTEM_SE_FOCUS);
    }
    return 0;
}

void CTWork_CharaStatus::InrPlaceDetails() {
    m_Details[0].SetMemory(m_Buttons[CHARA_BUTTON_SLOT].memory);
    // The slide also moves for the side menu and the information picture. The first detail window
    // may follow it only while the list is open, otherwise it would wander off with those too.
    for (DWORD part : {CHARA_DETAIL_EFFECTS, CHARA_DETAIL_EXPLANATION})
        m_Details[0].SetPartPosition(part, CharaDetailPartPosition(part, m_ListOpen ? m_Slide : 0));
    // The second detail window shows the hovered row at a fixed place. A hover on any other
    // button, or none, gives it null.
    const bool onRow = m_Hovered >= CHARA_BUTTON_ROW_FIRST && m_Hovered <= CHARA_BUTTON_ROW_LAST;
    m_Details[1].SetMemory(onRow ? m_Buttons[m_Hovered].memory : nullptr);
    m_Details[1].SetPartPosition(CHARA_DETAIL_EFFECTS, {500, 400});
    m_Details[1].SetPartPosition(CHARA_DETAIL_EXPLANATION, {500, 490});
}

}  // namespace StatusWindow

// Creates the task and its work object and sets both up. Only part of the pointers is checked
// here; members and selection are checked by Setup, whose failure is returned through the creation
// callback.
HRESULT StartCharaStatus(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* background, DWORD openTime,
                         DWORD movePriority, DWORD drawPriority, StatusWindow::CStatusWindowResource* resource,
                         CUserControlGuide* guide, GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                         BYTE* pointerMode, CCharData** members, DWORD* selected, DWORD mode) {
    using StatusWindow::CTWork_CharaStatus;
    if (!slot || !resource || !guide || !control || !pointerMode)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"error : the character status screen without its resource, guide or control");
    const SChildTaskDesc desc{.what = u"the character status screen",
                              .parent = frame,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = StatusWindow::StatusScreenMove<CTWork_CharaStatus>,
                              .draw = StatusWindow::StatusScreenDraw<CTWork_CharaStatus>};
    const HRESULT hr = CreateChildTask<CTWork_CharaStatus>(
        SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, CTWork_CharaStatus* work) {
            task->SetMessageFunc(StatusWindow::InrCharaMessage);
            // Filled by position, so the order must follow the members of SStart exactly. Several
            // neighbours have the same type, and the compiler would not notice if two of them were
            // swapped.
            CTWork_CharaStatus::SStart start{task,      frame,         background, openTime,
                                             movePriority, drawPriority, resource, guide,
                                             control,   parentItem,    itemId,     pointerMode,
                                             members,   selected,      mode};
            HRESULT setup = work->Setup(start);
            if (SUCCEEDED(setup)) setup = work->SetupControls();
            return setup;
        });
    // E_FAIL is reported to the caller as E_OUTOFMEMORY; other results pass unchanged.
    return hr == E_FAIL ? E_OUTOFMEMORY : hr;
}
