// The deck screen's items: their creation and layout, and what their notifications do.
#include "Common/SoundControl/SoundBank.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Game/StatusWindow/DeckSelect.h"
#include "Game/StatusWindow/StatusScrollBar.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Lib/dx/InputActions.h"

using GsUIF::CItem;
using GsUIF::SUIFNotify;

namespace StatusWindow {

namespace {

constexpr DWORD kNone = GsUIF::UIF_LINK_NONE;

// A button's state, 0, 1 or 2, picks one of the three images. The cells, rows and header repeat
// one image, so their picture doesn't change with the state; the arrows switch from source x 193
// to 235 for states 1 and 2.
constexpr SDeckButtonImage kCellImage0[3] = {
    {0, 0, 198, 353, 170, 28, 0}, {0, 0, 198, 353, 170, 28, 0}, {0, 0, 198, 353, 170, 28, 0}};
constexpr SDeckButtonImage kCellImage1[3] = {
    {0, 0, 198, 395, 170, 28, 0}, {0, 0, 198, 395, 170, 28, 0}, {0, 0, 198, 395, 170, 28, 0}};
constexpr SDeckButtonImage kCellImage2[3] = {
    {0, 0, 198, 437, 169, 28, 0}, {0, 0, 198, 437, 169, 28, 0}, {0, 0, 198, 437, 169, 28, 0}};
// One entry per cell in id order. The run 0, 1, 2, 0 repeats for each group of four cells, the
// same grouping as the cell heights in CDeckWindow.
constexpr const SDeckButtonImage* kCellImages[DECK_CELLS] = {kCellImage0, kCellImage1, kCellImage2, kCellImage0,
                                                             kCellImage0, kCellImage1, kCellImage2, kCellImage0,
                                                             kCellImage0, kCellImage1, kCellImage2, kCellImage0};
constexpr SDeckButtonImage kRowImage0[3] = {
    {0, 0, 342, 740, 34, 34, 0}, {0, 0, 342, 740, 34, 34, 0}, {0, 0, 342, 740, 34, 34, 0}};
constexpr SDeckButtonImage kRowImage1[3] = {
    {0, 0, 349, 698, 26, 39, 0}, {0, 0, 349, 698, 26, 39, 0}, {0, 0, 349, 698, 26, 39, 0}};
constexpr SDeckButtonImage kRowImage2[3] = {
    {0, 0, 342, 662, 34, 35, 0}, {0, 0, 342, 662, 34, 35, 0}, {0, 0, 342, 662, 34, 35, 0}};
constexpr const SDeckButtonImage* kRowImages[DECK_ROW_SELECTORS] = {kRowImage0, kRowImage1, kRowImage2};
constexpr SDeckButtonImage kHeaderImage[3] = {
    {0, 0, 304, 471, 255, 40, 0}, {0, 0, 304, 471, 255, 40, 0}, {0, 0, 304, 471, 255, 40, 0}};
constexpr SDeckButtonImage kArrowImage[3] = {
    {0, 0, 193, 540, 41, 76, 0}, {0, 0, 235, 540, 41, 76, 0}, {0, 0, 235, 540, 41, 76, 0}};
// These places hold only until CDeckWindow::SetPosition moves each header to the origin of its
// panel.
constexpr POINT kHeaderPlace[DECK_LIST_PANELS] = {{64, 74}, {299, 74}, {535, 74}};

// The user pointer is the screen object that CreateItems passes with the root item. Without it the
// message gets the default handling.
int DeckItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_DeckSelect*>(user);
    if (!work) return GsUIF::DefaultItemProc(item, message, parameter, user);
    return work->ItemProc(item, message, parameter);
}

// Both ends count as menu phases, so the phases in between must stay contiguous in the enum.
// ItemProc uses this to leave focus offers alone while the menu is up.
bool IsMenuPhase(DWORD phase) {
    return phase >= DECK_PHASE_MENU_OPEN && phase <= DECK_PHASE_MENU_CLOSE;
}

}  // namespace

// The RECT carries x, y, width and height, not edges, because CreateDeckButton reads right and
// bottom as a size. The created item is stored in m_Buttons[id].
bool CTWork_DeckSelect::InrCreateButton(WORD id, INT x, INT y, INT width, INT height, DWORD up, DWORD down,
                                        DWORD left, DWORD right, const SDeckButtonImage* images) {
    const DWORD links[4] = {up, down, left, right};
    return SUCCEEDED(CreateDeckButton(m_pControl, m_pRoot, m_Buttons, id, {x, y, width, height}, links, images));
}

