/*
 * Runs the deck screen as a child task: it lists a member's stored decks to save or load, shows a
 * pre-built deck, or shows the party's sets so that a member or cell can be picked. A table of
 * phase functions drives it: Move runs one phase per frame, and a phase hands on by writing
 * m_Phase. Decisions arrive as item ids in m_DecidedId, which the decided phase sorts by range.
 * Yes/no questions run as a separate dialog task that leaves its answer in m_Answer. The outcome
 * goes to the parent task as a result message, while caller-owned pointers carry back the current
 * member, the cell and the pointer mode.
 */
#include "Game/StatusWindow/DeckSelect.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/UserInterface/GsUIFScrollBar.h"
#include "Common/WindowControl/ControlGuide.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/StatusWindow/StatusWindowCommon.h"
#include "Game/datachar/CharData.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"

namespace StatusWindow {

namespace {

constexpr DWORD kGlyphSide = 256;
constexpr UINT kSpriteQuads = 100;
// The menu phases use their millisecond clock directly as the slide percentage, which fits because
// this is 100. With another duration m_MenuPercent would have to be scaled.
constexpr DWORD kMenuMs = 100;
constexpr DWORD kQueryFlags = 0x10000011;
constexpr WORD kQueryRootId = 120;

// These values index kQueries, so both must keep the same order.
enum EDeckQuery : DWORD { QUERY_OVERWRITE, QUERY_LOAD, QUERY_PREBUILT, QUERY_TRAINING };
// A question and where it leads: PhaseQuery moves to the yes phase when the answer is 1 and to the
// no phase for any other answer.
struct SDeckQuery {
    const WCHAR* text;
    DWORD confirmId;
    DWORD yes;
    DWORD no;
};
// The overwrite question's yes leads to the same phase that an empty slot enters without asking.
// The load and pre-built questions return on no to the phases that put the held deck back or hold
// it again, the other two to normal input.
const SDeckQuery kQueries[] = {
    {u"デッキを上書きします。よろしいですか？", 15, DECK_PHASE_SAVE_ASKED, DECK_PHASE_RESTORE},
    {u"デッキを読み込みます。\n現在のアプリセットは上書きされますがよろしいですか？", 16, DECK_PHASE_LOAD,
     DECK_PHASE_HELD_RETURN},
    {u"構築済みデッキを読み込みます。\n現在のアプリセットは上書きされますがよろしいですか？", 16,
     DECK_PHASE_PREBUILT, DECK_PHASE_PREBUILT_HOLD},
    {u"トレーニングを始めます。よろしいですか？", 23, DECK_PHASE_FADE_OUT_START, DECK_PHASE_RESTORE},
};

// The twelve skills of a set in grid order, "-" for an empty cell: the log line says what a deck holds.
std::u16string InrSetNames(SCharSkill* const* set) {
    std::u16string names;
    for (DWORD i = 0; i < DECK_CELLS; ++i) {
        if (i) names += u'/';
        names += set[i] ? set[i]->current.name : u"-";
    }
    return names;
}

// A missing work object is fatal here, whereas InrDraw just skips the frame. The result of Move is
// dropped because Move logs a failing phase itself, so one failed phase doesn't stop the task.
STaskResult InrMove(CTaskInfo* task) {
    CTWork_DeckSelect* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (FAILED(hr) || !work) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_FAIL);
        return TASK_ERROR;
    }
    work->Move(GetFrameInput().gameDelta);
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CTWork_DeckSelect* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK || !work) return TASK_DONE;
    // A failed draw is logged and the task lives on, so the next frame tries again.
    const HRESULT hr = g_Graphics.DrawScene([work] { return work->Draw(); });
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : deck screen draw : hr=0x%08x", hr);
    return TASK_DONE;
}

int InrMessage(CTaskInfo*, DWORD, DWORD_PTR) {
    return 0;
}

}  // namespace

// Indexed by m_Phase, so the order must follow the phase enumeration: a phase inserted there needs
// its function at the same place here. Three functions stand in it twice: PhaseNone, PhaseToMember
// and PhaseToSave.
const CTWork_DeckSelect::PhaseFunc CTWork_DeckSelect::kPhases[DECK_PHASES] = {
    &CTWork_DeckSelect::PhaseNone,         &CTWork_DeckSelect::PhaseShow,
    &CTWork_DeckSelect::PhaseFadeIn,       &CTWork_DeckSelect::PhaseClose,
    &CTWork_DeckSelect::PhaseEnd,          &CTWork_DeckSelect::PhaseRestore,
    &CTWork_DeckSelect::PhaseInput,        &CTWork_DeckSelect::PhaseToMember,
    &CTWork_DeckSelect::PhaseNone,         &CTWork_DeckSelect::PhaseHeldArrive,
    &CTWork_DeckSelect::PhaseHeldReturn,   &CTWork_DeckSelect::PhaseHeldReturned,
    &CTWork_DeckSelect::PhaseLoadConfirm,  &CTWork_DeckSelect::PhaseLoad,
    &CTWork_DeckSelect::PhaseToMember,     &CTWork_DeckSelect::PhaseMember,
    &CTWork_DeckSelect::PhaseDecided,      &CTWork_DeckSelect::PhaseFadeOutStart,
    &CTWork_DeckSelect::PhaseFadeOut,      &CTWork_DeckSelect::PhaseToSave,
    &CTWork_DeckSelect::PhaseToSave,       &CTWork_DeckSelect::PhaseSave,
    &CTWork_DeckSelect::PhasePrebuiltHold, &CTWork_DeckSelect::PhasePrebuiltCancel,
    &CTWork_DeckSelect::PhasePrebuiltConfirm, &CTWork_DeckSelect::PhasePrebuilt,
    &CTWork_DeckSelect::PhaseQuery,        &CTWork_DeckSelect::PhaseMenuOpen,
    &CTWork_DeckSelect::PhaseMenuWait,     &CTWork_DeckSelect::PhaseMenuClose,
};

CTWork_DeckSelect::CTWork_DeckSelect() {
    m_WheelTicker.Init();
}

CTWork_DeckSelect::~CTWork_DeckSelect() {
    // The items go first: their procedures point at this work.
    if (m_pControl && m_pRoot && m_pControl->ContainsItem(m_pRoot)) m_pControl->DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    m_pControl = nullptr;
    // The dialog was given the addresses of m_pQuery, m_Answer and m_PointerFlag, so it is killed
    // before those members go.
    KillTask(m_pQuery);
    m_pQuery = nullptr;
    m_Sprite.Release();
    m_Glyphs.ReleaseTextures();
}

