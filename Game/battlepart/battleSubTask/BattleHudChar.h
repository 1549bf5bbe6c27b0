// What the battle's head-up displays read of a fighter beyond its character data: its face at rest
// (the panels' and the map's face) and its second face (the time line's icon) from "ic.vyk", the
// blink of its turn, its hit reaction (its shake after damage), its chosen and queued skills, and
// the marks its skill puts on the other side's rows.
#pragma once

#include "Game/battlepart/battlecommon/BattleCtrl.h"

class CTexture;

// Battle flags the displays read under their own meaning.
constexpr DWORD HUD_CHAR_READY = BATTLE_CHAR_GAUGE_BY_SKILL;  // the gauge is full: ready to act
constexpr DWORD HUD_CHAR_CHAINED = BATTLE_CHAR_INTERRUPTED;   // goes ahead in the time line
constexpr DWORD HUD_CHAR_NO_WARNING = BATTLE_CHAR_THREATENED;

// Null while the picture is not loaded.
inline CTexture* GetBattleFaceTexture(CBattleChar* c) {
    CVGSQWTexture* face = c->GetTexture(1);
    return face ? face->GetVideoTexture() : nullptr;
}
inline CTexture* GetBattleIconTexture(CBattleChar* c) {
    CVGSQWTexture* icon = c->GetTexture(0);
    return icon ? icon->GetVideoTexture() : nullptr;
}
inline bool IsBattleHitReacting(const CBattleChar* c) {
    return c->GetShakeValue() > 0;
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
// The marks of the user's chosen skill per row (0 out of reach .. 3 surely hit with its effect);
// none without a user or when the control refuses.
inline void GetBattleRowMarks(CBattleChar* user, DWORD marks[3]) {
    LONG rated[3] = {};
    if (!user || FAILED(g_BattleCtrl.GetRowMarks(user, rated, nullptr))) rated[0] = rated[1] = rated[2] = 0;
    for (int r = 0; r < 3; ++r) marks[r] = static_cast<DWORD>(rated[r]);
}
