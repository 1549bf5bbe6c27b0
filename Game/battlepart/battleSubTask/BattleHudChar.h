// What the battle's head-up displays read of a fighter beyond its character data and flags: its
// face and icon pictures, the blink alpha of its turn, its hit reaction and its chosen skill. The
// fighter does not carry these yet: each reads as absent (no picture, no blink, no reaction, no
// skill), so the displays leave those elements out until it does.
#pragma once

#include "Game/battlepart/battlecommon/BattleChar.h"

class CTexture;

inline CTexture* GetBattleFaceTexture(const CBattleChar*) {
    return nullptr;
}
inline CTexture* GetBattleIconTexture(const CBattleChar*) {
    return nullptr;
}
inline BYTE GetBattleBlinkAlpha(const CBattleChar*) {
    return 0;
}
inline bool IsBattleHitReacting(const CBattleChar*) {
    return false;
}
inline SCharSkill* GetBattleChosenSkill(const CBattleChar*) {
    return nullptr;
}
// The enemy's marks per row for its chosen skill (0 not threatened .. 3 surely hit with its
// effect); the control does not compute them yet: none.
inline void GetBattleRowMarks(const CBattleChar*, DWORD marks[3]) {
    marks[0] = marks[1] = marks[2] = 0;
}