// Builds the root, then the three list panels, then what the mode needs: the set panel outside
// party mode, arrows and a scroll bar for saving and loading, or the member's deck beside the set.
// A failure returns at once and leaves the items made so far under m_pRoot, which the next call
// deletes if the control still has it.
HRESULT CTWork_DeckSelect::CreateItems(GsUIF::CControl* control, CItem* parentItem, WORD itemId) {
    if (!control) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : deck screen items without a control");
    // The control is asked first because the stored root may already be gone. The button pointers
    // are then cleared in either case, so null checks on m_Buttons don't find items of an earlier
    // build.
    if (m_pControl && m_pRoot && m_pControl->ContainsItem(m_pRoot)) m_pControl->DeleteItem(m_pRoot);
    for (SDeckSelectButton& b : m_Buttons) b.item = nullptr;
    m_pControl = control;
    HRESULT hr = GsUIF::CreatePlainItem(&m_pRoot, control, parentItem, itemId, 0, 0, DeckItemProc, this,
                                        GsUIF::UIF_ITEM_WALK_STOP);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck screen root item : hr=0x%08x", hr);
    m_pRoot->SetInputLevel(control->GetInputLevel(0));
    // The root stays disabled while its children are being built.
    m_pRoot->Enable(false);
    CVTexture* page = m_pResource->GetPageTexture(2);
    if (!page) return LogHr(0x8000000A, SRC_LOC, LOG_ERROR, u"error : deck screen without window image 2");
    const bool party = m_Mode == DECK_SELECT_PARTY;
    // When this is false, Setup gets a null row image table and clears the row selector slots
    // instead of creating items.
    const bool rows = party && m_OpeningMode <= STATUS_MODE_MENU_ENEMY;
    for (DWORD p = 0; p < DECK_LIST_PANELS; ++p) {
        const WORD header = static_cast<WORD>(DECK_ID_FIRST_HEADER + p);
        // Up and down link a header to itself, left and right to its neighbours, and the outer two
        // stop at the ends. For p = 1 the links go to headers 0 and 2; for p = 0 left is the
        // header itself.
        if (!InrCreateButton(header, kHeaderPlace[p].x, kHeaderPlace[p].y, 204, 470, header, header,
                             p == 0 ? header : header - 1u, p == 2 ? header : header + 1u, kHeaderImage))
            return E_FAIL;
        CDeckWindow& panel = m_Panels[p];
        // Cell ids run on from panel to panel: with 12 cells, panel 1 owns ids 12 to 23.
        // OnFocusGained and MoveFocusSideways divide by DECK_CELLS and rely on this.
        hr = panel.Setup(p, page, m_pRoot, control, m_Buttons, kCellImages, static_cast<WORD>(DECK_CELLS * p),
                         rows ? kRowImages : nullptr,
                         static_cast<WORD>(DECK_ID_FIRST_ROW_SELECTOR + DECK_ROW_SELECTORS * p), &m_Glyphs);
        if (SUCCEEDED(hr)) hr = panel.SetNumberLabel(p + 1);
        if (SUCCEEDED(hr)) hr = panel.SetModeLabel(m_Mode);
        if (FAILED(hr)) return hr;
        // Must follow Setup, which creates the items relative to a panel at 0, 0; this shifts them
        // to the panel's place on the screen.
        panel.SetPosition(DECK_PANEL_HOME[p].x, DECK_PANEL_HOME[p].y);
    }
    if (!party) {
        if (!InrCreateButton(DECK_ID_SET_HEADER, 64, 74, 204, 470, DECK_ID_SET_HEADER, DECK_ID_SET_HEADER,
                             GsUIF::UIF_LINK_PREVIOUS, GsUIF::UIF_LINK_NEXT, kHeaderImage))
            return E_FAIL;
        CDeckWindow& set = m_Panels[DECK_SET_PANEL];
        // The set panel has no row selectors, so the null table makes Setup clear the slots from
        // offset 9, just past the three selectors of each of the three list panels.
        hr = set.Setup(DECK_SET_PANEL, page, m_pRoot, control, m_Buttons, kCellImages, DECK_ID_SET_CELLS, nullptr,
                       DECK_ID_FIRST_ROW_SELECTOR + 9, &m_Glyphs);
        // Number 0 is what CDeckWindow::Draw recognises as the set panel; it then draws the set
        // plate and title instead of a number.
        if (SUCCEEDED(hr)) hr = set.SetNumberLabel(0);
        if (SUCCEEDED(hr)) hr = set.SetModeLabel(2);
        if (SUCCEEDED(hr)) hr = FillSetPanel();
        if (FAILED(hr)) return hr;
        set.SetPosition(DECK_SET_X, DECK_PANEL_Y);
        // Setup leaves a panel shown, so it is hidden afterwards. The pre-built branch below shows
        // it again.
        set.m_Shown = 0;
    }
    if (m_Mode == DECK_SELECT_SAVE || m_Mode == DECK_SELECT_LOAD) {
        if (!InrCreateButton(DECK_ID_ARROW_PREVIOUS, 12, 263, 41, 76, DECK_ID_ARROW_PREVIOUS,
                             DECK_ID_ARROW_PREVIOUS, DECK_ID_ARROW_PREVIOUS, DECK_ID_FIRST_HEADER, kArrowImage) ||
            !InrCreateButton(DECK_ID_ARROW_NEXT, 748, 263, 41, 76, DECK_ID_ARROW_NEXT, DECK_ID_ARROW_NEXT,
                             DECK_ID_FIRST_HEADER + 2, DECK_ID_ARROW_NEXT, kArrowImage))
            return E_FAIL;
        GsUIF::SUIFItemDesc bar{};
        bar.id = DECK_ID_SCROLL_BAR;
        bar.flags = GsUIF::UIF_ITEM_FOCUSABLE | GsUIF::UIF_ITEM_SKIPPED;
        bar.x = 73;
        bar.y = 546;
        bar.width = 656;
        bar.height = 24;
        bar.linkUp = bar.linkDown = bar.linkLeft = bar.linkRight = kNone;
        GsUIF::SUIFScrollBarCreate create{GsUIF::UIF_SCROLL_PAGE_LIMITED, 0, 0};
        hr = control->CreateItem(&m_Buttons[DECK_ID_SCROLL_BAR].item, m_pRoot, u"ScrollBar", &bar, &create);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck screen scroll bar : hr=0x%08x", hr);
        m_Buttons[DECK_ID_SCROLL_BAR].item->SetInputLevel(control->GetInputLevel(0));
        GsUIF::CScrollBarForm* form = ScrollForm();
        const GsUIF::SUIFScrollRange range{0, static_cast<INT>(DECK_SLOTS), 1, static_cast<INT>(DECK_LIST_PANELS)};
        const GsUIF::SUIFRect decrement{0, 0, 27, 24}, track{28, 0, 628, 24}, increment{628, 0, 655, 24};
        // The checks stop at the first failure, with the null form tested first. The range goes in
        // before the value, and the part rectangles are in place before UpdateLayout runs.
        if (!form || !GsUIF::ScrollBarSetRange(form, &range) || !GsUIF::ScrollBarSetValue(form, &range, 0) ||
            !form->SetPartRect(GsUIF::UIF_SCROLL_PART_DECREMENT, &decrement) ||
            !form->SetPartRect(GsUIF::UIF_SCROLL_PART_TRACK, &track) ||
            !form->SetPartRect(GsUIF::UIF_SCROLL_PART_INCREMENT, &increment))
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck screen scroll bar range");
        form->UpdateLayout();
        hr = Scroll(0);
    } else if (party) {
        hr = FillPartyPanels();
    } else {
        // Pre-built: the member's own deck held beside the current set.
        CCharData* member = CurrentMember();
        // Starts zeroed, so without a member the panel is filled from an empty grid.
        SSkillGrid grid{};
        if (member) {
            // A failure here is only logged. FillPanel's result then replaces hr, so the screen is
            // still created.
            hr = member->BuildGridFromDeck(&grid, nullptr);
            if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : pre-built deck of \"%s\" : hr=0x%08x",
                                member->GetNameText(), hr);
        }
        hr = FillPanel(0, grid.set);
        // Set by hand so that EnableItems and DrawCell treat the panel as filled even when there
        // is no member.
        m_Panels[0].m_Used = 1;
        m_Panels[0].SetPosition(DECK_HELD_X, DECK_PANEL_Y);
        // Only panel 0 and the set panel are shown in this mode.
        m_Panels[1].m_Shown = 0;
        m_Panels[2].m_Shown = 0;
        m_Panels[DECK_SET_PANEL].m_Shown = 1;
    }
    // Common check for the three branches above, each of which leaves its last result in hr.
    if (FAILED(hr)) return hr;
    if (!InrCreateButton(DECK_ID_SIDE_TAB, 0, 290, 23, 140, kNone, kNone, kNone, DECK_ID_FIRST_HEADER,
                         nullptr))
        return E_FAIL;
    EnableAll(false);
    return S_OK;
}

