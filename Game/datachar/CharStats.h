// A character's stat block. Its first fields are a copy of the level's growth record; the same
// block also carries a skill's effect summary (SCharSkill::GetEffect).
#pragma once

#include "Game/datachar/DataRecords.h"

constexpr LONG GAUGE_LIMIT = 999;

struct SCharStats {
    WORD level;
    LONG maxHp;
    SHORT gaugeMax;
    WORD extra[2];
    WORD stats[6];
    LONG hp;
    SHORT gaugeRemaining;  // time left until the character may act
    SHORT gaugeTarget;     // the full length of the current wait
    SHORT activeGauge;     // points that pay a skill's gauge cost, 0..999
    LONG value4;
    LONG attackBonus;     // percent added to the attack power of the character's skills
    LONG hpRecovery;      // a skill's HP recovery
    LONG defenceBonus;    // percent added to the defence values of the character's skills
    SHORT gaugeModifier;  // added to the gauge cost of the character's skills

    void SetGrowth(const SCharGrowth& g) {
        level = g.level;
        maxHp = g.maxHp;
        gaugeMax = g.gaugeMax;
        for (int i = 0; i < 2; ++i)
            extra[i] = g.extra[i];
        for (int i = 0; i < 6; ++i)
            stats[i] = g.stats[i];
    }
};