// Null when there is no party, no index, an index outside the party array or an empty place at the
// index. Callers must test it, since Init accepts a null index pointer.
CCharData* CTWork_DeckSelect::CurrentMember() const {
    if (!m_pParty || !m_pCurrent || *m_pCurrent >= STATUS_MEMBERS) return nullptr;
    return m_pParty[*m_pCurrent];
}

// First half of the set-up: it keeps the caller's pointers, hooks up the task functions and reads
// the stored decks. Setup follows and needs the resource and guide kept here. The party array, the
// index, the cell and the pointer mode stay the caller's and must outlive this work.
HRESULT CTWork_DeckSelect::Init(CTaskInfo* task, DWORD fadeMs, DWORD movePriority, DWORD drawPriority,
                                CStatusWindowResource* resource, CUserControlGuide* guide, BYTE* pointerMode,
                                CCharData** party, DWORD* current, DeckSelectMode mode, DWORD returnCode,
                                DWORD openingMode, INT* requestedCell) {
    if (!task || !resource || !guide || !pointerMode || !party)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : deck screen without its task, images, guide or party");
    // StartDeckSelectScreen casts a plain number to the mode, so this is where an unknown one is
    // stopped.
    if (mode > DECK_SELECT_PARTY)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : deck screen mode %u", static_cast<DWORD>(mode));
    m_pTask = task;
    m_FadeMs = fadeMs;
    m_pResource = resource;
    m_pGuide = guide;
    m_pPointerMode = pointerMode;
    m_PointerFlag = *pointerMode;
    m_pParty = party;
    // Counts up to the first gap. A party of two members, a null and a third member counts as 2,
    // and the one behind the gap gets an empty panel.
    m_PartyCount = 0;
    while (m_PartyCount < STATUS_MEMBERS && party[m_PartyCount]) ++m_PartyCount;
    m_pCurrent = current;
    m_Mode = mode;
    m_ReturnCode = returnCode;
    m_OpeningMode = openingMode;
    m_pRequestedCell = requestedCell;
    task->SetMoveFunc(InrMove, nullptr);
    task->SetDrawFunc(InrDraw, nullptr);
    task->SetMessageFunc(InrMessage);
    task->SetMvPrio(movePriority);
    task->SetDrPrio(drawPriority);
    // Hidden until PhaseShow, so nothing appears before the items and the guide are set up.
    task->Hide();
    // 90 is the side tab's resting angle with the menu closed; PhaseMenuOpen turns it to 0 and
    // PhaseMenuClose back.
    m_TabAngle = 90;
    m_DecidedId = DECK_ID_FIRST_HEADER;
    m_FocusedItem = -1;
    m_Top = 0;
    m_HeldPanel = -1;
    m_FocusedPanel = -1;
    // Starts the focus on the cell the caller asks for instead of the first header. With twelve
    // cells to a panel, cell 3 of member 1 is id 3 + 12 * 1 = 15. A cell of -1 means none, and an
    // id outside the list panels is ignored.
    if (m_pRequestedCell && *m_pRequestedCell != -1 && m_pCurrent) {
        const INT id = *m_pRequestedCell + static_cast<INT>(DECK_CELLS * *m_pCurrent);
        if (id >= 0 && id < static_cast<INT>(DECK_LIST_PANELS * DECK_CELLS)) m_DecidedId = static_cast<DWORD>(id);
    }
    // Two neighbouring texts belong to each button, so button 3 uses m_Texts[6] and m_Texts[7].
    // SetCell fills them with the skill's short name and its kind label.
    for (DWORD id = 0; id < DECK_ITEMS; ++id) {
        m_Buttons[id].texts[0] = &m_Texts[2 * id];
        m_Buttons[id].texts[1] = &m_Texts[2 * id + 1];
    }
    const UINT side = kGlyphSide;
    HRESULT hr = m_Glyphs.Create(&g_Graphics, 1, &side);
    if (SUCCEEDED(hr)) hr = m_Sprite.Create(kSpriteQuads);
    if (SUCCEEDED(hr)) hr = m_Card.Setup(&m_Glyphs);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck screen drawing parts : hr=0x%08x", hr);
    hr = BuildSlotList();
    if (FAILED(hr)) return hr;
    m_Phase = DECK_PHASE_SHOW;
    return S_OK;
}

// Second half of the set-up, after Init. The items must exist before the side menu is created,
// because the menu hangs under m_pRoot.
HRESULT CTWork_DeckSelect::Setup(GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId) {
    if (!control) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : deck screen without a control");
    if (!m_pResource) return LogHr(0x8000000A, SRC_LOC, LOG_ERROR, u"error : deck screen without its images");
    HRESULT hr = CreateItems(control, parentItem, itemId);
    if (FAILED(hr)) return hr;
    // The guide list follows the mode: 2 for saving and loading, 7 for the pre-built deck, and for
    // the party 7 in battle or 4 elsewhere. PhaseHeldReturned and PhaseMenuClose restore these
    // same numbers after a temporary change, so a change here has to be made there too.
    DWORD list = 2;
    if (m_Mode == DECK_SELECT_PARTY) list = m_OpeningMode == STATUS_MODE_BATTLE ? 7 : 4;
    if (m_Mode == DECK_SELECT_PREBUILT) list = 7;
    hr = SetGuide(list);
    if (SUCCEEDED(hr)) hr = CreateSideMenu();
    if (FAILED(hr)) return hr;
    m_Phase = DECK_PHASE_SHOW;
    return S_OK;
}

HRESULT CTWork_DeckSelect::CreateSideMenu() {
    // Labels and the two other images of each entry, in window image 1.
    static constexpr SDeckMenuImage kImages[4][DECK_MENU_IMAGES] = {
        {{881, 860, 113, 25, {}}, {881, 860, 133, 25, {}}, {881, 960, 133, 25, {}}},
        {{693, 940, 97, 25, {}}, {838, 940, 133, 25, {}}, {881, 724, 133, 25, {}}},
        {{881, 810, 127, 25, {}}, {881, 810, 133, 25, {}}, {881, 910, 133, 25, {}}},
        {{693, 915, 114, 25, {}}, {838, 915, 133, 25, {}}, {881, 699, 133, 25, {}}},
    };
    // Stated positions that don't survive: the menu stacks its entries by height from 0, and
    // MoveTo below then places the whole stack.
    static constexpr INT kStatedY[4] = {290, 390, 440, 290};
    const bool enemy = m_OpeningMode >= STATUS_MODE_MENU_ENEMY;
    const bool training = m_OpeningMode == STATUS_MODE_MENU_ENEMY ||
                          (m_OpeningMode == STATUS_MODE_MENU && IsTrainingEnabled());
    SDeckMenuEntry entries[4]{};
    DWORD count = 0;
    // The id stays fixed even when an entry before it is left out, and the menu answers id + 2. In
    // STATUS_MODE_MENU with training enabled the entries are ids 0, 1 and 3, so the third one
    // answers 5, which PhaseMenuClose takes as training.
    for (WORD id = 0; id < 4; ++id) {
        if ((id == 2 && !enemy) || (id == 3 && !training)) continue;
        SDeckMenuEntry& e = entries[count++];
        e.id = id;
        e.x = 29;
        e.y = kStatedY[id];
        e.width = 133;
        e.height = 25;
        for (DWORD k = 0; k < DECK_MENU_IMAGES; ++k) e.images[k] = kImages[id][k];
    }
    HRESULT hr = m_SideMenu.Create(entries, count, m_pResource, m_pControl, m_pRoot, DECK_ID_SIDE_MENU);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck screen side menu : hr=0x%08x", hr);
    // The stack starts at y 0 with entries 25 high, so three entries end up at y 290, 315 and 340.
    m_SideMenu.MoveTo(29, 290);
    return S_OK;
}