// ---- notifications

int CTWork_DeckSelect::ItemProc(CItem* item, DWORD message, void* parameter) {
    // Outside the menu phases, focus offered to the root is redirected to a header: the set's in
    // pre-built mode, otherwise the first panel's. If that item doesn't exist, the offer goes on
    // unchanged.
    if (message == GsUIF::UIF_MSG_FOCUS_OFFER && parameter && !IsMenuPhase(m_Phase)) {
        const WORD id = m_Mode == DECK_SELECT_PREBUILT ? DECK_ID_SET_HEADER : DECK_ID_FIRST_HEADER;
        if (CItem* target = m_Buttons[id].item) static_cast<GsUIF::SUIFFocusOffer*>(parameter)->target = target;
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    }
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    // The message is tested first, so notify is read only when the parameter really is a
    // notification. Senders that aren't direct children of the root get the default handling.
    if (message != GsUIF::UIF_MSG_NOTIFY || !notify || !notify->sender || notify->sender->GetParent() != m_pRoot)
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    const DWORD id = notify->sender->GetDesc().id;
    // Tested before the general range because the scroll bar also has a slot in m_Buttons and
    // would otherwise be handled as a button.
    if (id == DECK_ID_SCROLL_BAR) return OnScrollBar(notify);
    if (id < DECK_ITEMS) return OnButton(notify, id);
    return GsUIF::DefaultItemProc(item, message, parameter, this);
}

