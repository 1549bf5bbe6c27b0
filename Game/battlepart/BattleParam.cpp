/*
 * Holds what a battle is told and what it leaves behind, plus the ranking lists that outlast it.
 * The range-checked setters log a bad argument and return E_INVALIDARG without storing it, so the
 * last good value stays in force. Reset puts back everything except the ranking, which has its own
 * clear, insert, copy and file paths. Writing and reading share one field walker, so the two
 * layouts can't drift apart.
 */
#include "Game/battlepart/BattleParam.h"

#include <cstring>
#include <string_view>

#include "Common/SaveRecord/SaveSync.h"
#include "Lib/app/Log.h"

namespace {

// Keeps the list sorted from the highest down by finding the first entry lower than the value and
// shifting the rest one place. An equal value goes below its peers: 70 into 90, 70, 50 lands at
// index 2. A zero never enters a cleared list, as 0 < 0 is false.
template <class T>
void InrInsert(T (&list)[BATTLE_RANKING_ENTRIES], T value) {
    for (DWORD i = 0; i < BATTLE_RANKING_ENTRIES; ++i) {
        if (list[i] < value) {
            // Runs from the end backwards so that each entry is copied before it is overwritten;
            // the last one falls out.
            for (DWORD j = BATTLE_RANKING_ENTRIES - 1; j > i; --j)
                list[j] = list[j - 1];
            list[i] = value;
            return;
        }
    }
}

// The tables entry by entry, the three lists interleaved.
void InrRankingFields(CSaveSync& s, SBattleRankingRecord (&tables)[BATTLE_RANKING_TABLES]) {
    // This order is the save layout, and changing it makes existing saves unreadable. Entries are
    // numbered through all tables: table 2, entry 3 is 23, and the last is 149.
    for (DWORD t = 0; t < BATTLE_RANKING_TABLES; ++t) {
        for (DWORD e = 0; e < BATTLE_RANKING_ENTRIES; ++e) {
            s.SetEntry(t * BATTLE_RANKING_ENTRIES + e);
            s.Value(tables[t].score[e], u"score").Value(tables[t].first[e], u"first value");
            s.Value(tables[t].second[e], u"second value");
        }
    }
    // The CRC that follows belongs to no entry.
    s.SetEntry(CSaveSync::NO_ENTRY);
}

// Null is empty; a longer text is cut to the capacity.
void InrCopyName(WCHAR* out, DWORD capacity, const WCHAR* name) {
    const std::u16string_view text = name ? std::u16string_view(name) : std::u16string_view();
    // The copy adds no terminator, so the buffer needs capacity + 1 characters for the zero
    // written below.
    const size_t length = text.copy(out, capacity);
    out[length] = 0;
}

}  // namespace

