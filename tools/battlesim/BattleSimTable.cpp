/*
 * Gathers battle outcomes into running sums and maxima, one row per enemy and level, and prints
 * them as tab-separated text. Means and percentages are worked out at printing, so rows can grow
 * in any order.
 */
#include "tools/battlesim/BattleSimTable.h"

#include <algorithm>

#include "Platform/win/CodePage.h"

namespace BattleSim {

// The order has to match the twelve values of the row format in Print.
const char* const BATTLE_SIM_COLUMNS[] = {"enemy",     "level",    "battles", "won",         "lost",      "drawn",
                                          "mean_ticks", "longest", "party_hp", "party_hp_pct", "best_damage",
                                          "best_chain"};
const size_t BATTLE_SIM_COLUMN_COUNT = sizeof BATTLE_SIM_COLUMNS / sizeof BATTLE_SIM_COLUMNS[0];

void CBattleSimTable::Add(const std::u16string& enemy, DWORD level, const SBattleOutcome& outcome) {
    auto row = std::find_if(m_Rows.begin(), m_Rows.end(),
                            [&](const SRow& r) { return r.enemy == enemy && r.level == level; });
    if (row == m_Rows.end()) {
        m_Rows.push_back(SRow{enemy, level});
        // Taken again because push_back may move the rows and invalidate the old iterator.
        row = m_Rows.end() - 1;
    }
    ++row->battles;
    // Ends 0 and 1 have their own counters; any other value, such as -1 or 7, counts as drawn.
    ++row->ended[outcome.end >= 0 && outcome.end < 2 ? outcome.end : 2];
    row->tickSum += outcome.ticks;
    row->longest = std::max(row->longest, outcome.ticks);
    row->hpSum += outcome.partyHp;
    row->maxHpSum += outcome.partyMaxHp;
    row->bestDamage = std::max(row->bestDamage, outcome.bestDamage);
    row->bestChain = std::max(row->bestChain, outcome.bestChain);
}

void CBattleSimTable::Print(std::FILE* out) const {
    for (size_t i = 0; i < BATTLE_SIM_COLUMN_COUNT; ++i)
        std::fprintf(out, "%s%s", i ? "\t" : "", BATTLE_SIM_COLUMNS[i]);
    std::fprintf(out, "\n");
    for (const SRow& r : m_Rows) {
        const double n = r.battles ? r.battles : 1;
        // A ratio of sums: 300 of 1000 and 500 of 1000 give 40. A row without maximum HP prints 0
        // instead of dividing by zero.
        const double hpPercent = r.maxHpSum > 0 ? 100.0 * static_cast<double>(r.hpSum) / static_cast<double>(r.maxHpSum) : 0;
        std::fprintf(out, "%s\t%u\t%u\t%u\t%u\t%u\t%.1f\t%u\t%.1f\t%.1f\t%d\t%d\n",
                     Platform::Utf16ToUtf8(r.enemy).c_str(), r.level, r.battles, r.ended[0], r.ended[1], r.ended[2],
                     static_cast<double>(r.tickSum) / n, r.longest, static_cast<double>(r.hpSum) / n, hpPercent,
                     r.bestDamage, r.bestChain);
    }
}

}  // namespace BattleSim
