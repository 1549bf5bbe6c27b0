// The balancing table: the outcomes of many battles gathered per enemy preset and party level,
// printed as tab-separated rows under a header line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/win/WinTypes.h"

namespace BattleSim {

// How one battle went, read as it ended.
struct SBattleOutcome {
    LONG end = 2;          // BATTLE_END_*: 0 victory, 1 defeat, 2 neither (time limit)
    DWORD ticks = 0;       // the battle clock when it ended
    LONG partyHp = 0;      // the party's HP left, summed over its members
    LONG partyMaxHp = 0;   // their maximum HP, summed
    LONG bestDamage = 0;   // the highest damage total of one action
    LONG bestChain = 0;    // the longest chain
};

// The header's columns, in order; every row has as many.
extern const char* const BATTLE_SIM_COLUMNS[];
extern const size_t BATTLE_SIM_COLUMN_COUNT;

class CBattleSimTable {
public:
    // Rows keep the order in which their enemy and level first came.
    void Add(const std::u16string& enemy, DWORD level, const SBattleOutcome& outcome);
    // The header, then one row per enemy and level: battles, victories, defeats, draws, mean and
    // longest ticks, the party's mean HP left (and as a percentage of its maximum), the best
    // damage total and the longest chain over the row's battles.
    void Print(std::FILE* out) const;

private:
    struct SRow {
        std::u16string enemy;
        DWORD level = 0;
        DWORD battles = 0;
        DWORD ended[3] = {};
        unsigned long long tickSum = 0;
        DWORD longest = 0;
        long long hpSum = 0;
        long long maxHpSum = 0;
        LONG bestDamage = 0;
        LONG bestChain = 0;
    };
    std::vector<SRow> m_Rows;
};

}  // namespace BattleSim