HRESULT CBattleParam::CSide::SetSideMember(DWORD index, CCharData* character) {
    if (index >= BATTLE_SIDE_MEMBERS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : side member %u", index);
    m_Members[index] = character;
    return S_OK;
}

CBattleParam::CBattleParam() {
    std::memset(m_FieldNames, 0, sizeof m_FieldNames);
    // Reset leaves the ranking alone and the array has no initializer, so without this call the
    // lists would start with random contents.
    ClearRanking();
    Reset();
}

void CBattleParam::Reset() {
    m_ModeKind = -1;
    m_ActiveSide = -1;
    m_Bgm = BATTLE_DEFAULT_BGM;
    std::memset(m_ScriptName, 0, sizeof m_ScriptName);
    InrCopyName(m_ScriptName, BATTLE_SCRIPT_NAME_CHARS, u"BtlCom");
    m_Field = -1;
    std::memset(m_FieldNames, 0, sizeof m_FieldNames);
    for (CSide& side : m_Sides)
        side.Clear();
    m_TimeLimit = 0;
    m_End = BATTLE_END_NONE;
    m_RankingIndex = -1;
    // Only the pointer is dropped; the images stay with whoever set them.
    m_pStatusResource = nullptr;
    m_Extra = 0;
    m_Result = -1;
}

HRESULT CBattleParam::SetMode(LONG kind, LONG timeLimit) {
    // Checked before either field is written, so a refused kind leaves the old kind and time limit
    // together.
    if (kind != 0 && kind != 1) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : battle kind %d", kind);
    m_ModeKind = kind;
    m_TimeLimit = timeLimit;
    return S_OK;
}

HRESULT CBattleParam::SetActiveSide(LONG side) {
    if (side < 0 || side >= static_cast<LONG>(BATTLE_SIDES))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : active side %d", side);
    m_ActiveSide = side;
    return S_OK;
}

HRESULT CBattleParam::SetField(LONG field, const WCHAR* name1, const WCHAR* name2) {
    // Happens before the range check, so even a refused field index loses the names, while m_Field
    // keeps its value.
    std::memset(m_FieldNames, 0, sizeof m_FieldNames);
    if (field == -1) {
        InrCopyName(m_FieldNames[0], BATTLE_FIELD_NAME_CHARS, name1);
        InrCopyName(m_FieldNames[1], BATTLE_FIELD_NAME_CHARS, name2);
        return S_OK;
    }
    if (field < 0 || field >= BATTLE_FIELD_COUNT)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : battle field %d", field);
    m_Field = field;
    return S_OK;
}

HRESULT CBattleParam::SetMember(DWORD side, DWORD index, CCharData* character) {
    if (side >= BATTLE_SIDES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : side %u member %u", side, index);
    return m_Sides[side].SetSideMember(index, character);
}

CCharData* CBattleParam::GetMember(DWORD side, DWORD index) const {
    return side < BATTLE_SIDES ? m_Sides[side].GetSideMember(index) : nullptr;
}

HRESULT CBattleParam::SetScriptName(const WCHAR* name) {
    std::memset(m_ScriptName, 0, sizeof m_ScriptName);
    InrCopyName(m_ScriptName, BATTLE_SCRIPT_NAME_CHARS, name);
    return S_OK;
}

HRESULT CBattleParam::SetSideControl(DWORD side, DWORD control) {
    if (side >= BATTLE_SIDES || control > BATTLE_CONTROL_COMPUTER)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : side %u control %u", side, control);
    m_Sides[side].m_Control = static_cast<LONG>(control);
    return S_OK;
}

HRESULT CBattleParam::ClearResult() {
    m_End = BATTLE_END_NONE;
    m_TimeLimit = 0;
    return S_OK;
}

HRESULT CBattleParam::InsertRanking(DWORD table, INT score, SHORT first, SHORT second) {
    // The "none" index -1 becomes 0xFFFFFFFF as a DWORD and ends here too, so a victory without a
    // table needs no check by the caller.
    if (table >= BATTLE_RANKING_TABLES) return S_OK;
    InrInsert(m_Ranking[table].score, score);
    InrInsert(m_Ranking[table].first, first);
    InrInsert(m_Ranking[table].second, second);
    return S_OK;
}

HRESULT CBattleParam::GetRankingEntry(DWORD table, DWORD entry, INT* score, INT* first, INT* second) const {
    if (table >= BATTLE_RANKING_TABLES || entry >= BATTLE_RANKING_ENTRIES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : ranking table %u entry %u", table, entry);
    if (score) *score = m_Ranking[table].score[entry];
    if (first) *first = m_Ranking[table].first[entry];
    if (second) *second = m_Ranking[table].second[entry];
    return S_OK;
}

HRESULT CBattleParam::ClearRanking() {
    std::memset(m_Ranking, 0, sizeof m_Ranking);
    return S_OK;
}

HRESULT CBattleParam::CopyRankingRecords(const SBattleRankingRecord* records) {
    if (!records) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    // The source must hold all 15 tables. memmove allows it to be this block's own ranking, as
    // when CopyRankingFrom is given the same object.
    std::memmove(m_Ranking, records, sizeof m_Ranking);
    return S_OK;
}

HRESULT CBattleParam::CopyRankingFrom(const CBattleParam* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return CopyRankingRecords(other->m_Ranking);
}

HRESULT CBattleParam::WriteRanking(HANDLE file) const {
    if (!IsValidFileHandle(file)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no file");
    // The walker takes a mutable reference because it also reads, so this const method passes it a
    // copy.
    SBattleRankingRecord copy[BATTLE_RANKING_TABLES];
    std::memcpy(copy, m_Ranking, sizeof copy);
    CSaveSync s(file, SAVE_SYNC_WRITE, u"battle ranking");
    // Must come before the fields, so that the CRC covers them from the first byte.
    s.StartCrc();
    InrRankingFields(s, copy);
    return s.Crc(u"CRC").Result();
}

HRESULT CBattleParam::ReadRanking(HANDLE file) {
    if (!IsValidFileHandle(file)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no file");
    CSaveSync s(file, SAVE_SYNC_READ, u"battle ranking");
    s.StartCrc();
    // Goes straight into the live tables, with no copy to return to if a value or the CRC fails.
    InrRankingFields(s, m_Ranking);
    return s.Crc(u"CRC").Result();
}
