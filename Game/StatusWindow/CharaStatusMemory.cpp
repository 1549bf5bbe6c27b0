// The memory list of the character status screen and the equipment rules: which owned memories
// the selected member is offered and in what order, how the rows are marked with their carrier,
// and how a memory moves from one carrier to another.
#include <algorithm>

#include "Common/SoundControl/SoundBank.h"
#include "Common/WindowControl/QueryDialog.h"
#include "Game/StatusWindow/CharaStatus.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/datachar/CharDataManager.h"

namespace StatusWindow {

namespace {

// CreateQueryDialogEs receives this value unchanged as the style of the dialog in AskReplaceEquip.
constexpr DWORD kQueryStyle = 0x10000011;
constexpr DWORD kQueryConfirmId = 20;
// Tells the player that another character has the memory equipped, and asks whether to take it off
// there and equip it here.
constexpr const WCHAR* kQueryText =
    u"他のキャラクターが装備しているメモリです。\n現在の装備者を解除し新たに装備しますが、よろしいですか？";

// A null character, a character without a definition and an id outside the groups all come back
// negative, so callers need only test the sign.
INT InrGroupOf(const CCharData* character) {
    const SCharDefineData* define = character ? character->GetDefine() : nullptr;
    return define ? CharaGroupOfId(define->id) : -1;
}

// The usable-by bit of a group: group 0 is bit 1, group 1 bit 2, group 2 bit 0.
DWORD InrGroupMask(INT group) {
    switch (group) {
        case 0:
            return 2;
        case 1:
            return 4;
        case 2:
            return 1;
        default:
            // No bit is set for a missing group, so the mask test in BuildMemoryList then turns
            // down every memory that nobody in the party carries.
            return 0;
    }
}

// Memories are matched by the text of their names, not by address: two separate objects with equal
// names count as the same memory. A null on either side never matches, so an empty equipment slot
// can be passed in directly.
bool InrSameName(const CItemData* a, const CItemData* b) {
    return a && b && std::u16string_view(a->GetRecord().name) == std::u16string_view(b->GetRecord().name);
}

// The playable characters the rules know: every character of the game whose definition has a
// party group.
template <class F>
void InrForEachKnown(F&& each) {
    // Without a manager the callback is simply not run. Null entries of the map need no check of
    // their own, since InrGroupOf gives them -1.
    CCharDataManager* manager = GetCharDataManager();
    if (!manager) return;
    CNameMap& characters = manager->GetCharacters();
    for (DWORD i = 0; i < characters.GetCount(); ++i) {
        auto* character = static_cast<CCharData*>(characters.GetAt(i));
        const INT group = InrGroupOf(character);
        if (group >= 0) each(character, group);
    }
}

}  // namespace

// A negative member asks about the whole party, any other value about that index alone; an index
// past m_MemberCount finds nothing. Only m_Start.members is searched, whereas MarkEquippedRows and
// EquipMemory go through all known characters, so a carrier outside the party is noticed there but
// not here.
bool CTWork_CharaStatus::IsEquippedBy(const CItemData* memory, INT member) const {
    if (!memory) {
        Log(SRC_LOC, LOG_ERROR, u"error : character status : no memory to look for");
        return false;
    }
    for (DWORD i = 0; i < m_MemberCount; ++i) {
        if (member >= 0 && static_cast<DWORD>(member) != i) continue;
        const CCharData* character = m_Start.members ? m_Start.members[i] : nullptr;
        if (character && InrSameName(character->GetEquippedItem(0), memory)) return true;
    }
    return false;
}

// Fills m_List in three runs: memories carried by the party in member order, then free ones
// flagged new, then the other free ones. The fields are reset first, so an empty inventory or a
// failed allocation leaves an empty list that does not scroll.
HRESULT CTWork_CharaStatus::BuildMemoryList() {
    m_List.clear();
    m_ListTop = 0;
    m_VisibleRows = 0;
    m_NoScroll = true;
    CItemDefineLoader* table = GetItemManager();
    CNameMap* owned = table ? &table->GetOwnedItems() : nullptr;
    const DWORD count = owned ? owned->GetCount() : 0;
    if (count == 0) return S_OK;
    std::vector<CItemData*> memories;
    // Both vectors get their full size here. The listed check lets each pointer into m_List at
    // most once, so it never outgrows the reserve and the push_backs below, outside the try, do
    // not allocate.
    try {
        memories.reserve(count);
        for (DWORD i = 0; i < count; ++i)
            if (auto* memory = static_cast<CItemData*>(owned->GetAt(i))) memories.push_back(memory);
        m_List.reserve(memories.size());
    } catch (const std::bad_alloc&) {
        m_List.clear();
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : character status : memory list of %u", count);
    }
    // The mask follows the selected member: group 1 gives 4, so a free memory of category 5 (4 +
    // 1) is offered and one of category 2 is not.
    const DWORD mask = InrGroupMask(InrGroupOf(GetSelectedMember()));
    const auto listed = [this](const CItemData* memory) {
        return std::find(m_List.begin(), m_List.end(), memory) != m_List.end();
    };
    // Carried memories skip the category test, so the list also shows those the selected member's
    // group could not pick as free ones.
    for (DWORD member = 0; member < m_MemberCount; ++member)
        for (CItemData* memory : memories)
            if (!listed(memory) && IsEquippedBy(memory, static_cast<INT>(member))) m_List.push_back(memory);
    for (bool wantNew : {true, false}) {
        for (CItemData* memory : memories) {
            if (listed(memory) || IsEquippedBy(memory, -1)) continue;
            if ((memory->GetRecord().category & mask) == 0) continue;
            if (((memory->GetFlags() & ITEM_FLAG_NEW) != 0) == wantNew) m_List.push_back(memory);
        }
    }
    const DWORD listCount = static_cast<DWORD>(m_List.size());
    m_VisibleRows = std::min(listCount, CHARA_LIST_ROWS);
    m_NoScroll = listCount <= CHARA_LIST_ROWS;
    return S_OK;
}

// Rebinds every row button even when the top does not change, which is why it also serves to show
// a freshly built list. With five memories more than rows, n = 9 gives top 5 and n = -1 gives 0.
void CTWork_CharaStatus::SetScrollTop(LONG n) {
    const LONG count = static_cast<LONG>(m_List.size());
    const LONG rows = static_cast<LONG>(CHARA_LIST_ROWS);
    // std::clamp needs an upper bound no smaller than the lower one; the comparison with rows
    // ensures that, and a short list stays at 0.
    m_ListTop = count > rows ? static_cast<DWORD>(std::clamp<LONG>(n, 0, count - rows)) : 0;
    for (DWORD row = 0; row < CHARA_LIST_ROWS; ++row) {
        SCharaStatusButton& button = m_Buttons[CHARA_BUTTON_ROW_FIRST + row];
        const DWORD index = m_ListTop + row;
        // The memory is bound before the text check, so the buttons are right even while the texts
        // are not ready. Rows past the end get null, which OnRowPressed treats as an empty row.
        button.memory = row < m_VisibleRows && index < m_List.size() ? m_List[index] : nullptr;
        button.textColour = 0xFFFFFF;
        if (!m_TextsReady) continue;
        const HRESULT hr = m_RowTexts[row].SetText(button.memory ? button.memory->GetRecord().shortName : u"", 16, 0, 0,
                                                   STATUS_TEXT_ALIGNMENT);
        if (FAILED(hr)) Log(SRC_LOC, LOG_ERROR, u"error : character status row %u text : hr=0x%08x", row + 1, hr);
    }
    // The marks are derived from button.memory, so they can only be set once every row is bound.
    MarkEquippedRows();
    InrSyncScrollBar();
}

// A mark is the carrier's group plus one, so group 2 shows as 3 and 0 is left to mean that nobody
// carries it. If several characters match, the first in the manager's order decides.
void CTWork_CharaStatus::MarkEquippedRows() {
    for (DWORD id = CHARA_BUTTON_ROW_FIRST; id <= CHARA_BUTTON_ROW_LAST; ++id) {
        SCharaStatusButton& button = m_Buttons[id];
        button.mark = 0;
        if (!button.memory) continue;
        InrForEachKnown([&](CCharData* character, INT group) {
            if (button.mark == 0 && InrSameName(character->GetEquippedItem(0), button.memory))
                button.mark = static_cast<DWORD>(group + 1);
        });
    }
}

HRESULT CTWork_CharaStatus::OnSlotPressed() {
    CCharData* member = GetSelectedMember();
    const bool inBattle = m_Start.mode == STATUS_MODE_BATTLE || m_Start.mode == STATUS_MODE_BATTLE_LOCKED;
    if (!member || member->HasDefineFlag2() || inBattle) {
        PlaySystemSe(SYSTEM_SE_REFUSED);
        return SetPhase(CHARA_PHASE_MAIN_ENTER);
    }
    m_ListOpen = true;
    const HRESULT hr = BuildMemoryList();
    InrSetRowLinks();
    // Runs before hr is tested: a failed build has emptied m_List, and this call clears the rows
    // of their former memories.
    SetScrollTop(0);
    if (FAILED(hr)) return hr;
    return SetPhase(CHARA_PHASE_LIST_PREPARE);
}

HRESULT CTWork_CharaStatus::OnRowPressed(WORD id) {
    CCharData* member = GetSelectedMember();
    const SCharDefineData* define = member ? member->GetDefine() : nullptr;
    const INT group = define ? CharaGroupOfId(define->id) : -1;
    if (group < 0)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : character status : definition id %d has no party group",
                     define ? static_cast<INT>(define->id) : -1);
    if (id == CHARA_BUTTON_REMOVE) {
        HRESULT hr = member->EquipItem(0, nullptr);
        InrHeal(member);
        m_Buttons[CHARA_BUTTON_SLOT].memory = nullptr;
        InrSetTexts();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : character status : memory not removed");
        return SetPhase(CHARA_PHASE_LIST_LEAVE);
    }
    // The range is tested before m_Buttons is indexed, so an id outside the rows never reaches the
    // array.
    if (id < CHARA_BUTTON_ROW_FIRST || id > CHARA_BUTTON_ROW_LAST || !m_Buttons[id].memory)
        return SetPhase(CHARA_PHASE_LIST_ENTER);
    const DWORD mark = m_Buttons[id].mark;
    if (mark == 0) {
        m_ChosenRow = id;
        return SetPhase(CHARA_PHASE_ROW_TAKEN);
    }
    // Marks hold groups, so the member's own memory is recognised by its group: for group 1, mark
    // 2 is refused, while marks 1 and 3 lead to the question.
    if (mark == static_cast<DWORD>(group + 1)) {
        PlaySystemSe(SYSTEM_SE_REFUSED);
        return SetPhase(CHARA_PHASE_LIST_ENTER);
    }
    m_ChosenRow = id;
    const HRESULT hr = AskReplaceEquip();
    if (FAILED(hr)) return hr;
    return SetPhase(CHARA_PHASE_QUERY);
}

