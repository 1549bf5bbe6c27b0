// Balancing runs: the program started headless on a built data folder, as far as its start-up
// chain goes, and then, in the place of the logo, battle after battle between the sample's party
// and an enemy preset, both sides computer-controlled (side control 1: each fighter follows
// routine 1 of its own rule file), on a clock of 100 ms frames with fast-forward held.
//
// Repeats of one battle differ only through the battle scripts' random command: the battle AI
// draws no random numbers (a decision follows from its rules and the battle's state alone), and a
// computer-controlled actor books no skill time, so the clock runs only while the gauges charge.
// Each battle seeds the random numbers with the run's seed plus its index.
//
// The program's settings, saves and log go to a private temporary folder, removed at the end
// unless kept; the player's own are never touched. Main thread only; once per process.
#pragma once

#include <string>
#include <vector>

#include "tools/battlesim/BattleSimTable.h"

namespace BattleSim {

struct SOptions {
    std::string dataFolder;                // the built data folder (UTF-8)
    DWORD battles = 10;                    // per enemy and level
    std::vector<std::u16string> enemies;   // presets
    std::vector<DWORD> levels;             // the party's levels; empty: the presets' own
    std::vector<std::u16string> party = {u"灯_序章", u"蓮_序章", u"朔_序章"};
    LONG field = 0;
    DWORD tickLimit = 30000;               // a battle still on at this clock is a draw
    unsigned seed = 1;
    bool keepFolder = false;               // leave the temporary folder (its Talvonex.log) behind
};

// Plays options.battles battles against each enemy at each level and adds their outcomes to the
// table. False, with the reason on stderr, when the program can't start, a battle can't be set up
// or one does not end.
bool RunBattles(const SOptions& options, CBattleSimTable& table);

}  // namespace BattleSim
