/*
 * Runs the choice of skills for one member's grid: it loads the member, lets a cell be picked,
 * offers a sorted list and puts the chosen skill into the cell. The cell records in m_Buttons are
 * the shared state: FindCell searches them, and sorting, the swap question and the row and column
 * of each record depend on it, so they must be filled before any of these run. InrSetCellSkill
 * keeps those records and the member's own grid in step. Control passes from step to step through
 * m_Phase, which each handler sets before it returns.
 */
#include <algorithm>

#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/StatusWindow/SkillSelect.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharData.h"
#include "Game/datachar/NameMap.h"
#include "Lib/dx/InputActions.h"

using namespace GsUIF;

namespace StatusWindow {

namespace {

constexpr DWORD kListRowFirst = SKILL_ID_LIST_ROW;
// Both bounds are inclusive, so range tests against this one use <= or >.
constexpr DWORD kListRowLast = SKILL_ID_LIST_ROW + SKILL_LIST_ROWS - 1;

bool IsMoveSkill(const SCharSkill* skill) {
    return (skill->base.targetFlags & SKILL_ROW_MOVE) != 0;
}

// The parameter is unsigned, so a negative m_SelectedCell converts to a huge number and fails the
// upper bound. Callers can pass the field without testing its sign first.
bool IsCell(DWORD id) {
    return id >= SKILL_ID_CELL && id < SKILL_ID_CELL + SKILL_CELLS;
}

bool IsListRow(DWORD id) {
    return id >= kListRowFirst && id <= kListRowLast;
}

// KeyOrder sorts these keys upwards, so a smaller key means an earlier place unless the order is
// reversed afterwards.
LONG SortKey(const SCharSkill* skill, DWORD mode) {
    const SSkillData& d = skill->current;
    switch (mode) {
        case SKILL_SORT_POWER:
            return d.attack;
        case SKILL_SORT_COST:
            // The cost is read as a signed 16-bit number, so 0xFFFF sorts as -1, ahead of 0.
            return static_cast<SHORT>(d.gaugeCost);
        case SKILL_SORT_ATTRIBUTE:
            return static_cast<LONG>(d.attribute);
        case SKILL_SORT_ATTRIBUTE_BIT0:
            // A set bit gives 0 and a clear one 1, which brings the skills with the bit to the
            // front of an ascending order. An attribute of 6 gives 1 here, but 0 for each of the
            // next two modes.
            return (d.attribute & 1) ? 0 : 1;
        case SKILL_SORT_ATTRIBUTE_BIT1:
            return (d.attribute & 2) ? 0 : 1;
        case SKILL_SORT_ATTRIBUTE_BIT2:
            return (d.attribute & 4) ? 0 : 1;
        default:
            return static_cast<LONG>(d.signedValue);
    }
}

// The skills in ascending key order, equal keys as they came; descending reverses it.
HRESULT KeyOrder(const std::vector<SCharSkill*>& skills, DWORD mode, bool descending, std::vector<SCharSkill*>* out) {
    CIntMap map;
    for (SCharSkill* skill : skills) {
        const HRESULT hr = map.Add(SortKey(skill, mode), skill);
        if (FAILED(hr)) return hr;
    }
    out->clear();
    // GetAt(0) starts the walk and GetNext carries it on; a null record ends it.
    for (void* record = map.GetAt(0); record; record = map.GetNext()) out->push_back(static_cast<SCharSkill*>(record));
    // The reversal also turns round the skills with equal keys, so these come out last in, first
    // out.
    if (descending) std::reverse(out->begin(), out->end());
    return S_OK;
}

}  // namespace

// Returns a pointer into the live vector, so it holds only until that list is next rebuilt or
// sorted. For an empty list the pointer must not be read; the length tells.
SCharSkill* const* CTWork_SkillSelect::CurrentList(DWORD* length) const {
    const std::vector<SCharSkill*>& list =
        m_ListKind == SKILL_LIST_NORMAL ? m_NormalList : m_ListKind == SKILL_LIST_MOVE ? m_MoveList : m_AllSkills;
    if (length) *length = static_cast<DWORD>(list.size());
    return list.data();
}

// Either output may be null. A skill that stands in no cell still gives S_OK, with row -1 and
// SKILL_COLUMN_NONE, so callers have to test the row and not just the result.
HRESULT CTWork_SkillSelect::FindCell(const SCharSkill* skill, INT* row, SkillColumnKind* column) const {
    if (row) *row = -1;
    if (column) *column = SKILL_COLUMN_NONE;
    if (!skill) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen : a cell of no skill looked for");
    for (DWORD i = 0; i < SKILL_CELLS; ++i) {
        if (m_Buttons[SKILL_ID_CELL + i].skill != skill) continue;
        // Four cells make a row on screen: index 6 lies in row 1.
        if (row) *row = static_cast<INT>(i / 4);
        if (column) *column = SkillCellColumnKind(i);
        break;
    }
    return S_OK;
}

bool CTWork_SkillSelect::IsPlaced(const SCharSkill* skill) const {
    INT row = -1;
    return skill && SUCCEEDED(FindCell(skill, &row, nullptr)) && row != -1;
}

// Asks the member's own grid, not the cell records, so it also answers for members who are not on
// show. An index out of range or a missing member counts as having no empty cell.
bool CTWork_SkillSelect::HasEmptyCell(DWORD member) const {
    const CCharData* chara = m_pMembers && member < m_MemberCount ? m_pMembers[member] : nullptr;
    if (!chara) return false;
    for (DWORD r = 0; r < GRID_ROWS; ++r)
        for (DWORD c = 0; c < GRID_COLUMNS; ++c)
            if (!chara->GetGridSkill(r, c)) return true;
    return false;
}

// Fills the full list in the order of the owned skills and splits the same pointers between the
// normal and move lists. Without a current member all three stay empty and the call still
// succeeds.
HRESULT CTWork_SkillSelect::BuildSkillLists() {
    m_AllSkills.clear();
    m_NormalList.clear();
    m_MoveList.clear();
    CCharData* member = CurrentMember();
    if (!member) return S_OK;
    try {
        CNameMap& owned = member->GetOwnedSkills();
        for (void* record = owned.GetAt(0); record; record = owned.GetNext()) {
            auto* skill = static_cast<SCharSkill*>(record);
            m_AllSkills.push_back(skill);
            (IsMoveSkill(skill) ? m_MoveList : m_NormalList).push_back(skill);
        }
    } catch (const std::bad_alloc&) {
        // The exception can strike between two push_backs, so all three lists are emptied to keep
        // them from disagreeing.
        m_AllSkills.clear();
        m_NormalList.clear();
        m_MoveList.clear();
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : skill screen lists");
    }
    return S_OK;
}

// Sorts through FindCell, so the cell records must already show the current member. The caller's
// list is replaced only at the very end; an earlier error return leaves it as it was.
HRESULT CTWork_SkillSelect::InrSortList(std::vector<SCharSkill*>* list, bool normal, DWORD mode) {
    // Placed skills go last, row by row; in the default order the normal list takes a row's left
    // cell before its right one.
    std::vector<SCharSkill*> unplaced, placed[GRID_ROWS];
    for (SCharSkill* skill : *list) {
        INT row = -1;
        SkillColumnKind column = SKILL_COLUMN_NONE;
        FindCell(skill, &row, &column);
        if (row < 0)
            unplaced.push_back(skill);
        else
            placed[row].push_back(skill);
    }
    std::vector<SCharSkill*> sorted;
    if (mode == SKILL_SORT_DEFAULT) {
        // The first pass takes the skills flagged new and the second the others, so new skills
        // lead and each group keeps its order.
        for (int pass = 0; pass < 2; ++pass)
            for (SCharSkill* skill : unplaced)
                if (((skill->flags & SKILL_FLAG_NEW) != 0) == (pass == 0)) sorted.push_back(skill);
        for (auto& row : placed) {
            if (normal)
                std::stable_sort(row.begin(), row.end(), [this](const SCharSkill* a, const SCharSkill* b) {
                    // Compares by the kind of column the skill stands in; the stable sort leaves
                    // skills of equal kind in list order.
                    SkillColumnKind ka = SKILL_COLUMN_NONE, kb = SKILL_COLUMN_NONE;
                    FindCell(a, nullptr, &ka);
                    FindCell(b, nullptr, &kb);
                    return ka < kb;
                });
            sorted.insert(sorted.end(), row.begin(), row.end());
        }
    } else {
        // Only power and value run from high to low. Reversing happens inside each group, so
        // placed skills stay behind the unplaced ones in these modes too.
        const bool descending = mode == SKILL_SORT_POWER || mode == SKILL_SORT_VALUE;
        std::vector<SCharSkill*> part;
        HRESULT hr = KeyOrder(unplaced, mode, descending, &part);
        if (FAILED(hr)) return hr;
        sorted = part;
        for (auto& row : placed) {
            // KeyOrder empties `part` before filling it, which lets one vector serve every row.
            hr = KeyOrder(row, mode, descending, &part);
            if (FAILED(hr)) return hr;
            sorted.insert(sorted.end(), part.begin(), part.end());
        }
    }
    *list = std::move(sorted);
    return S_OK;
}

HRESULT CTWork_SkillSelect::SortDefault() {
    HRESULT hr = InrSortList(&m_NormalList, true, SKILL_SORT_DEFAULT);
    if (SUCCEEDED(hr)) hr = InrSortList(&m_MoveList, false, SKILL_SORT_DEFAULT);
    return hr;
}

// Accepts only the keyed modes; the default order has its own path in SortDefault, and callers
// choose between the two by m_SortMode.
HRESULT CTWork_SkillSelect::SortByKey(DWORD mode) {
    if (mode < SKILL_SORT_POWER || mode > SKILL_SORT_VALUE)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen sort mode %u", mode);
    HRESULT hr = InrSortList(&m_NormalList, true, mode);
    if (SUCCEEDED(hr)) hr = InrSortList(&m_MoveList, false, mode);
    return hr;
}

HRESULT CTWork_SkillSelect::CycleSort() {
    // The remainder wraps the last mode back to 0.
    m_SortMode = static_cast<SkillSortMode>((m_SortMode + 1) % SKILL_SORT_MODES);
    const HRESULT hr = m_SortMode == SKILL_SORT_DEFAULT ? SortDefault() : SortByKey(m_SortMode);
    if (FAILED(hr)) return hr;
    // The kind has to be settled before ShowList, which reads whichever list m_ListKind names.
    SelectListKind();
    ShowList(0);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_Phase = SKILL_PHASE_LIST_ENTER;
    return S_OK;
}

void CTWork_SkillSelect::SelectListKind() {
    // The two middle columns take normal skills and the outer ones move skills: cell index 6 is
    // column 2 and gives the normal list, index 7 is column 3 and gives the move list. With no
    // cell selected the column counts as 0, hence the move list.
    const DWORD column = m_SelectedCell >= 0 ? (m_SelectedCell - SKILL_ID_CELL) % 4 : 0;
    m_ListKind = column == 1 || column == 2 ? SKILL_LIST_NORMAL : SKILL_LIST_MOVE;
    InrSyncScrollBar();
}

void CTWork_SkillSelect::ShowList(INT top) {
    DWORD length = 0;
    SCharSkill* const* list = CurrentList(&length);
    // The signed casts matter: a list shorter than the window gives a negative upper limit, and
    // the outer max then lifts it to 0. In unsigned arithmetic the limit would wrap to a huge
    // number.
    top = std::max(0, std::min(top, static_cast<INT>(length) - static_cast<INT>(SKILL_LIST_ROWS)));
    m_ListTop = top;
    for (DWORD k = 0; k < SKILL_LIST_ROWS; ++k) {
        SSkillSelectButton& row = m_Buttons[SKILL_ID_LIST_ROW + k];
        const DWORD n = static_cast<DWORD>(top) + k;
        // Rows past the end get no skill, and the refresh then blanks their texts.
        row.skill = n < length ? list[n] : nullptr;
        InrRefreshRecord(&row);
    }
}

void CTWork_SkillSelect::ScrollList(INT n) {
    // A negative n scrolls up. ShowList clamps the sum and stores it in m_ListTop, so no range
    // check is needed here.
    ShowList(m_ListTop + n);
    InrSyncScrollBar();
}

void CTWork_SkillSelect::ClearNewMark(SSkillSelectButton* record) {
    if (!record || record->id < SKILL_ID_CELL || record->id > kListRowLast || !record->skill) return;
    // The mark sits on the skill, which cells and list rows share by pointer, so clearing it
    // through one record clears it for all of them.
    record->skill->SetNew(false);
}

// Brings a record's place and texts into line with its `skill`, which the caller must have
// assigned before. For a list row, row and column tell where the skill is placed in the grid, not
// where the list row stands.
void CTWork_SkillSelect::InrRefreshRecord(SSkillSelectButton* record) {
    SCharSkill* skill = record->skill;
    if (skill) {
        FindCell(skill, &record->row, &record->column);
    } else {
        record->row = -1;
        record->column = SKILL_COLUMN_NONE;
    }
    if (record->name) record->name->SetText(skill ? skill->current.name : u"", 16, 0, 0, STATUS_TEXT_ALIGNMENT);
    const WCHAR* kind = skill ? SkillKindLabel(skill->current.category) : u"";
    // A category without a label is logged and shown as an empty text, so it does not stop the
    // screen.
    if (skill && !kind) Log(SRC_LOC, LOG_ERROR, u"error : skill \"%s\" of kind %u", skill->current.name,
                            skill->current.category);
    if (record->kind) record->kind->SetText(kind ? kind : u"", 14, 0, 0, STATUS_TEXT_ALIGNMENT);
}

// Writes the cell record and the member's grid together. Screen order and grid order differ by
// SkillCellSlot, so the index must go through it. The record's texts are left alone; callers
// follow up with InrRefreshRecord.
void CTWork_SkillSelect::InrSetCellSkill(DWORD displayIndex, SCharSkill* skill) {
    m_Buttons[SKILL_ID_CELL + displayIndex].skill = skill;
    if (CCharData* member = CurrentMember()) {
        const DWORD slot = SkillCellSlot(displayIndex);
        member->SetGridSkill(slot / GRID_COLUMNS, slot % GRID_COLUMNS, skill);
    }
}

void CTWork_SkillSelect::InrEnableGrid(bool enable) {
    const bool main = IsSkillMainMember(CurrentMember());
    for (DWORD i = 0; i < SKILL_CELLS; ++i) {
        // The third cell of each row is open to main members only and stays disabled for the
        // others even when the grid is enabled.
        const bool on = enable && (main || i % 4 != 2);
        if (CItem* cell = m_Buttons[SKILL_ID_CELL + i].item) cell->Enable(on);
        if (CItem* info = m_Buttons[SKILL_ID_CELL_INFO + i].item) info->Enable(on);
    }
    for (DWORD m = 0; m < STATUS_MEMBERS; ++m)
        if (CItem* tab = m_Buttons[SKILL_ID_MEMBER_TAB + m].item) tab->Enable(enable);
    const bool selectors = enable && m_Mode <= STATUS_MODE_MENU_ENEMY;
    for (DWORD r = 0; r < GRID_ROWS; ++r)
        if (CItem* selector = m_Buttons[SKILL_ID_ROW_SELECT + r].item) selector->Enable(selectors);
    if (CItem* tab = m_Buttons[SKILL_ID_DECK_TAB].item) tab->Enable(enable);
    if (CItem* recommend = m_Buttons[SKILL_ID_RECOMMEND].item) recommend->Enable(enable);
    // Remembered so that LoadMember can apply the same state again under the next member's rules.
    m_GridEnabled = enable ? 1 : 0;
}

void CTWork_SkillSelect::InrEnableList(bool enable) {
    for (DWORD k = 0; k < SKILL_LIST_ROWS; ++k) {
        if (CItem* row = m_Buttons[SKILL_ID_LIST_ROW + k].item) row->Enable(enable);
        if (CItem* info = m_Buttons[SKILL_ID_ROW_INFO + k].item) info->Enable(enable);
    }
    for (WORD id : {SKILL_ID_SORT, SKILL_ID_REMOVE, SKILL_ID_SCROLL_BAR})
        if (CItem* item = m_Buttons[id].item) item->Enable(enable);
    m_ListEnabled = enable ? 1 : 0;
}

void CTWork_SkillSelect::InrSetMemberLinks() {
    const bool main = IsSkillMainMember(CurrentMember());
    for (DWORD r = 0; r < GRID_ROWS; ++r) {
        const DWORD a = SKILL_ID_CELL + 4 * r;
        // Where the cursor goes when it leaves the grid to the right: to the first row selector in
        // menu mode, otherwise nowhere.
        const DWORD outward = m_Mode == STATUS_MODE_MENU ? SKILL_ID_ROW_SELECT : UIF_LINK_STAY;
        for (DWORD d : {0u, 1u, 3u}) {
            CItem* cell = m_Buttons[a + d].item;
            if (!cell) continue;
            if (main)
                cell->SetLinkRight(a + 2);
            else
                cell->SetLinkRight(d == 1 ? a : outward);
        }
    }
    if (CItem* selector = m_Buttons[SKILL_ID_ROW_SELECT].item)
        selector->SetLinkLeft(main ? SKILL_ID_CELL + 2 : SKILL_ID_CELL);
}

HRESULT CTWork_SkillSelect::LoadMember() {
    CCharData* member = CurrentMember();
    if (m_pResource) {
        const HRESULT portrait = m_pResource->DrawPortrait(InrCurrent());
        // A portrait that is still pending is no error, and a real failure is only logged; the
        // member loads either way.
        if (FAILED(portrait) && portrait != E_PENDING)
            Log(SRC_LOC, LOG_ERROR, u"error : skill screen portrait %u : hr=0x%08x", InrCurrent(), portrait);
    }
    const HRESULT hr = BuildSkillLists();
    if (FAILED(hr)) return hr;
    // Which cells are open depends on the member, so the enabled state is applied anew after each
    // change.
    InrEnableGrid(m_GridEnabled != 0);
    InrSetMemberLinks();
    for (DWORD i = 0; i < SKILL_CELLS; ++i) m_Buttons[SKILL_ID_CELL + i].skill = member ? member->GetSetSkill(SkillCellSlot(i)) : nullptr;
    // A second loop is needed because each refresh searches all the cells; in a single loop it
    // could match skills left over from the former member.
    for (DWORD i = 0; i < SKILL_CELLS; ++i) InrRefreshRecord(&m_Buttons[SKILL_ID_CELL + i]);
    return S_OK;
}

HRESULT CTWork_SkillSelect::SelectCell(DWORD id) {
    if (!IsCell(id)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen : cell id %u", id);
    // Battle mode and members other than main ones may look but not change. The refusal returns
    // S_OK, since it is an ordinary outcome, and goes back to entering the grid.
    if (m_Mode == STATUS_MODE_BATTLE || !IsSkillMainMember(CurrentMember())) {
        PlaySystemSe(SYSTEM_SE_REFUSED);
        m_SuppressCursorSound = 1;
        m_InputSource = 0;
        m_Phase = SKILL_PHASE_GRID_ENTER;
        return S_OK;
    }
    m_SelectedCell = static_cast<INT>(id);
    m_Dim = 0;
    m_RowHighlightTimer = 0;
    m_CardFace[1] = 0;
    // Placements may have changed since the last visit, so the lists are sorted again before any
    // row is shown.
    const HRESULT hr = m_SortMode == SKILL_SORT_DEFAULT ? SortDefault() : SortByKey(m_SortMode);
    if (FAILED(hr)) return hr;
    SelectListKind();
    InrEnableGrid(false);
    ShowList(0);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    // PlaceChosenSkill adds up its time from this zero.
    m_ReturnTimer = 0;
    m_Phase = SKILL_PHASE_LIST_OPENING;
    return S_OK;
}

HRESULT CTWork_SkillSelect::OnListRowDecided(DWORD id) {
    if (id == SKILL_ID_REMOVE) {
        PlaySystemSe(SYSTEM_SE_DECIDE);
        return ChooseListRow(id);
    }
    if (!IsListRow(id)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen : list id %u", id);
    SCharSkill* skill = m_Buttons[id].skill;
    if (!skill) {
        // A row past the end of the list holds nothing to place.
        PlaySystemSe(SYSTEM_SE_REFUSED);
        ReEnable();
        m_Phase = SKILL_PHASE_LIST;
        return S_OK;
    }
    PlaySystemSe(SYSTEM_SE_DECIDE);
    // A skill that already stands in a cell would have to change places, so the player is asked
    // first; a free one is chosen at once.
    if (IsPlaced(skill))
        return InrAskQuery(u"既にセットされているアプリです。\n現在のセット先とアプリを入れ替えますが、よろしいですか？", 19,
                           SKILL_PHASE_SWAP_QUERY);
    return ChooseListRow(id);
}

HRESULT CTWork_SkillSelect::ChooseListRow(DWORD id) {
    if (id < kListRowFirst || id > SKILL_ID_REMOVE || id == SKILL_ID_SORT)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen : list id %u", id);
    InrEnableList(false);
    // Kept as an offset from the first row; PlaceChosenSkill adds the base again.
    m_ChosenRow = static_cast<INT>(id - kListRowFirst);
    if (id == SKILL_ID_REMOVE) {
        if (IsCell(m_SelectedCell)) {
            const DWORD index = m_SelectedCell - SKILL_ID_CELL;
            InrSetCellSkill(index, nullptr);
            InrRefreshRecord(&m_Buttons[m_SelectedCell]);
        }
        // Removal is finished here, so it takes the cancel phase and skips the placing one.
        m_Phase = SKILL_PHASE_LIST_CANCELLED;
        return S_OK;
    }
    m_Phase = SKILL_PHASE_CHOSEN;
    return S_OK;
}

// Called with each frame's time and works by the sum: nothing before 240, the placement at the
// first call from 240 on, the finish from 400 on. Frames of 100 place the skill at 300 and finish
// at 400; one frame of 400 does both in a single call.
HRESULT CTWork_SkillSelect::PlaceChosenSkill(DWORD frameTime) {
    m_ReturnTimer += frameTime;
    const bool rowDecided = IsListRow(m_DecidedId);
    if (m_ReturnTimer < 240) return S_OK;
    if (rowDecided && !m_PlacementDone && m_ChosenRow >= 0 && m_ChosenRow < static_cast<INT>(SKILL_LIST_ROWS) &&
        IsCell(m_SelectedCell)) {
        SCharSkill* chosen = m_Buttons[kListRowFirst + m_ChosenRow].skill;
        const DWORD selected = m_SelectedCell - SKILL_ID_CELL;
        // Read before any cell is written, since it goes to the cell the chosen skill leaves.
        SCharSkill* former = m_Buttons[m_SelectedCell].skill;
        if (chosen) {
            for (DWORD c = 0; c < SKILL_CELLS; ++c) {
                if (c == selected || m_Buttons[SKILL_ID_CELL + c].skill != chosen) continue;
                // With A in the selected cell and B chosen from cell 5, cell 5 receives A and the
                // selected cell then B. If the selected cell was empty, cell 5 becomes empty.
                InrSetCellSkill(c, former);
                InrRefreshRecord(&m_Buttons[SKILL_ID_CELL + c]);
            }
            InrSetCellSkill(selected, chosen);
            InrRefreshRecord(&m_Buttons[m_SelectedCell]);
        }
    }
    // Keeps later frames from repeating the swap while the time runs on to 400.
    m_PlacementDone = 1;
    m_GridCardMayShow = 0;
    // The comparison stops the unsigned value at 0, where a plain subtraction would wrap.
    m_Dim = m_Dim > frameTime ? m_Dim - frameTime : 0;
    if (m_ReturnTimer < 400) return S_OK;
    if (rowDecided) {
        m_Buttons[m_DecidedId].moving = 0;
        m_Buttons[m_DecidedId].moved = 1;
        PlaySystemSe(SYSTEM_SE_PLACED);
    }
    m_PlacementDone = 0;
    return S_OK;
}

HRESULT CTWork_SkillSelect::ClearAllCells() {
    for (DWORD i = 0; i < SKILL_CELLS; ++i) m_Buttons[SKILL_ID_CELL + i].skill = nullptr;
    if (CCharData* member = CurrentMember())
        for (DWORD slot = 0; slot < GRID_CELLS; ++slot) member->SetEquippedSkill(static_cast<LONG>(slot), nullptr);
    // Refreshed only once every record is empty, so that no search finds a skill about to go.
    for (DWORD i = 0; i < SKILL_CELLS; ++i) InrRefreshRecord(&m_Buttons[SKILL_ID_CELL + i]);
    return S_OK;
}

HRESULT CTWork_SkillSelect::SetActiveRow(DWORD id) {
    if (id < SKILL_ID_ROW_SELECT || id >= SKILL_ID_ROW_SELECT + GRID_ROWS)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : skill screen : row selector %u", id);
    // The selector's distance from the first one is the row number handed to the member.
    if (CCharData* member = CurrentMember()) member->SetArea(static_cast<LONG>(id - SKILL_ID_ROW_SELECT));
    for (DWORD r = 0; r < GRID_ROWS; ++r)
        if (CItem* right = m_Buttons[SKILL_ID_CELL + 4 * r + 2].item) right->SetLinkRight(id);
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_Phase = SKILL_PHASE_GRID_ENTER;
    return S_OK;
}

HRESULT CTWork_SkillSelect::AskRecommend() {
    if (m_Mode == STATUS_MODE_BATTLE || !IsSkillMainMember(CurrentMember())) {
        PlaySystemSe(SYSTEM_SE_REFUSED);
        m_Phase = SKILL_PHASE_GRID_ENTER;
        return S_OK;
    }
    PlaySystemSe(SYSTEM_SE_DECIDE);
    return InrAskQuery(u"おすすめアプリをセットします。よろしいですか？", 24, SKILL_PHASE_RECOMMEND_QUERY);
}

}  // namespace StatusWindow