HRESULT CTWork_CharaStatus::AskReplaceEquip() {
    // The dialog is given the address of m_QueryAnswer, so the old answer must be cleared before
    // the call and not after it.
    m_QueryAnswer = 0;
    const HRESULT hr = CreateQueryDialogEs(&m_pQuery, m_pTask, 0, m_Start.drawPriority + 2, &m_QueryAnswer,
                                           &m_QueryPointer, kQueryText, u"はい", u"いいえ", nullptr, nullptr,
                                           kQueryStyle, nullptr, kQueryConfirmId, 0, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : character status query : hr=0x%08x", hr);
    // S_FALSE passes the FAILED test above, so it needs its own check.
    if (hr == S_FALSE) m_QueryAnswer = CHARA_QUERY_YES;  // the confirmation is switched off
    return S_OK;
}

// Takes the memory from every known character whose slot holds that name, the selected member
// included, and only then equips it, so that one name does not end up with two carriers.
HRESULT CTWork_CharaStatus::EquipMemory(const CItemData* memory) {
    CCharData* member = GetSelectedMember();
    if (!member || !memory) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : character status : nothing to equip");
    HRESULT hr = S_OK;
    InrForEachKnown([&](CCharData* character, INT) {
        if (!InrSameName(character->GetEquippedItem(0), memory)) return;
        const HRESULT taken = character->EquipItem(0, nullptr);
        InrHeal(character);
        // The first failure is kept while the remaining carriers are still visited; it then stops
        // the member from being equipped below.
        if (FAILED(taken) && SUCCEEDED(hr)) hr = taken;
    });
    if (SUCCEEDED(hr)) hr = member->EquipItem(0, memory);
    InrHeal(member);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : character status : memory not equipped");
    // The slot shows what the member now reports as equipped, not the argument.
    m_Buttons[CHARA_BUTTON_SLOT].memory = member->GetEquippedItem(0);
    InrSetTexts();
    Log(SRC_LOC, LOG_REPORT, u"character status : %s equips %s", member->GetNameText(), memory->GetRecord().name);
    PlaySystemSe(SYSTEM_SE_PLACED);
    return S_OK;
}

}  // namespace StatusWindow