void CTWork_DeckSelect::OnFocusGained(DWORD id) {
    m_FocusedItem = static_cast<INT>(id);
    // A cell gives its panel by division, so id 17 is in panel 1; a header gives it by its offset
    // from the first one. Other ids leave m_FocusedPanel as it was.
    if (id < DECK_PANELS * DECK_CELLS) m_FocusedPanel = static_cast<INT>(id / DECK_CELLS);
    if (id >= DECK_ID_FIRST_HEADER && id <= DECK_ID_SET_HEADER) m_FocusedPanel = static_cast<INT>(id - DECK_ID_FIRST_HEADER);
    m_Blink.SetPhase(0.5f);
    if (!m_QuietFocus) PlaySystemSe(SYSTEM_SE_FOCUS);
}

// Records the choice for the decided phase and ignores it while a deck is held. m_ItemDecided is
// set before the root is disabled, so a focus loss notified from then on no longer changes the
// button's state.
void CTWork_DeckSelect::OnDecided(DWORD id, BYTE fromPointer) {
    if (m_DeckHeld) return;
    m_DecidedId = id;
    m_PointerFlag = fromPointer;
    m_ItemDecided = 1;
    m_pRoot->Enable(false);
    m_Phase = DECK_PHASE_DECIDED;
}

int CTWork_DeckSelect::OnButton(const SUIFNotify* notify, DWORD id) {
    SDeckSelectButton& b = m_Buttons[id];
    // Once something is decided, button states are frozen, so the chosen button keeps its look.
    // The focus fields are still updated.
    const bool keep = m_ItemDecided != 0;
    switch (notify->code) {
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            if (!keep) b.state = 1;
            OnFocusGained(id);
            return 0;
        case GsUIF::UIF_NOTIFY_PRESSED:
            if (b.state != 1) m_Blink.SetPhase(0.5f);
            if (!keep) b.state = 2;
            return 0;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            if (!keep) b.state = 1;
            m_Blink.SetPhase(0.5f);
            return 0;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            if (!keep) b.state = 0;
            m_FocusedItem = -1;
            m_FocusedPanel = -1;
            return 0;
        case GsUIF::UIF_NOTIFY_INPUT: {
            // The cast holds only for this code, whose notification is the larger input structure.
            const auto* input = reinterpret_cast<const GsUIF::SUIFInputNotify*>(notify);
            const DWORD keys = input->input.pressedOrRepeat;
            const bool left = (keys & INPUT_LEFT) != 0, right = (keys & INPUT_RIGHT) != 0;
            if (!left && !right) return 0;
            // Returns 1 when the key was used to move focus. With left and right together, left
            // wins. While a deck is held the direction doesn't matter, as there are only two sides
            // to switch between.
            return (m_DeckHeld ? MoveFocusHeld(id) : MoveFocusSideways(id, right && !left)) ? 1 : 0;
        }
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            if (!keep) b.state = 1;
            m_Blink.SetPhase(0.5f);
            OnDecided(id, notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0);
            return 0;
        default:
            return 0;
    }
}