// Replaces the guide's entries and places it at the lower right. An unknown list number is an
// error, but a failure to set the entries is just logged.
HRESULT CTWork_DeckSelect::SetGuide(DWORD list) {
    if (!m_pGuide || !m_pResource) return E_FAIL;
    m_pGuide->SetOpacity(255);
    m_pGuide->SetAlignment(CONTROL_GUIDE_ALIGN_RIGHT);
    m_pGuide->SetPosition(790, 592);
    const SControlGuideEntry* const* entries = StatusGuideLists(list);
    if (!entries) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : deck screen guide list %u", list);
    const HRESULT hr = m_pGuide->SetEntries(entries, m_pResource->GetWindowImage(1));
    // The guide's own image may be missing in a bare world; the screen works without it.
    if (FAILED(hr)) Log(SRC_LOC, LOG_WARNING, u"deck screen : guide list %u : hr=0x%08x", list, hr);
    return S_OK;
}

HRESULT CTWork_DeckSelect::SetPhase(DWORD phase) {
    if (phase >= DECK_PHASES) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : deck screen phase %u", phase);
    m_Phase = phase;
    return S_OK;
}

// One frame of the screen. The phase function runs first, so a slide or fade it starts already
// advances in the same frame, and the side menu's result is seen by PhaseMenuWait a frame later.
HRESULT CTWork_DeckSelect::Move(DWORD ms) {
    // Kept in a local because the phase function may change m_Phase; the log line then names the
    // phase that failed, not its successor.
    const DWORD phase = m_Phase;
    HRESULT hr = phase < DECK_PHASES ? (this->*kPhases[phase])(ms) : E_INVALIDARG;
    if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : deck screen phase %u : hr=0x%08x", phase, hr);
    m_Blink.Advance(ms);
    for (CDeckWindow& panel : m_Panels) {
        const HRESULT moved = panel.Update(ms);
        if (FAILED(moved)) hr = moved;
    }
    m_WheelTicker.Advance(ms);
    m_SideMenu.Update(ms);
    m_ArrowClock += ms;
    return hr;
}

// ---- slots and panels

HRESULT CTWork_DeckSelect::BuildSlotList() {
    CCharData* member = CurrentMember();
    for (DWORD n = 0; n < DECK_SLOTS; ++n) {
        SDeckSlot& slot = m_Slots[n];
        slot = SDeckSlot{};
        if (!member) continue;
        SSkillGrid grid{};
        const HRESULT hr = member->LoadDeck(n, &grid);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck %u of \"%s\" : hr=0x%08x", n,
                                     member->GetNameText(), hr);
        for (DWORD i = 0; i < DECK_CELLS; ++i) {
            slot.skills[i] = grid.set[i];
            if (grid.set[i]) slot.used = 1;
        }
    }
    return S_OK;
}

// Puts a skill on one cell button. An empty cell clears the skill pointer and leaves the old texts
// in place, so b.skill, not the texts, tells whether the cell is filled.
HRESULT CTWork_DeckSelect::SetCell(DWORD id, SCharSkill* skill) {
    SDeckSelectButton& b = m_Buttons[id];
    b.skill = skill;
    if (!skill || !b.texts[0] || !b.texts[1]) return S_OK;
    const DWORD kind = skill->current.category;
    const WCHAR* label = SkillKindLabel(kind);
    if (!label) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill \"%s\" of kind %u", skill->current.name, kind);
    HRESULT hr = b.texts[0]->SetText(skill->current.shortName, 11, 0, 0, STATUS_TEXT_ALIGNMENT);
    if (SUCCEEDED(hr)) hr = b.texts[1]->SetText(label, 11, 0, 0, STATUS_TEXT_ALIGNMENT);
    if (SUCCEEDED(hr)) hr = b.texts[0]->SetOffset(64, 3);
    return hr;
}

// The source array is in grid order while the buttons are in panel order; SkillCellSlot translates
// between them. A null array empties the panel. A failing cell doesn't stop the rest, and the last
// failure is returned.
HRESULT CTWork_DeckSelect::FillPanel(DWORD panel, SCharSkill* const* gridOrder) {
    CDeckWindow& p = m_Panels[panel];
    HRESULT result = S_OK;
    for (DWORD j = 0; j < DECK_CELLS; ++j) {
        const DWORD id = p.m_FirstCell + j;
        if (!m_Buttons[id].item) continue;
        const HRESULT hr = SetCell(id, gridOrder ? gridOrder[SkillCellSlot(j)] : nullptr);
        if (FAILED(hr)) result = hr;
    }
    return result;
}

// Shows the member's equipped set beside a held deck. It gets label 0, which the list panels don't
// use because theirs count from 1.
HRESULT CTWork_DeckSelect::FillSetPanel() {
    CCharData* member = CurrentMember();
    CDeckWindow& p = m_Panels[DECK_SET_PANEL];
    p.SetNumberLabel(0);
    p.m_Used = 1;
    p.m_CharId = member && member->GetDefine() ? member->GetDefine()->id : 0;
    return FillPanel(DECK_SET_PANEL, member ? member->GetGrid().set : nullptr);
}

HRESULT CTWork_DeckSelect::FillPartyPanels() {
    HRESULT result = S_OK;
    for (DWORD b = 0; b < DECK_LIST_PANELS; ++b) {
        CCharData* member = b < m_PartyCount ? m_pParty[b] : nullptr;
        CDeckWindow& p = m_Panels[b];
        p.m_Used = member ? 1 : 0;
        // -1 marks a panel without a member, while 0 stands for a member without a definition.
        p.m_CharId = member ? (member->GetDefine() ? member->GetDefine()->id : 0) : -1;
        const HRESULT hr = FillPanel(b, member ? member->GetGrid().set : nullptr);
        if (FAILED(hr)) result = hr;
    }
    return result;
}

