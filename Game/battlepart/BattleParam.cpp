#include "Game/battlepart/BattleParam.h"

#include <cstring>

#include "Common/SaveControl/SaveSync.h"
#include "Lib/app/Log.h"

namespace {

template <class T>
void InrInsert(T (&list)[BATTLE_RANKING_ENTRIES], T value) {
    for (DWORD i = 0; i < BATTLE_RANKING_ENTRIES; ++i) {
        if (list[i] < value) {
            for (DWORD j = BATTLE_RANKING_ENTRIES - 1; j > i; --j)
                list[j] = list[j - 1];
            list[i] = value;
            return;
        }
    }
}

// The tables entry by entry, the three lists interleaved.
void InrRankingFields(CSaveSync& s, SBattleRankingRecord (&tables)[BATTLE_RANKING_TABLES]) {
    for (DWORD t = 0; t < BATTLE_RANKING_TABLES; ++t) {
        for (DWORD e = 0; e < BATTLE_RANKING_ENTRIES; ++e) {
            s.SetEntry(t * BATTLE_RANKING_ENTRIES + e);
            s.Value(tables[t].score[e], u"score").Value(tables[t].first[e], u"first value");
            s.Value(tables[t].second[e], u"second value");
        }
    }
    s.SetEntry(CSaveSync::NO_ENTRY);
}

}  // namespace

HRESULT CBattleParam::InsertRanking(DWORD table, INT score, SHORT first, SHORT second) {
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
    std::memmove(m_Ranking, records, sizeof m_Ranking);
    return S_OK;
}

HRESULT CBattleParam::CopyRankingFrom(const CBattleParam* other) {
    if (!other) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    return CopyRankingRecords(other->m_Ranking);
}

HRESULT CBattleParam::WriteRanking(HANDLE file) const {
    if (!IsValidFileHandle(file)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no file");
    SBattleRankingRecord copy[BATTLE_RANKING_TABLES];
    std::memcpy(copy, m_Ranking, sizeof copy);
    CSaveSync s(file, SAVE_SYNC_WRITE, u"battle ranking");
    s.StartCrc();
    InrRankingFields(s, copy);
    return s.Crc(u"CRC").Result();
}

HRESULT CBattleParam::ReadRanking(HANDLE file) {
    if (!IsValidFileHandle(file)) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : no file");
    CSaveSync s(file, SAVE_SYNC_READ, u"battle ranking");
    s.StartCrc();
    InrRankingFields(s, m_Ranking);
    return s.Crc(u"CRC").Result();
}
