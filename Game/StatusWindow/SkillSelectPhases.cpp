/*
 * Runs the skill set screen as a state machine with one handler per phase: RunPhase picks the
 * handler from a table by phase number, and a handler moves the screen on by writing m_Phase, so
 * leaving it alone means waiting for another call. The grid and list phases poll input,
 * PhaseDispatch routes a decided item by its id, and timed phases add the frame time to a timer
 * that the phase before them has set. Questions and messages open a dialog and park the screen in
 * a waiting phase that reads the answer once the dialog is gone. m_DecidedId carries the item
 * concerned between phases, m_InputSource tells clicks (1) from other input (0), and m_CloseCode
 * must be set before the fade-out starts, because it is sent at its end.
 */
#include <algorithm>

#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/WindowControl/MessageDialog.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Lib/dx/InputActions.h"

using namespace GsUIF;

namespace StatusWindow {

namespace {

constexpr DWORD kMenuMs = 100;
// Full strength of m_Dim, used behind the open deck menu and the info view and at the start of a
// cancelled list's return.
constexpr DWORD kDimmed = 160;
constexpr DWORD kListOpenMs = 160;
// PhaseReturn ends once m_ReturnTimer reaches this. A chosen skill starts from 0, a cancelled list
// from 240.
constexpr DWORD kReturnEndMs = 400;
// CheckLeave compares with "greater than": id 31 may leave with empty cells, id 30 is still held
// back.
constexpr DWORD kDefineIdMayLeave = 30;
// Confirm number passed with both the empty-cell message and the clear-all question.
constexpr DWORD kEmptySetConfirm = 27;
constexpr DWORD kGuideGrid = 0;
constexpr DWORD kGuideList = 5;
constexpr DWORD kGuideMenu = 7;
constexpr DWORD kQueryStyle = 0x10000011;

// Half-open range test on button ids. Negative ids, which stand for no item, give false, so
// callers can pass m_FocusedId or m_DecidedId unchecked.
bool IsCellId(INT id) {
    return id >= SKILL_ID_CELL && id < static_cast<INT>(SKILL_ID_CELL + SKILL_CELLS);
}

}  // namespace

// Indexed by phase number, so the order must match the SKILL_PHASE_ values; the PhaseIdle entries
// keep the places of numbers that need no work. If SKILL_PHASES grows without a new entry here,
// the language fills the gap with a null member pointer, which the range check in RunPhase lets
// through.
const CTWork_SkillSelect::PhaseFunc CTWork_SkillSelect::kPhases[SKILL_PHASES] = {
    &CTWork_SkillSelect::PhaseIdle,          &CTWork_SkillSelect::PhaseShow,
    &CTWork_SkillSelect::PhaseFadeIn,        &CTWork_SkillSelect::PhaseCancel,
    &CTWork_SkillSelect::PhaseEnd,           &CTWork_SkillSelect::PhaseIdle,
    &CTWork_SkillSelect::PhaseIdle,          &CTWork_SkillSelect::PhaseGridEnter,
    &CTWork_SkillSelect::PhaseGrid,          &CTWork_SkillSelect::PhaseListEnter,
    &CTWork_SkillSelect::PhaseList,          &CTWork_SkillSelect::PhaseChosen,
    &CTWork_SkillSelect::PhaseListCancelled, &CTWork_SkillSelect::PhaseReturn,
    &CTWork_SkillSelect::PhaseMemberTab,     &CTWork_SkillSelect::PhaseIdle,
    &CTWork_SkillSelect::PhaseMenuOpening,   &CTWork_SkillSelect::PhaseMenu,
    &CTWork_SkillSelect::PhaseMenuClosing,   &CTWork_SkillSelect::PhaseDispatch,
    &CTWork_SkillSelect::PhaseIdle,          &CTWork_SkillSelect::PhaseListOpening,
    &CTWork_SkillSelect::PhaseIdle,          &CTWork_SkillSelect::PhaseFadeOutStart,
    &CTWork_SkillSelect::PhaseFadeOut,       &CTWork_SkillSelect::PhaseMessage,
    &CTWork_SkillSelect::PhaseClearQuery,    &CTWork_SkillSelect::PhaseIdle,
    &CTWork_SkillSelect::PhaseSwapQuery,     &CTWork_SkillSelect::PhaseTrainingQuery,
    &CTWork_SkillSelect::PhaseInfoOpen,      &CTWork_SkillSelect::PhaseInfo,
    &CTWork_SkillSelect::PhaseRecommendQuery,
};

// Calls the handler for the phase and returns its result unchanged. A number outside the table is
// logged and refused before it can index past the end.
HRESULT CTWork_SkillSelect::RunPhase(DWORD phase, DWORD frameTime) {
    if (phase >= SKILL_PHASES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : skill screen phase %u", phase);
    return (this->*kPhases[phase])(frameTime);
}

HRESULT CTWork_SkillSelect::PhaseIdle(DWORD) {
    return S_OK;
}

// Resets the fade values before PhaseFadeIn counts on them. The reset matters on a second showing,
// since PhaseFadeOut uses the same timer and leaves the alpha at full.
HRESULT CTWork_SkillSelect::PhaseShow(DWORD) {
    InrShow(true);
    m_FadeAlpha = 0.0f;
    m_FadeAlphaInt = 0;
    m_FadeTimer = 0;
    if (m_pResource) m_pResource->DrawPortrait(InrCurrent());
    Log(SRC_LOC, LOG_REPORT, u"skill screen : shown (member %u of %u, mode %u)", InrCurrent(), m_MemberCount, m_Mode);
    m_Phase = SKILL_PHASE_FADE_IN;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseFadeIn(DWORD t) {
    m_FadeTimer += t;
    // An open time of 0 skips the division and finishes the fade at once. With 200 ms, a timer of
    // 50 gives alpha 0.25 and an integer alpha of 63.
    m_FadeAlpha = m_OpenTime ? std::min(1.0f, static_cast<float>(m_FadeTimer) / m_OpenTime) : 1.0f;
    m_FadeAlphaInt = static_cast<WORD>(m_FadeAlpha * 255);
    if (m_FadeAlpha < 1.0f) return S_OK;
    // The caller may ask for one cell to be opened straight away; a null pointer or -1 means no
    // request. It is honoured only for a main member outside battle mode and for a cell in range,
    // otherwise the grid takes input as usual.
    const INT cell = m_pRequestedCell ? *m_pRequestedCell : -1;
    if (IsSkillMainMember(CurrentMember()) && m_Mode != STATUS_MODE_BATTLE && cell >= 0 &&
        cell < static_cast<INT>(SKILL_CELLS)) {
        // The grid has four cells to a row, so cell 6 lies in row 1.
        m_HighlightRow = cell / 4;
        m_DecidedId = SKILL_ID_CELL + cell;
        return SelectCell(SKILL_ID_CELL + cell);
    }
    m_Phase = SKILL_PHASE_GRID_ENTER;
    return S_OK;
}

// Hands the input source back through m_pPointerMode and sends the close code; the screen stays
// shown until PhaseEnd hides it on a later call.
HRESULT CTWork_SkillSelect::PhaseCancel(DWORD) {
    *m_pPointerMode = m_InputSource;
    InrSendCode(STATUS_CODE_CLOSE);
    m_Phase = SKILL_PHASE_END;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseEnd(DWORD) {
    InrShow(false);
    m_Phase = SKILL_PHASE_IDLE;
    return S_OK;
}

// Common way back to the grid after the list, a menu, a dialog or a member change. It makes the
// grid the focus group, enables it and shuts the list, then puts the focus back where the player
// left it.
HRESULT CTWork_SkillSelect::PhaseGridEnter(DWORD) {
    m_pFocusGroup = &m_Buttons[SKILL_ID_CELL];
    ReEnable();
    InrEnableGrid(true);
    InrEnableList(false);
    m_Dim = 0;
    // Without a click the focus must be set by hand: it returns to the decided item if that is a
    // cell or a row selector and is not disabled. ReEnable has to run first for the disabled test
    // to see the present state.
    if (m_InputSource == 0) {
        const bool selector = m_DecidedId >= SKILL_ID_ROW_SELECT && m_DecidedId < SKILL_ID_ROW_SELECT + 3;
        if (m_DecidedId >= 0 && m_DecidedId < static_cast<INT>(SKILL_BUTTONS) && (IsCellId(m_DecidedId) || selector)) {
            CItem* item = m_Buttons[m_DecidedId].item;
            if (item && !item->IsDisabled()) item->SetFocus(0);
            if (IsCellId(m_DecidedId)) {
                m_Buttons[m_DecidedId].state = 1;
                m_HighlightRow = (m_DecidedId - SKILL_ID_CELL) / 4;
            }
        }
    } else if (m_pControl) {
        // After a click the item under the pointer decides instead, so a hit test is requested and
        // buttons outside the grid that hold the focus get their state set here.
        m_pControl->RequestHitTest();
        for (WORD id : {SKILL_ID_RECOMMEND, SKILL_ID_MEMBER_TAB, static_cast<WORD>(SKILL_ID_MEMBER_TAB + 1),
                        static_cast<WORD>(SKILL_ID_MEMBER_TAB + 2)})
            if (m_Buttons[id].item && m_Buttons[id].item->HasFocus()) m_Buttons[id].state = 1;
    }
    InrSetGuide(kGuideGrid);
    // Forgets the cell the list was opened for. PhaseReturn copies it to m_DecidedId beforehand,
    // which is how the focus above still finds it.
    m_SelectedCell = -1;
    m_Phase = SKILL_PHASE_GRID;
    Log(SRC_LOC, LOG_REPORT, u"skill screen : grid takes input (member %u)", InrCurrent());
    return S_OK;
}

// Polls the grid's input. Detail toggle, member change and cancel exclude each other in that order
// within a frame; the help check at the end is reached only if none of them returned early.
HRESULT CTWork_SkillSelect::PhaseGrid(DWORD) {
    if (IsModalTaskRunning()) return S_OK;
    const STaskFrameInput& input = GetFrameInput();
    if (m_FocusedId < 0) {
        m_RowHighlightTimer = 0;
        m_PreviousRow = -1;
    }
    if (input.IsPressedOrRepeat(INPUT_MENU)) {
        if (IsCellId(m_FocusedId)) {
            m_DecidedId = m_FocusedId;
            return ToggleDetail(m_FocusedId);
        }
    } else if (input.IsPressedOrRepeat(INPUT_NEXT | INPUT_PREVIOUS)) {
        const DWORD current = InrCurrent();
        // Steps through the members in a ring. Adding the count before subtracting 1 keeps the
        // unsigned value from wrapping: with 3 members, going back from 0 gives (0 + 3 - 1) % 3 =
        // 2.
        const DWORD target = input.IsPressedOrRepeat(INPUT_NEXT) ? (current + 1) % m_MemberCount
                                                                 : (current + m_MemberCount - 1) % m_MemberCount;
        bool switched = false;
        const HRESULT hr = InrSwitchMember(target, true, &switched);
        if (FAILED(hr)) return hr;
        // A refused change has already set the phase to SKILL_PHASE_MESSAGE. Returning here keeps
        // the help check below from overwriting it.
        if (!switched) return S_OK;
        PlaySystemSe(SYSTEM_SE_FOCUS);
    } else if (input.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) {
        // Set before the leave check because PhaseCancel later passes this value on to the caller.
        m_InputSource = input.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
        bool allowed = false;
        // The target is the current member, so the leaving flag must be true; without it
        // CheckLeave would allow this at once and ignore empty cells.
        const HRESULT hr = CheckLeave(InrCurrent(), true, &allowed);
        if (FAILED(hr)) return hr;
        m_Phase = allowed ? SKILL_PHASE_CANCEL : SKILL_PHASE_MESSAGE;
        m_DecidedId = 0;
        if (m_pBaseItem) m_pBaseItem->Enable(false);
        PlaySystemSe(SYSTEM_SE_CLOSE);
        return S_OK;
    }
    if (m_HelpButton.TakeClicked() || input.IsPressedOrRepeat(INPUT_HIDE_WINDOWS)) m_Phase = SKILL_PHASE_INFO_OPEN;
    return S_OK;
}

// Gives input to the list, starting at offset 0. PhaseListOpening leads here at the end of its
// wait with the first row as the decided item.
HRESULT CTWork_SkillSelect::PhaseListEnter(DWORD) {
    m_pFocusGroup = &m_Buttons[SKILL_ID_LIST_ROW];
    ShowList(0);
    InrSyncScrollBar();
    ReEnable();
    InrEnableList(true);
    if (m_InputSource == 0) {
        // Any decided item from 0 up is focused again; a negative one falls back to the first list
        // row.
        const WORD id = m_DecidedId == SKILL_ID_SORT ? SKILL_ID_SORT
                                                     : static_cast<WORD>(m_DecidedId >= 0 ? m_DecidedId : SKILL_ID_LIST_ROW);
        if (id < SKILL_BUTTONS && m_Buttons[id].item) {
            m_Buttons[id].item->SetFocus(0);
            if (id >= SKILL_ID_LIST_ROW && id < SKILL_ID_LIST_ROW + SKILL_LIST_ROWS) m_Buttons[id].state = 1;
        }
    } else if (m_pControl) {
        m_pControl->RequestHitTest();
    }
    m_ListIdleTimer = 0;
    InrSetGuide(kGuideList);
    m_Phase = SKILL_PHASE_LIST;
    Log(SRC_LOC, LOG_REPORT, u"skill screen : list takes input (cell %d)", m_SelectedCell);
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseList(DWORD t) {
    if (IsModalTaskRunning()) return S_OK;
    const STaskFrameInput& input = GetFrameInput();
    // Kept to find out below whether the scrolling really moved the list, since a request to
    // scroll need not change m_ListTop.
    const INT before = m_ListTop;
    bool wheel = false;
    SSkillSelectButton* focused = m_FocusedId >= 0 && m_FocusedId < static_cast<INT>(SKILL_BUTTONS)
                                      ? &m_Buttons[m_FocusedId]
                                      : nullptr;
    if (input.IsPressedOrRepeat(INPUT_MENU)) {
        const bool rowOrInfo = (m_FocusedId >= SKILL_ID_ROW_INFO && m_FocusedId < SKILL_ID_ROW_INFO + 6) ||
                               (m_FocusedId >= SKILL_ID_LIST_ROW && m_FocusedId < SKILL_ID_LIST_ROW + 6);
        if (rowOrInfo) {
            m_DecidedId = m_FocusedId;
            return ToggleDetail(m_FocusedId);
        }
    } else {
        // Previous and next move by a whole page of SKILL_LIST_ROWS, the wheel by a single row
        // however many notches it turned. The new mark of the focused button is cleared before the
        // scroll.
        if (input.IsPressedOrRepeat(INPUT_PREVIOUS)) {
            ClearNewMark(focused);
            ScrollList(-static_cast<INT>(SKILL_LIST_ROWS));
        }
        if (input.IsPressedOrRepeat(INPUT_NEXT)) {
            ClearNewMark(focused);
            ScrollList(SKILL_LIST_ROWS);
        }
    }
    if (input.wheel.notches != 0) {
        ClearNewMark(focused);
        ScrollList(input.wheel.notches > 0 ? -1 : 1);
        wheel = true;
    }
    // No sound when the list stayed where it was. For wheel scrolling the ticker must also agree;
    // short-circuiting means its ticks are taken only when the wheel was used and the list moved.
    if (m_ListTop != before && (!wheel || m_WheelTicker.TakeTicks())) PlaySystemSe(SYSTEM_SE_FOCUS);
    if (input.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) {
        m_InputSource = input.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0;
        m_Phase = SKILL_PHASE_LIST_CANCELLED;
        InrEnableList(false);
        // Makes the cell the list was opened for the decided item, so the focus can go back to it.
        m_DecidedId = m_SelectedCell;
        if (m_pBaseItem) m_pBaseItem->Enable(false);
        PlaySystemSe(SYSTEM_SE_CLOSE);
    } else {
        m_ListIdleTimer += t;
    }
    return S_OK;
}

// Starts the return with the timer at 0, so PhaseReturn runs its full 400 ms to place the chosen
// skill.
HRESULT CTWork_SkillSelect::PhaseChosen(DWORD) {
    InrEnableList(false);
    m_ReturnTimer = 0;
    m_PlacementDone = 0;
    m_RowHighlightTimer = 0;
    m_Phase = SKILL_PHASE_RETURN;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseListCancelled(DWORD) {
    InrEnableList(false);
    // Joins the return part-way: 240 of 400 leaves 160 ms. With m_ChosenRow at -1 there is no
    // chosen row to place.
    m_ReturnTimer = 240;
    m_Dim = kDimmed;
    m_PlacementDone = 0;
    m_RowHighlightTimer = 0;
    m_ChosenRow = -1;
    m_Phase = SKILL_PHASE_RETURN;
    return S_OK;
}

// Does not advance m_ReturnTimer itself: it passes the frame time to PlaceChosenSkill and then
// reads the timer. Until the end value is reached the phase repeats.
HRESULT CTWork_SkillSelect::PhaseReturn(DWORD t) {
    const HRESULT hr = PlaceChosenSkill(t);
    if (FAILED(hr)) return hr;
    if (m_ReturnTimer < kReturnEndMs) return S_OK;
    m_DecidedId = m_SelectedCell;
    m_Dim = 0;
    m_GridCardMayShow = 1;
    m_RowHighlightTimer = 100;
    m_PreviousRow = -1;
    // When a single cell was requested, the screen closes after the return instead of going back
    // to the grid. This holds for a cancelled list too, as both paths end here.
    if (m_pRequestedCell && *m_pRequestedCell != -1) {
        m_CloseCode = STATUS_CODE_DECK_LAST;
        m_Phase = SKILL_PHASE_FADE_OUT_START;
    } else {
        m_Phase = SKILL_PHASE_GRID_ENTER;
    }
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseMemberTab(DWORD) {
    // The cast to unsigned lets one comparison reject both a tab past the last member and an id
    // below the first tab. With 2 members, the third tab (index 2) just returns to the grid.
    const DWORD target = static_cast<DWORD>(m_DecidedId - SKILL_ID_MEMBER_TAB);
    if (target >= m_MemberCount) {
        m_Phase = SKILL_PHASE_GRID_ENTER;
        return S_OK;
    }
    bool switched = false;
    const HRESULT hr = InrSwitchMember(target, false, &switched);
    // On a refusal InrSwitchMember has already chosen the message phase, so m_Phase must not be
    // touched here.
    if (FAILED(hr) || !switched) return hr;
    m_DecidedId = 0;
    m_Phase = SKILL_PHASE_GRID_ENTER;
    return S_OK;
}

// Makes target the current member and loads it. Three results matter: switched true for a change,
// or for the same member when reloadSame is false, where nothing is loaded; switched false with
// S_OK for a refusal, with m_Phase set to the message phase; and a failure code. Callers must test
// the code first, because switched is already true when LoadMember fails.
HRESULT CTWork_SkillSelect::InrSwitchMember(DWORD target, bool reloadSame, bool* switched) {
    *switched = false;
    if (target != InrCurrent()) {
        bool allowed = false;
        const HRESULT hr = CheckLeave(target, false, &allowed);
        if (FAILED(hr)) return hr;
        if (!allowed) {
            m_Phase = SKILL_PHASE_MESSAGE;
            return S_OK;
        }
    } else if (!reloadSame) {
        *switched = true;
        return S_OK;
    }
    // LoadMember is given no member number, so the current member has to be set before the call.
    InrSetCurrent(target);
    *switched = true;
    const HRESULT hr = LoadMember();
    if (SUCCEEDED(hr)) Log(SRC_LOC, LOG_REPORT, u"skill screen : member %u loaded", target);
    return hr;
}

// Turns the deck menu from 90 to 0 degrees while the screen darkens. Halfway, at 50 of 100 ms, the
// angle is 45 and the dim 80. PhaseDispatch sets the timer to 0 first, and the clamp keeps a long
// frame from turning past 0.
HRESULT CTWork_SkillSelect::PhaseMenuOpening(DWORD t) {
    m_MenuTimer = std::min(m_MenuTimer + t, kMenuMs);
    m_MenuAngle = 90.0f - 90.0f * m_MenuTimer / kMenuMs;
    m_Dim = m_MenuTimer * kDimmed / kMenuMs;
    if (m_MenuTimer < kMenuMs) return S_OK;
    m_MenuAngle = 0.0f;
    m_Dim = kDimmed;
    m_DeckMenu.Open();
    const bool main = IsSkillMainMember(CurrentMember());
    // Relies on the entry numbers from DECK_MENU_DECK0 to DECK_MENU_CLEAR_ALL being consecutive;
    // these entries are open to main members only.
    for (WORD id = DECK_MENU_DECK0; id <= DECK_MENU_CLEAR_ALL; ++id) m_DeckMenu.SetEntryEnabled(id, main);
    InrSetGuide(kGuideMenu);
    m_Phase = SKILL_PHASE_MENU;
    Log(SRC_LOC, LOG_REPORT, u"skill screen : deck menu open (member %u)", InrCurrent());
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseMenu(DWORD) {
    if (m_DeckMenu.GetResult() == DECK_MENU_PENDING) return S_OK;
    // PhaseMenuClosing counts the same timer up again from 0.
    m_MenuTimer = 0;
    m_Phase = SKILL_PHASE_MENU_CLOSING;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseMenuClosing(DWORD t) {
    m_MenuTimer = std::min(m_MenuTimer + t, kMenuMs);
    m_MenuAngle = 90.0f * m_MenuTimer / kMenuMs;
    m_Dim = kDimmed - m_MenuTimer * kDimmed / kMenuMs;
    if (m_MenuTimer < kMenuMs) return S_OK;
    m_MenuAngle = 90.0f;
    InrEnableGrid(true);
    m_DecidedId = SKILL_ID_CELL + 1;
    m_MenuResult = m_DeckMenu.GetResult();
    HRESULT hr = S_OK;
    // Entries that leave the member go through the leave check first.
    auto leave = [&](DWORD code) {
        // Reports failure through the captured hr, with m_Phase left as it was. Otherwise it
        // stores the close code and chooses between the fade-out and the message phase, so the
        // cases below need not set the phase.
        bool allowed = false;
        hr = CheckLeave(InrCurrent(), true, &allowed);
        if (FAILED(hr)) return false;
        m_CloseCode = code;
        m_Phase = allowed ? SKILL_PHASE_FADE_OUT_START : SKILL_PHASE_MESSAGE;
        return allowed;
    };
    // A result is the entry's number plus 2, hence the offset in the case labels.
    switch (m_MenuResult) {
        case DECK_MENU_DECK0 + 2:
            leave(STATUS_CODE_DECK_FIRST);
            break;
        case DECK_MENU_DECK1 + 2:
        case DECK_MENU_DECK2 + 2:
            // Taking off the 2 gives the entry number back, which is then added to the first
            // deck's close code.
            m_CloseCode = STATUS_CODE_DECK_FIRST + (m_MenuResult - 2);
            m_Phase = SKILL_PHASE_FADE_OUT_START;
            break;
        case DECK_MENU_CLEAR_ALL + 2:
            hr = InrAskQuery(u"アプリセットを全て解除します。よろしいですか？", kEmptySetConfirm, SKILL_PHASE_CLEAR_QUERY);
            break;
        case DECK_MENU_CHARA + 2:
            leave(STATUS_CODE_CHARA);
            break;
        case DECK_MENU_DECK3 + 2:
            leave(STATUS_CODE_DECK_LAST);
            break;
        case DECK_MENU_ENEMY + 2:
            leave(STATUS_CODE_ENEMY);
            break;
        case DECK_MENU_TRAINING + 2:
            // The leave check has just set the fade-out phase; InrAskQuery replaces it with the
            // waiting phase, so the fade starts only after a yes.
            if (leave(STATUS_CODE_TRAINING))
                hr = InrAskQuery(u"トレーニングを始めます。よろしいですか？", 23, SKILL_PHASE_TRAINING_QUERY);
            break;
        case DECK_MENU_INFO + 2:
            m_Phase = SKILL_PHASE_INFO_OPEN;
            break;
        default:
            m_Phase = SKILL_PHASE_GRID_ENTER;
            break;
    }
    m_Dim = 0;
    m_InputSource = GetFrameInput().IsReleased(INPUT_RIGHT_CLICK) ? 1 : 0;
    return hr;
}

// Routes the decided item by id range. The order counts: negative ids are refused first, then
// everything below the first cell is taken as a detail button. The functions called here choose
// the next phase themselves.
HRESULT CTWork_SkillSelect::PhaseDispatch(DWORD) {
    const INT id = m_DecidedId;
    if (id < 0) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen : no decided item");
    if (id < static_cast<INT>(SKILL_ID_CELL)) return ToggleDetail(id);
    if (IsCellId(id)) return SelectCell(id);
    if ((id >= SKILL_ID_LIST_ROW && id < SKILL_ID_LIST_ROW + 6) || id == SKILL_ID_REMOVE) return OnListRowDecided(id);
    switch (id) {
        case SKILL_ID_SORT:
            return CycleSort();
        case SKILL_ID_MEMBER_TAB:
        case SKILL_ID_MEMBER_TAB + 1:
        case SKILL_ID_MEMBER_TAB + 2:
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_Phase = SKILL_PHASE_MEMBER_TAB;
            return S_OK;
        case SKILL_ID_ROW_SELECT:
        case SKILL_ID_ROW_SELECT + 1:
        case SKILL_ID_ROW_SELECT + 2:
            return SetActiveRow(id);
        case SKILL_ID_DECK_TAB:
            InrEnableGrid(false);
            m_MenuTimer = 0;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_Phase = SKILL_PHASE_MENU_OPENING;
            return S_OK;
        case SKILL_ID_RECOMMEND:
            return AskRecommend();
        default:
            return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen : decided item %d", id);
    }
}

HRESULT CTWork_SkillSelect::PhaseListOpening(DWORD t) {
    // Shares its timer with PhaseReturn, so the timer must stand at 0 on entry for the opening to
    // last its full 160 ms.
    m_ReturnTimer += t;
    if (m_ReturnTimer < kListOpenMs) return S_OK;
    m_DecidedId = SKILL_ID_LIST_ROW;
    m_Phase = SKILL_PHASE_LIST_ENTER;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseFadeOutStart(DWORD) {
    m_FadeTimer = 0;
    m_FadeAlpha = 0.0f;
    m_Phase = SKILL_PHASE_FADE_OUT;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseFadeOut(DWORD t) {
    m_FadeTimer += t;
    // With 200 ms, a timer of 50 gives a ratio of 0.25, alpha 0.75 and an integer alpha of 191. A
    // time of 0 ends the fade in the first call.
    const float ratio = m_OpenTime ? std::min(1.0f, static_cast<float>(m_FadeTimer) / m_OpenTime) : 1.0f;
    m_FadeAlpha = 1.0f - ratio;
    m_FadeAlphaInt = static_cast<WORD>(m_FadeAlpha * 255);
    if (ratio < 1.0f) return S_OK;
    m_FadeAlpha = 1.0f;
    m_FadeAlphaInt = 255;
    InrSendCode(m_CloseCode);
    m_Phase = SKILL_PHASE_IDLE;
    return S_OK;
}

// The waiting phases poll this and read an answer only once it is false. No dialog at all counts
// as closed.
bool CTWork_SkillSelect::InrDialogOpen() const {
    return m_pDialog && (m_pDialog->GetStateFlags() & TASK_ALIVE);
}

HRESULT CTWork_SkillSelect::PhaseMessage(DWORD) {
    if (InrDialogOpen()) return S_OK;
    m_Phase = SKILL_PHASE_GRID_ENTER;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseClearQuery(DWORD) {
    if (InrDialogOpen()) return S_OK;
    if (m_DialogAnswer == 1) {
        const HRESULT hr = ClearAllCells();
        if (FAILED(hr)) return hr;
        // Drops the item remembered from the menu. If clearing fails, the phase stays unchanged
        // and the error goes to the caller.
        m_DecidedId = 0;
    }
    m_Phase = SKILL_PHASE_GRID_ENTER;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseSwapQuery(DWORD) {
    if (InrDialogOpen()) return S_OK;
    // m_DecidedId must still hold the list row chosen before the question. ChooseListRow has to
    // set the next phase, as nothing after it does.
    if (m_DialogAnswer == 1) return ChooseListRow(m_DecidedId);
    ReEnable();
    // Returns to SKILL_PHASE_LIST rather than the enter phase, which would put the list back to
    // offset 0.
    m_Phase = SKILL_PHASE_LIST;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseTrainingQuery(DWORD) {
    if (InrDialogOpen()) return S_OK;
    if (m_DialogAnswer == 1) {
        m_CloseCode = STATUS_CODE_TRAINING;
        m_Phase = SKILL_PHASE_FADE_OUT_START;
        return S_OK;
    }
    ReEnable();
    m_Phase = SKILL_PHASE_GRID_ENTER;
    return S_OK;
}

// Loads the info view before changing anything else, so a failed load leaves the grid enabled.
// PhaseInfo undoes this: it releases the view, clears the dim and enables the help button again,
// while the grid is enabled by PhaseGridEnter.
HRESULT CTWork_SkillSelect::PhaseInfoOpen(DWORD) {
    const HRESULT hr = m_InfoView.Load(0);
    if (FAILED(hr)) return hr;
    m_InfoView.SetShown(true);
    m_Dim = kDimmed;
    InrEnableGrid(false);
    m_HelpButton.SetEnabled(false);
    m_Phase = SKILL_PHASE_INFO;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseInfo(DWORD) {
    const STaskFrameInput& input = GetFrameInput();
    // A mouse button closes the view on release, the keys on press. Only a click changes the input
    // source; otherwise it keeps its value.
    const bool clicked = input.IsReleased(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK);
    if (!input.IsPressed(INPUT_DECIDE | INPUT_CANCEL) && !clicked && !input.IsPressedOrRepeat(INPUT_HIDE_WINDOWS))
        return S_OK;
    m_InfoView.SetShown(false);
    m_InfoView.Release();
    m_Dim = 0;
    if (clicked) m_InputSource = 1;
    m_HelpButton.SetEnabled(true);
    PlaySystemSe(SYSTEM_SE_CLOSE);
    m_Phase = SKILL_PHASE_GRID_ENTER;
    return S_OK;
}

HRESULT CTWork_SkillSelect::PhaseRecommendQuery(DWORD) {
    if (InrDialogOpen()) return S_OK;
    if (m_DialogAnswer == 1) {
        CCharData* member = CurrentMember();
        if (member) {
            const HRESULT hr = member->BuildDefaultGrid();
            if (FAILED(hr)) return hr;
        }
        // The buttons hold skills of their own, so after the member's set is rebuilt each cell
        // must be read again through its slot and its record refreshed. Without a member the cells
        // are emptied.
        for (DWORD i = 0; i < SKILL_CELLS; ++i) {
            m_Buttons[SKILL_ID_CELL + i].skill = member ? member->GetSetSkill(SkillCellSlot(i)) : nullptr;
            InrRefreshRecord(&m_Buttons[SKILL_ID_CELL + i]);
        }
        ReEnable();
    } else {
        ReEnable();
        if (GetFrameInput().IsReleased(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK)) m_InputSource = 1;
    }
    m_Phase = SKILL_PHASE_GRID_ENTER;
    return S_OK;
}

// Flips the card between its two faces. Detail buttons and cells affect the grid card alone; info
// buttons and list rows flip the list card and copy its face to the grid card, so faces 1 and 0
// become 1 and 1. A negative id turns into a large unsigned number and ends in the error branch.
HRESULT CTWork_SkillSelect::ToggleDetail(DWORD id) {
    if (id < SKILL_CELLS || (id >= SKILL_ID_CELL && id < SKILL_ID_CELL + SKILL_CELLS)) {
        m_CardFace[0] ^= 1;
        m_Phase = SKILL_PHASE_GRID_ENTER;
    } else if ((id >= SKILL_ID_ROW_INFO && id < SKILL_ID_ROW_INFO + 6) ||
               (id >= SKILL_ID_LIST_ROW && id < SKILL_ID_LIST_ROW + 6)) {
        m_CardFace[1] ^= 1;
        m_CardFace[0] = m_CardFace[1];
        ReEnable();
        InrEnableList(true);
        // Goes straight to the list phase to keep the scroll position, which is why the enabling
        // is done here.
        m_Phase = SKILL_PHASE_LIST;
    } else {
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen : no card for item %u", id);
    }
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_InputSource = GetFrameInput().IsPressed(INPUT_LEFT_CLICK) ? 1 : 0;
    return S_OK;
}

// Decides whether the current member may be left, either for another member or, with leaving true,
// for another screen. If a cell is empty it opens a message and clears allowed; the caller must
// then set SKILL_PHASE_MESSAGE so that the message is waited for.
HRESULT CTWork_SkillSelect::CheckLeave(DWORD target, bool leaving, bool* allowed) {
    *allowed = true;
    if (target == InrCurrent() && !leaving) return S_OK;
    const CCharData* member = CurrentMember();
    const SCharDefineData* define = member ? member->GetDefine() : nullptr;
    // A guest can't edit her set, so an empty cell can't hold her on the screen.
    if (!IsSkillMainMember(member) || !HasEmptyCell(InrCurrent()) || (define && define->id > kDefineIdMayLeave))
        return S_OK;
    const HRESULT hr = CreateMessageDialogEs(&m_pDialog, m_pTask, 0, m_DrawPriority + 2, &m_MessageAnswer,
                                             u"アプリセットに空欄があります。アプリをセットして下さい。",
                                             kEmptySetConfirm, 2, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill screen : empty-set message : hr=0x%08x", hr);
    // S_FALSE does not hold the player back: allowed stays true and no target is recorded.
    if (hr == S_FALSE) return S_OK;
    *allowed = false;
    m_RefusedTarget = target;
    return S_OK;
}

HRESULT CTWork_SkillSelect::InrAskQuery(const WCHAR* text, DWORD confirmId, ESkillSelectPhase waitPhase) {
    // Clears an earlier answer, since a leftover 1 would be read as a yes by the waiting phase.
    m_DialogAnswer = 0;
    const HRESULT hr = CreateQueryDialogEs(&m_pDialog, m_pTask, 0, m_DrawPriority + 2, &m_DialogAnswer, &m_InputSource,
                                           text, u"はい", u"いいえ", nullptr, nullptr, kQueryStyle, nullptr, confirmId, 0,
                                           nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : skill screen : query %u : hr=0x%08x", confirmId, hr);
    // S_FALSE counts as a yes, and the waiting phase then handles it like an answer from the
    // dialog.
    if (hr == S_FALSE) m_DialogAnswer = 1;
    // Set only on success, so after a failure the phase is the one the caller had.
    m_Phase = waitPhase;
    return S_OK;
}

}  // namespace StatusWindow