// The scroll bar's form hangs on its item as user data; null until that item exists, which
// ScrollBy allows for.
GsUIF::CScrollBarForm* CTWork_DeckSelect::ScrollForm() const {
    const GsUIF::CItem* item = m_Buttons[DECK_ID_SCROLL_BAR].item;
    return item ? static_cast<GsUIF::CScrollBarForm*>(item->GetUserData()) : nullptr;
}

// Shows the slots from top on in the list panels, with top clamped to 0..DECK_SCROLL_MAX so that
// m_Top + i stays inside m_Slots. Slot 4 at the top is labelled deck 5. It doesn't move the scroll
// bar; ScrollBy does that.
HRESULT CTWork_DeckSelect::Scroll(INT top) {
    m_Top = top < 0 ? 0 : top > static_cast<INT>(DECK_SCROLL_MAX) ? static_cast<INT>(DECK_SCROLL_MAX) : top;
    HRESULT result = S_OK;
    for (DWORD i = 0; i < DECK_LIST_PANELS; ++i) {
        const SDeckSlot& slot = m_Slots[m_Top + i];
        HRESULT hr = FillPanel(i, slot.skills);
        m_Panels[i].m_Used = slot.used;
        if (SUCCEEDED(hr)) hr = m_Panels[i].SetNumberLabel(m_Top + i + 1);
        if (FAILED(hr)) result = hr;
    }
    // Also enables the items again, so a call while a deck is held or the menu is open would undo
    // that phase's restrictions.
    EnableAll(true);
    return result;
}

// Scrolls and then passes the clamped m_Top to the scroll bar, so the bar stays right when the
// step runs past an end.
HRESULT CTWork_DeckSelect::ScrollBy(INT delta) {
    const HRESULT hr = Scroll(m_Top + delta);
    if (GsUIF::CScrollBarForm* form = ScrollForm()) {
        const GsUIF::SUIFScrollRange range{0, static_cast<INT>(DECK_SLOTS), 1, static_cast<INT>(DECK_LIST_PANELS)};
        GsUIF::ScrollBarSetValue(form, &range, m_Top);
    }
    return hr;
}

// Copies the equipped set into the slot list and stores it with the member. The closing Scroll
// refills the visible panels, so the new deck appears without rebuilding the list.
HRESULT CTWork_DeckSelect::SaveSlot(DWORD n) {
    if (n >= DECK_SLOTS) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck slot %u", n);
    CCharData* member = CurrentMember();
    if (!member) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck slot %u without a member", n);
    SDeckSlot& slot = m_Slots[n];
    slot.used = 1;
    for (DWORD i = 0; i < DECK_CELLS; ++i) slot.skills[i] = member->GetSetSkill(i);
    HRESULT hr = member->SaveDeck(n);
    // What the log names is the deck read back from the member, as the save data will hold it.
    SSkillGrid stored{};
    if (SUCCEEDED(hr)) hr = member->LoadDeck(n, &stored);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck %u not stored : hr=0x%08x", n, hr);
    Log(SRC_LOC, LOG_REPORT, u"deck screen : set of \"%s\" stored as deck %u : %s", member->GetNameText(), n + 1,
        InrSetNames(stored.set).c_str());
    return Scroll(m_Top);
}

// Equips a stored deck on the current member cell by cell, null cells included, so a gap in the
// deck empties that cell of the set. An unused slot is refused.
HRESULT CTWork_DeckSelect::LoadSlot(DWORD n) {
    if (n >= DECK_SLOTS || !m_Slots[n].used)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck slot %u can't be loaded", n);
    CCharData* member = CurrentMember();
    if (!member) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck slot %u without a member", n);
    for (DWORD i = 0; i < DECK_CELLS; ++i) {
        const HRESULT hr = member->SetEquippedSkill(static_cast<LONG>(i), m_Slots[n].skills[i]);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck %u cell %u : hr=0x%08x", n, i, hr);
    }
    Log(SRC_LOC, LOG_REPORT, u"deck screen : deck %u loaded into the set of \"%s\" : %s", n + 1, member->GetNameText(),
        InrSetNames(member->GetGrid().set).c_str());
    return S_OK;
}

// Replaces the current member's set by its default grid; a missing member takes the same error
// path as a failed build.
HRESULT CTWork_DeckSelect::LoadPrebuilt() {
    CCharData* member = CurrentMember();
    const HRESULT hr = member ? member->BuildDefaultGrid() : E_FAIL;
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : pre-built deck not loaded : hr=0x%08x", hr);
    Log(SRC_LOC, LOG_REPORT, u"deck screen : pre-built deck \"%s\" loaded", member->GetDeckName());
    return S_OK;
}

// ---- enabling and focus

void CTWork_DeckSelect::EnableItem(DWORD id, bool enable) {
    if (id < DECK_ITEMS && m_Buttons[id].item) m_Buttons[id].item->Enable(enable);
}

// Enabling is filtered: a panel needs m_Shown, the arrows and scroll bar belong to saving and
// loading, and the side tab to the party. Callers can therefore pass true without checking the
// mode. Disabling reaches the panels in every mode.
void CTWork_DeckSelect::EnableAll(bool enable) {
    for (DWORD p = 0; p < DECK_PANELS; ++p) {
        CDeckWindow& panel = m_Panels[p];
        const bool on = enable && panel.m_Shown;
        panel.EnableItems(on);
        EnableItem(DECK_ID_FIRST_HEADER + p, on);
    }
    if (m_Mode == DECK_SELECT_SAVE || m_Mode == DECK_SELECT_LOAD) {
        EnableItem(DECK_ID_ARROW_PREVIOUS, enable);
        EnableItem(DECK_ID_ARROW_NEXT, enable);
        EnableItem(DECK_ID_SCROLL_BAR, enable);
    }
    EnableItem(DECK_ID_SIDE_TAB, enable && m_Mode == DECK_SELECT_PARTY);
}

// A disabled item refuses the focus, so the items have to be enabled before this is called.
void CTWork_DeckSelect::Focus(DWORD id, BYTE fromPointer) {
    if (id < DECK_ITEMS && m_Buttons[id].item && !m_Buttons[id].item->IsDisabled())
        m_Buttons[id].item->SetFocus(fromPointer);
}

// After keyboard or pad input the focus goes to the given item; after pointer input the control is
// asked for a hit test instead, so that the item under the pointer decides. m_QuietFocus is raised
// just for the duration of this change.
void CTWork_DeckSelect::RestoreFocus(DWORD id) {
    m_QuietFocus = 1;
    if (m_PointerFlag == 0)
        Focus(id, 0);
    else
        m_pControl->RequestHitTest();
    m_QuietFocus = 0;
}