int CTWork_DeckSelect::OnScrollBar(const SUIFNotify* notify) {
    INT position = 0;
    // Comparing with m_Top keeps the list from scrolling and sounding again when the bar reports
    // the position already shown.
    if (FollowStatusScrollBar(notify, true, &m_ScrollState, &m_ScrollPart, &position) && position != m_Top) {
        Scroll(position);
        PlaySystemSe(SYSTEM_SE_FOCUS);
    }
    return 0;
}

// ---- sideways focus

bool CTWork_DeckSelect::MoveFocusSideways(DWORD id, bool right) {
    // Keeps the position within the panel while changing panels: right from id 17 (panel 1,
    // position 5) goes to 2 * 12 + 5 = 29. The set's cells and header return false and are left to
    // the caller.
    const bool party = m_Mode == DECK_SELECT_PARTY;
    const bool cell = id < DECK_LIST_PANELS * DECK_CELLS;
    const bool header = id >= DECK_ID_FIRST_HEADER && id < DECK_ID_SET_HEADER;
    if (!cell && !header) return false;
    const INT panel = cell ? static_cast<INT>(id / DECK_CELLS) : static_cast<INT>(id - DECK_ID_FIRST_HEADER);
    const DWORD position = cell ? id % DECK_CELLS : 0;
    if (party && !right && panel == 0) {
        // Left off the first panel opens the side menu.
        if (CItem* tab = m_Buttons[DECK_ID_SIDE_TAB].item; tab && !tab->IsDisabled()) {
            m_Buttons[DECK_ID_SIDE_TAB].state = 1;
            m_Blink.SetPhase(0.5f);
            OnDecided(DECK_ID_SIDE_TAB, 0);
        }
    }
    const INT last = static_cast<INT>(DECK_LIST_PANELS) - 1;
    INT next = panel + (right ? 1 : -1);
    if (next < 0 || next > last) {
        if (party) {
            // Party mode wraps around, so right from the last panel leads to panel 0. The other
            // modes scroll the list instead.
            next = next < 0 ? last : 0;
        } else {
            ScrollBy(right ? 1 : -1);
            if (cell) {
                // Focus stays on the same cell id while the decks scroll beneath it. If the deck
                // that arrives is empty its cells are disabled, so focus goes to the header at
                // that end.
                if (m_Buttons[id].item && m_Buttons[id].item->IsDisabled())
                    Focus(right ? DECK_ID_FIRST_HEADER + 2u : DECK_ID_FIRST_HEADER, 0);
                return true;
            }
            const DWORD target = right ? 2 * DECK_CELLS : 0;
            Focus(target, 0);
            return true;
        }
    }
    const CDeckWindow& to = m_Panels[next];
    // The cells of an unused panel are disabled, so an empty or hidden panel takes focus on its
    // header.
    if (to.m_Used && to.m_Shown)
        Focus(DECK_CELLS * next + (cell ? position : 0), 0);
    else
        Focus(DECK_ID_FIRST_HEADER + next, 0);
    return true;
}

bool CTWork_DeckSelect::MoveFocusHeld(DWORD id) {
    // Pairs each cell of the held panel with the same cell of the set: with panel 1 held, id 17
    // goes to set cell 5 and back. A header leads to the other side's first cell. The sign is
    // checked first because the product below is unsigned.
    if (m_HeldPanel < 0) return false;
    const DWORD first = DECK_CELLS * m_HeldPanel;
    if (id >= first && id < first + DECK_CELLS) {
        Focus(DECK_ID_SET_CELLS + id % DECK_CELLS, 0);
    } else if (id >= DECK_ID_SET_CELLS && id < DECK_ID_SET_CELLS + DECK_CELLS) {
        Focus(first + (id - DECK_ID_SET_CELLS), 0);
    } else if (id == DECK_ID_SET_HEADER) {
        Focus(first, 0);
    } else if (id == DECK_ID_FIRST_HEADER + static_cast<DWORD>(m_HeldPanel)) {
        Focus(DECK_ID_SET_CELLS, 0);
    } else {
        return false;
    }
    return true;
}

}  // namespace StatusWindow
