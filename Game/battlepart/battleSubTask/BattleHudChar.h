// What the battle's head-up displays read of a fighter beyond its character data and flags. The
// blink of its turn and its skills come from the fighter; its face and icon pictures, its hit
// reaction and the enemy's marks per row are not kept by the battle yet: they read as absent (no
// picture, no reaction, no marks), so the displays leave those elements out until they are.
#pragma once

#include "Game/battlepart/battlecommon/BattleChar.h"

class CTexture;

// Battle flags the displays read under their own meaning.
constexpr DWORD HUD_CHAR_READY = BATTLE_CHAR_GAUGE_BY_SKILL;  // the gauge is full: ready to act
constexpr DWORD HUD_CHAR_CHAINED = BATTLE_CHAR_INTERRUPTED;   // goes ahead in the time line
constexpr DWORD HUD_CHAR_NO_WARNING = 0x40000;                // set by the command menu

inline CTexture* GetBattleFaceTexture(const CBattleChar*) {
    return nullptr;
}
inline CTexture* GetBattleIconTexture(const CBattleChar*) {
    return nullptr;
}
inline bool IsBattleHitReacting(const CBattleChar*) {
    return false;
}
// The enemy's marks per row for its chosen skill (0 not threatened .. 3 surely hit with its
// effect): none.
inline void GetBattleRowMarks(const CBattleChar*, DWORD marks[3]) {
    marks[0] = marks[1] = marks[2] = 0;
}

inline BYTE GetBattleBlinkAlpha(const CBattleChar* c) {
    const INT v = c->GetBlinkValue();
    return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}
// The skill chosen for the turn; the current one is the queued skill, else the chosen.
inline SCharSkill* GetBattleChosenSkill(const CBattleChar* c) {
    return c->GetSelectedSkill();
}
inline SCharSkill* GetBattleCurrentSkill(const CBattleChar* c) {
    return c->GetQueuedSkill() ? c->GetQueuedSkill() : c->GetSelectedSkill();
}