// The message lives on the stack, so the parent has to read it during the call.
void CTWork_DeckSelect::SendResult(DWORD code) {
    STaskResultMsg message{m_pTask, code, 0};
    m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
    Log(SRC_LOC, LOG_REPORT, u"deck screen : result %u", code);
}

// Starts a yes/no dialog and parks the screen in the query phase until it is gone. Text and
// follow-up phases come from kQueries.
HRESULT CTWork_DeckSelect::Ask(DWORD query) {
    const SDeckQuery& q = kQueries[query];
    // The training question's yes goes straight to the fade-out, which sends m_Result, so the code
    // must be in place before the answer.
    if (query == QUERY_PREBUILT) m_Result = STATUS_CODE_SKILL;
    if (query == QUERY_TRAINING) m_Result = STATUS_CODE_TRAINING;
    m_Answer = 0;
    const HRESULT hr = CreateQueryDialogEs(&m_pQuery, m_pTask, 0, m_pTask->GetDrPrio() + 2, &m_Answer, &m_PointerFlag,
                                           q.text, u"はい", u"いいえ", nullptr, nullptr, kQueryFlags, nullptr,
                                           q.confirmId, kQueryRootId, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck screen query %u : hr=0x%08x", query, hr);
    // S_FALSE from the dialog call counts as a yes.
    if (hr == S_FALSE) m_Answer = 1;
    m_YesPhase = q.yes;
    m_NoPhase = q.no;
    m_Phase = DECK_PHASE_QUERY;
    return S_OK;
}

// ---- phases

HRESULT CTWork_DeckSelect::PhaseNone(DWORD) {
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseShow(DWORD) {
    m_pTask->Show();
    m_Alpha = 0;
    m_AlphaByte = 0;
    m_FadeClock = 0;
    m_Phase = DECK_PHASE_FADE_IN;
    return S_OK;
}

// Raises the opacity over m_FadeMs. At 50 of 200 ms m_Alpha is 0.25 and the byte 63, the fraction
// being cut. A duration of 0 counts as done at once, which also avoids the division by zero.
HRESULT CTWork_DeckSelect::PhaseFadeIn(DWORD ms) {
    m_FadeClock += ms;
    const bool done = m_FadeMs == 0 || m_FadeClock >= m_FadeMs;
    m_Alpha = done ? 1.0f : static_cast<float>(m_FadeClock) / static_cast<float>(m_FadeMs);
    m_AlphaByte = static_cast<BYTE>(m_Alpha * 255);
    if (!done) return S_OK;
    // The pre-built mode has no list to choose from: panel 0 is held from the start and the screen
    // goes on to its confirmation.
    if (m_Mode == DECK_SELECT_PREBUILT) {
        m_HeldPanel = 0;
        m_DeckHeld = 1;
        m_Phase = DECK_PHASE_PREBUILT_HOLD;
    } else {
        m_Phase = DECK_PHASE_RESTORE;
    }
    return S_OK;
}

// Closing skips the fade-out. The result goes out while the task still exists, and PhaseEnd ends
// the task a frame later.
HRESULT CTWork_DeckSelect::PhaseClose(DWORD) {
    SendResult(STATUS_CODE_CLOSE);
    *m_pPointerMode = m_PointerFlag;
    m_Phase = DECK_PHASE_END;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseEnd(DWORD) {
    m_pTask->End();
    m_Phase = DECK_PHASE_IDLE;
    return S_OK;
}

// The common way back to input after a decision, a refused question or the fade-in. It drops a
// held deck and the button states, enables the items and then restores the focus, in that order
// because Focus passes over disabled items.
HRESULT CTWork_DeckSelect::PhaseRestore(DWORD) {
    m_MenuClock = 0;
    m_HeldPanel = -1;
    m_DeckHeld = 0;
    m_ItemDecided = 0;
    for (SDeckSelectButton& b : m_Buttons) b.state = 0;
    m_pRoot->Enable(true);
    EnableAll(true);
    RestoreFocus(m_DecidedId);
    // The remembered id serves one return; later ones fall back to the first header unless a new
    // decision sets it.
    m_DecidedId = DECK_ID_FIRST_HEADER;
    m_Phase = DECK_PHASE_INPUT;
    Log(SRC_LOC, LOG_REPORT, u"deck screen : input (mode %u, top %d)", static_cast<DWORD>(m_Mode), m_Top);
    return S_OK;
}

// Handles what isn't tied to a single item: the member's row, scrolling, the look of the focused
// panel and cancel. Next and previous change the row in party mode and scroll in save and load
// mode.
HRESULT CTWork_DeckSelect::PhaseInput(DWORD) {
    const STaskFrameInput& in = GetFrameInput();
    // 1: the focused member's row.
    if (m_Mode == DECK_SELECT_PARTY && m_OpeningMode <= STATUS_MODE_MENU_ENEMY && m_FocusedPanel >= 0 &&
        m_FocusedPanel < static_cast<INT>(m_PartyCount)) {
        CCharData* member = m_pParty[m_FocusedPanel];
        // A negative area counts as row 0. The steps wrap around three rows: going back adds 2, so
        // row 0 becomes 2 and row 2 becomes 1.
        const LONG row = member->GetArea() < 0 ? 0 : member->GetArea();
        if (in.IsPressedOrRepeat(INPUT_NEXT)) {
            member->SetArea((row + 1) % 3);
            PlaySystemSe(SYSTEM_SE_FOCUS);
        } else if (in.IsPressedOrRepeat(INPUT_PREVIOUS)) {
            member->SetArea((row + 2) % 3);
            PlaySystemSe(SYSTEM_SE_FOCUS);
        }
    }
    // 2: scrolling by the keys and the wheel.
    if (m_Mode == DECK_SELECT_SAVE || m_Mode == DECK_SELECT_LOAD) {
        const INT before = m_Top;
        if (in.IsPressedOrRepeat(INPUT_NEXT))
            ScrollBy(1);
        else if (in.IsPressedOrRepeat(INPUT_PREVIOUS))
            ScrollBy(-1);
        const INT notches = in.wheel.notches;
        // One step per frame whatever the number of notches; a positive count scrolls up.
        if (notches != 0) ScrollBy(notches > 0 ? -1 : 1);
        const bool ticked = m_WheelTicker.TakeTicks();
        // Comparing with the old top keeps the sound silent at either end of the list. Keys sound
        // on each step, while wheel steps wait for the ticker, so fast turning doesn't stack
        // sounds.
        if (m_Top != before && (notches == 0 || ticked)) PlaySystemSe(SYSTEM_SE_FOCUS);
    }
    // 3: the focused panel stands out.
    for (DWORD i = 0; i < DECK_LIST_PANELS; ++i) {
        GsUIF::CItem* header = m_Buttons[DECK_ID_FIRST_HEADER + i].item;
        const bool focused = m_FocusedPanel == static_cast<INT>(i);
        // The focused panel moves 2 up and left and its header grows by 2 each way. The others are
        // put back to their home each frame, so the offset never adds up.
        if (header) header->SetSize(focused ? 206 : 204, focused ? 472 : 470);
        if (m_Mode != DECK_SELECT_PREBUILT)
            m_Panels[i].SetPosition(DECK_PANEL_HOME[i].x - (focused ? 2 : 0), DECK_PANEL_HOME[i].y - (focused ? 2 : 0));
    }
    // 4: cancel.
    if (in.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) {
        m_PointerFlag = in.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
        // Opened from the skill or character screen, cancel fades out and answers with the skill
        // code; the requested cell becomes -1, meaning none. Otherwise the screen closes without a
        // fade.
        if (m_ReturnCode == STATUS_DECK_RETURN_SKILL || m_ReturnCode == STATUS_DECK_RETURN_CHARA) {
            m_Result = STATUS_CODE_SKILL;
            if (m_pRequestedCell) *m_pRequestedCell = -1;
            m_Phase = DECK_PHASE_FADE_OUT_START;
        } else {
            m_Phase = DECK_PHASE_CLOSE;
        }
        // Disabling the root keeps the items from taking further input while the screen goes away.
        m_pRoot->Enable(false);
        m_DecidedId = 0;
        PlaySystemSe(SYSTEM_SE_CLOSE);
    }
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseToMember(DWORD) {
    m_Phase = DECK_PHASE_MEMBER;
    return S_OK;
}

// Waits until the deck chosen for loading has slid beside the set, then leaves just those two
// panels enabled. They are enabled one by one after EnableAll(false), since EnableAll(true) would
// include the faded panels.
HRESULT CTWork_DeckSelect::PhaseHeldArrive(DWORD) {
    if (m_HeldPanel < 0 || m_Panels[m_HeldPanel].IsMoving()) return S_OK;
    m_Confirm = 1;
    m_pRoot->Enable(true);
    EnableAll(false);
    m_Panels[m_HeldPanel].EnableItems(true);
    EnableItem(DECK_ID_FIRST_HEADER + m_HeldPanel, true);
    m_Panels[DECK_SET_PANEL].EnableItems(true);
    EnableItem(DECK_ID_SET_HEADER, true);
    RestoreFocus(m_DecidedId);
    SetGuide(7);
    m_Phase = DECK_PHASE_LOAD_CONFIRM;
    Log(SRC_LOC, LOG_REPORT, u"deck screen : deck %d held beside the set", m_Top + m_HeldPanel + 1);
    return S_OK;
}

// Undoes the hold that DecidePanel began: the deck slides home, the other list panels fade in and
// the set fades out. Reached by cancelling and by answering no to the load question.
HRESULT CTWork_DeckSelect::PhaseHeldReturn(DWORD) {
    if (m_HeldPanel < 0) {
        m_Phase = DECK_PHASE_RESTORE;
        return S_OK;
    }
    m_Panels[m_HeldPanel].EnableItems(false);
    EnableItem(DECK_ID_FIRST_HEADER + m_HeldPanel, false);
    m_Panels[DECK_SET_PANEL].EnableItems(false);
    EnableItem(DECK_ID_SET_HEADER, false);
    m_Panels[m_HeldPanel].SlideTo(DECK_PANEL_HOME[m_HeldPanel].x, DECK_PANEL_HOME[m_HeldPanel].y, DECK_SLIDE_MS);
    for (DWORD i = 0; i < DECK_LIST_PANELS; ++i)
        if (static_cast<INT>(i) != m_HeldPanel) m_Panels[i].FadeTo(255, DECK_SLIDE_MS);
    m_Panels[DECK_SET_PANEL].SetPosition(DECK_SET_X, DECK_PANEL_Y);
    m_Panels[DECK_SET_PANEL].FadeTo(0, DECK_SLIDE_MS);
    m_Phase = DECK_PHASE_HELD_RETURNED;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseHeldReturned(DWORD) {
    if (m_HeldPanel >= 0 && m_Panels[m_HeldPanel].IsMoving()) return S_OK;
    // Cleared before PhaseRestore runs, whose EnableAll would otherwise enable the invisible set
    // panel.
    m_Panels[DECK_SET_PANEL].m_Shown = 0;
    SetGuide(2);
    m_Phase = DECK_PHASE_RESTORE;
    return S_OK;
}

// A decide or left click anywhere asks the load question, whichever item has the focus. It is
// tested before cancel, so it wins when both are pressed in one frame.
HRESULT CTWork_DeckSelect::PhaseLoadConfirm(DWORD) {
    const STaskFrameInput& in = GetFrameInput();
    if (in.IsPressed(INPUT_DECIDE | INPUT_LEFT_CLICK)) {
        m_PointerFlag = in.IsPressed(INPUT_LEFT_CLICK) ? 1 : 0;
        return Ask(QUERY_LOAD);
    }
    if (in.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) {
        m_PointerFlag = in.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
        m_Confirm = 0;
        m_Phase = DECK_PHASE_HELD_RETURN;
    }
    return S_OK;
}

// The slot is the scroll position plus the held panel: top 4 and panel 1 load slot 5, shown to the
// player as deck 6.
HRESULT CTWork_DeckSelect::PhaseLoad(DWORD) {
    const HRESULT hr = LoadSlot(static_cast<DWORD>(m_Top + m_HeldPanel));
    m_Result = STATUS_CODE_SKILL;
    PlaySystemSe(SYSTEM_SE_ARRIVAL);
    m_Phase = DECK_PHASE_FADE_OUT_START;
    return hr;
}

// Makes the picked panel's member the caller's current one. The fade clock isn't reset here and
// still holds at least m_FadeMs from the fade-in, so the fade-out finishes on its first frame.
HRESULT CTWork_DeckSelect::PhaseMember(DWORD) {
    if (m_pCurrent && m_HeldPanel >= 0) *m_pCurrent = static_cast<DWORD>(m_HeldPanel);
    m_Result = STATUS_CODE_SKILL;
    m_Phase = DECK_PHASE_FADE_OUT;
    return S_OK;
}

// Sorts the decided id by its range: list cells and list headers, row selectors, the arrows, the
// side tab. Other ids, such as the set's header, just return to input.
HRESULT CTWork_DeckSelect::PhaseDecided(DWORD) {
    const DWORD id = m_DecidedId;
    if (id < DECK_LIST_PANELS * DECK_CELLS || (id >= DECK_ID_FIRST_HEADER && id < DECK_ID_SET_HEADER))
        return DecidePanel(id);
    if (id >= DECK_ID_FIRST_ROW_SELECTOR && id < DECK_ID_FIRST_HEADER) return DecideRowSelector(id);
    if (id == DECK_ID_ARROW_PREVIOUS || id == DECK_ID_ARROW_NEXT) return DecideArrow(id);
    if (id == DECK_ID_SIDE_TAB) return OpenSideMenu();
    m_Phase = DECK_PHASE_RESTORE;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseFadeOutStart(DWORD) {
    m_FadeClock = 0;
    m_Alpha = 0;
    m_Phase = DECK_PHASE_FADE_OUT;
    return S_OK;
}

// Lowers the opacity and then sends m_Result once, so a path into this phase must set m_Result
// first. Unlike PhaseEnd it doesn't end the task; the screen idles afterwards.
HRESULT CTWork_DeckSelect::PhaseFadeOut(DWORD ms) {
    m_FadeClock += ms;
    const bool done = m_FadeClock >= m_FadeMs;
    m_Alpha = done ? 0.0f : 1.0f - static_cast<float>(m_FadeClock) / static_cast<float>(m_FadeMs);
    m_AlphaByte = static_cast<BYTE>(m_Alpha * 255);
    if (!done) return S_OK;
    SendResult(m_Result);
    m_Phase = DECK_PHASE_IDLE;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseToSave(DWORD) {
    m_Phase = DECK_PHASE_SAVE;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseSave(DWORD) {
    // The next phase is set before the store, so a failed save is logged by Move and the screen
    // still returns to input.
    m_Phase = DECK_PHASE_RESTORE;
    return SaveSlot(static_cast<DWORD>(m_Top + (m_HeldPanel < 0 ? 0 : m_HeldPanel)));
}

// Also the target of a no to the pre-built question, so everything the confirmation needs is set
// again here: m_Confirm, which PhaseQuery clears, the two enabled panels and the focus.
HRESULT CTWork_DeckSelect::PhasePrebuiltHold(DWORD) {
    m_Confirm = 1;
    m_pRoot->Enable(true);
    EnableAll(false);
    m_Panels[0].EnableItems(true);
    EnableItem(DECK_ID_FIRST_HEADER, true);
    m_Panels[DECK_SET_PANEL].EnableItems(true);
    EnableItem(DECK_ID_SET_HEADER, true);
    RestoreFocus(DECK_ID_SET_HEADER);
    m_Phase = DECK_PHASE_PREBUILT_CONFIRM;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhasePrebuiltCancel(DWORD) {
    m_Result = STATUS_CODE_SKILL;
    m_Phase = DECK_PHASE_FADE_OUT;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhasePrebuiltConfirm(DWORD) {
    const STaskFrameInput& in = GetFrameInput();
    if (in.IsPressed(INPUT_DECIDE | INPUT_LEFT_CLICK)) {
        m_PointerFlag = in.IsPressed(INPUT_LEFT_CLICK) ? 1 : 0;
        return Ask(QUERY_PREBUILT);
    }
    if (in.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) {
        m_PointerFlag = in.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
        m_Confirm = 0;
        m_Phase = DECK_PHASE_PREBUILT_CANCEL;
        PlaySystemSe(SYSTEM_SE_CLOSE);
    }
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhasePrebuilt(DWORD) {
    const HRESULT hr = LoadPrebuilt();
    m_Result = STATUS_CODE_SKILL;
    PlaySystemSe(SYSTEM_SE_ARRIVAL);
    m_Phase = DECK_PHASE_FADE_OUT;
    return hr;
}

// The answer is read once the dialog task is gone. m_Answer starts at 0, so a dialog that ends
// without writing an answer counts as no.
HRESULT CTWork_DeckSelect::PhaseQuery(DWORD) {
    if (IsTaskAlive(m_pQuery)) return S_OK;
    m_Phase = m_Answer == 1 ? m_YesPhase : m_NoPhase;
    m_Confirm = 0;
    return S_OK;
}

// ---- decisions

HRESULT CTWork_DeckSelect::DecidePanel(DWORD id) {
    const bool header = id >= DECK_ID_FIRST_HEADER;
    // The reverse of the id built in Init: 15 / 12 is panel 1 and 15 % 12 is cell 3. A header has
    // no cell and gives -1.
    const INT panel = header ? static_cast<INT>(id - DECK_ID_FIRST_HEADER) : static_cast<INT>(id / DECK_CELLS);
    const INT cell = header ? -1 : static_cast<INT>(id % DECK_CELLS);
    // Every mode stores, loads or reports the panel it decided on.
    m_HeldPanel = panel;
    switch (m_Mode) {
        case DECK_SELECT_SAVE:
            // A used slot asks before it is overwritten; a free one goes directly to the phase
            // that a yes would reach.
            if (m_Slots[m_Top + panel].used) return Ask(QUERY_OVERWRITE);
            m_Phase = DECK_PHASE_SAVE_ASKED;
            return S_OK;
        case DECK_SELECT_LOAD: {
            if (!m_Slots[m_Top + panel].used) {
                PlaySystemSe(SYSTEM_SE_REFUSED);
                m_Phase = DECK_PHASE_RESTORE;
                return S_OK;
            }
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_DeckHeld = 1;
            m_Panels[panel].SlideTo(DECK_HELD_X, DECK_PANEL_Y, DECK_SLIDE_MS);
            for (INT i = 0; i < static_cast<INT>(DECK_LIST_PANELS); ++i)
                if (i != panel) m_Panels[i].FadeTo(0, DECK_SLIDE_MS);
            CDeckWindow& set = m_Panels[DECK_SET_PANEL];
            // Filled at this moment so that the panel shows the set as it is now, next to the deck
            // that would replace it.
            FillSetPanel();
            set.SetPosition(DECK_SET_X, DECK_PANEL_Y);
            set.m_Shown = 1;
            // The zero-length fade makes the set transparent first, so the next fade starts from
            // nothing.
            set.FadeTo(0, 0);
            set.FadeTo(255, DECK_SLIDE_MS);
            m_Phase = DECK_PHASE_HELD_ARRIVE;
            return S_OK;
        }
        case DECK_SELECT_PREBUILT:
            m_Phase = DECK_PHASE_PREBUILT_HOLD;
            return S_OK;
        case DECK_SELECT_PARTY:
            // Panels behind the last member are refused. This also keeps PhaseMember from storing
            // an index without a member.
            if (panel < static_cast<INT>(m_PartyCount)) {
                if (m_pRequestedCell) *m_pRequestedCell = cell;
                Log(SRC_LOC, LOG_REPORT, u"deck screen : member %d cell %d picked", panel, cell);
                m_Phase = DECK_PHASE_PICK_MEMBER;
            } else {
                PlaySystemSe(SYSTEM_SE_REFUSED);
                m_Phase = DECK_PHASE_RESTORE;
            }
            return S_OK;
    }
    return S_OK;
}

// Selector ids run member by member, so the quotient is the member and the remainder the row. With
// three selectors to a member, offset 5 is member 1, row 2.
HRESULT CTWork_DeckSelect::DecideRowSelector(DWORD id) {
    const DWORD member = (id - DECK_ID_FIRST_ROW_SELECTOR) / DECK_ROW_SELECTORS;
    if (member < m_PartyCount)
        m_pParty[member]->SetArea(static_cast<LONG>((id - DECK_ID_FIRST_ROW_SELECTOR) % DECK_ROW_SELECTORS));
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_Phase = DECK_PHASE_RESTORE;
    return S_OK;
}

// m_DecidedId still names the arrow when PhaseRestore runs, so with keys the focus returns to it
// and it can be pressed again.
HRESULT CTWork_DeckSelect::DecideArrow(DWORD id) {
    ScrollBy(id == DECK_ID_ARROW_PREVIOUS ? -1 : 1);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_Phase = DECK_PHASE_RESTORE;
    return S_OK;
}

// The screen's own items are disabled first, so they don't react behind the menu while it slides
// in.
HRESULT CTWork_DeckSelect::OpenSideMenu() {
    EnableAll(false);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_MenuClock = 0;
    m_Phase = DECK_PHASE_MENU_OPEN;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseMenuOpen(DWORD ms) {
    m_MenuClock += ms;
    if (m_MenuClock < kMenuMs) {
        // After 25 ms the tab stands at 90 - 90 * 25 / 100 = 67.5 degrees and the menu is out by
        // 25 percent. The float comes first in the product, so the division keeps its fraction.
        m_TabAngle = 90.0f - 90.0f * m_MenuClock / kMenuMs;
        m_MenuPercent = m_MenuClock;
        return S_OK;
    }
    m_TabAngle = 0;
    m_MenuPercent = 100;
    // Opened after the slide is complete, so an entry can't be chosen on the way. Open also clears
    // the previous result, which PhaseMenuWait would otherwise take for a new one.
    m_SideMenu.Open();
    if (m_SideMenu.IsClosed()) Log(SRC_LOC, LOG_ERROR, u"error : deck screen side menu : hr=0x%08x", E_FAIL);
    SetGuide(7);
    m_Phase = DECK_PHASE_MENU_WAIT;
    return S_OK;
}

HRESULT CTWork_DeckSelect::PhaseMenuWait(DWORD) {
    if (m_SideMenu.GetResult() == DECK_MENU_PENDING) return S_OK;
    m_MenuClock = 0;
    m_Phase = DECK_PHASE_MENU_CLOSE;
    return S_OK;
}

// Slides the menu back before acting on the choice; the menu keeps its result until it is opened
// again. After 25 ms the tab is at 22.5 degrees and the menu at 75 percent.
HRESULT CTWork_DeckSelect::PhaseMenuClose(DWORD ms) {
    m_MenuClock += ms;
    if (m_MenuClock < kMenuMs) {
        m_TabAngle = 90.0f * m_MenuClock / kMenuMs;
        m_MenuPercent = 100 - m_MenuClock;
        return S_OK;
    }
    m_TabAngle = 90;
    m_MenuPercent = 0;
    EnableItem(DECK_ID_SIDE_TAB, true);
    m_DecidedId = DECK_ID_FIRST_HEADER;
    // Takes over whether the mouse made the choice, which decides how RestoreFocus and the next
    // dialog behave.
    m_PointerFlag = m_SideMenu.GetMouse();
    const DWORD result = m_SideMenu.GetResult();
    static constexpr DWORD kCodes[] = {STATUS_CODE_SKILL, STATUS_CODE_CHARA, STATUS_CODE_ENEMY};
    // Results are entry id + 2, so 2 to 4 are entries 0 to 2 and index kCodes after subtracting 2.
    // The requested cell is set to -1 because leaving through the menu picks none.
    if (result >= 2 && result <= 4) {
        if (m_pRequestedCell) *m_pRequestedCell = -1;
        m_Result = kCodes[result - 2];
        m_Phase = DECK_PHASE_FADE_OUT_START;
        return S_OK;
    }
    if (result == 5) {
        if (m_pRequestedCell) *m_pRequestedCell = -1;
        return Ask(QUERY_TRAINING);
    }
    // Reached when the menu was cancelled: the guide list that the open menu replaced comes back.
    SetGuide(m_OpeningMode == STATUS_MODE_BATTLE ? 7 : 4);
    m_Phase = DECK_PHASE_RESTORE;
    return S_OK;
}

}  // namespace StatusWindow

// Entry point for the owner: creates the task under frame and runs Init and then Setup on its
// work. The party array isn't tested here but in Init, and a null index or requested cell is
// accepted.
HRESULT StartDeckSelectScreen(CTaskInfo** slot, CTaskInfo* frame, CTaskInfo* /*background*/, DWORD openTime,
                              DWORD movePriority, DWORD drawPriority,
                              StatusWindow::CStatusWindowResource* resource, CUserControlGuide* guide,
                              GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD itemId,
                              BYTE* pointerMode, CCharData** members, DWORD* selected, DWORD deckKind,
                              DWORD returnCode, DWORD mode, INT* requestedCell) {
    using StatusWindow::CTWork_DeckSelect;
    if (!slot || !resource || !guide || !control || !pointerMode)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : the deck screen without its images, guide or control");
    const SChildTaskDesc desc{.what = u"the deck screen", .parent = frame};
    bool prepared = false;
    const HRESULT hr = CreateChildTask<CTWork_DeckSelect>(
        SRC_LOC, slot, desc, nullptr, [&](CTaskInfo* task, CTWork_DeckSelect* work) {
            // Set before the first step, so that an error from Init or Setup reaches the caller
            // unchanged instead of being reported as lack of memory.
            prepared = true;
            HRESULT step = work->Init(task, openTime, movePriority, drawPriority, resource, guide, pointerMode,
                                      members, selected, static_cast<DeckSelectMode>(deckKind), returnCode, mode,
                                      requestedCell);
            if (SUCCEEDED(step)) step = work->Setup(control, parentItem, itemId);
            return step;
        });
    // Without a task or work the set-up never ran.
    return FAILED(hr) && !prepared ? E_OUTOFMEMORY : hr;
}
