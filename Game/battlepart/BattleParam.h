// The block through which a battle is ordered and reports back. Built so far: the battle ranking,
// 15 tables of three independent top-10 lists (score, first and second value), which the global
// save keeps.
//
// Ranking block (in the global save after the acquired skills): for table 0..14, entry 0..9 the
// score (i32), the first value (i16) and the second value (i16), then the CRC-16 of those 1200
// bytes: 1202 bytes.
#pragma once

#include "Lib/app/File.h"

constexpr DWORD BATTLE_RANKING_TABLES = 15;
constexpr DWORD BATTLE_RANKING_ENTRIES = 10;
constexpr DWORD BATTLE_RANKING_BLOCK_SIZE = 1202;

// One table; each list is sorted from the highest value down on its own.
struct SBattleRankingRecord {
    INT score[BATTLE_RANKING_ENTRIES];
    SHORT first[BATTLE_RANKING_ENTRIES];
    SHORT second[BATTLE_RANKING_ENTRIES];
};

class CBattleParam {
public:
    CBattleParam() { ClearRanking(); }

    // Each value into its own list of the table, below the entries not lower than it; the last
    // drops out. A table outside 0..14 does nothing.
    HRESULT InsertRanking(DWORD table, INT score, SHORT first, SHORT second);
    // Entry 0..9 of a table; outside arguments leave the outputs untouched. Null outputs are
    // skipped.
    HRESULT GetRankingEntry(DWORD table, DWORD entry, INT* score, INT* first, INT* second) const;
    HRESULT ClearRanking();
    // All 15 tables; E_INVALIDARG (logged) for null.
    HRESULT CopyRankingRecords(const SBattleRankingRecord* records);
    HRESULT CopyRankingFrom(const CBattleParam* other);
    const SBattleRankingRecord* GetRankingRecords() const { return m_Ranking; }

    // The ranking block at the handle's position; E_INVALIDARG for an invalid handle, a wrong
    // CRC 0x8007049C (the records then partly read).
    HRESULT WriteRanking(HANDLE file) const;
    HRESULT ReadRanking(HANDLE file);

private:
    SBattleRankingRecord m_Ranking[BATTLE_RANKING_TABLES];
};
