// The battle control filled with fighters: the game data's fixture cast booted, and any of the
// control's six slots made a set-up fighter of a cast character (灯, 蓮 or the guest 影) at a row,
// with skills built in a line. The control is emptied when the kit starts and when it ends.
#pragma once

#include <array>

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "tests/support/GameDataKit.h"

namespace TestSupport {

struct SFighterSkill {
    LONG power = 0;
    std::array<WORD, 3> guard{};  // the three per-row values
    DWORD targetKind = SKILL_TARGET_ANY_AREA;
    DWORD targetFlags = 0;
    std::array<SDataEffect, 2> effects{};
    DWORD ownedFlags = 0;  // the owned skill's column bonus flags
    WORD chainBonus = 0;
};

class CBattleFighters {
public:
    CBattleFighters();
    ~CBattleFighters();
    CBattleFighters(const CBattleFighters&) = delete;
    CBattleFighters& operator=(const CBattleFighters&) = delete;

    // The slot as a set-up fighter copied from the cast character, at the row, full HP; null
    // when it can't be made.
    CBattleChar* Put(DWORD side, DWORD position, LONG row, const WCHAR* character = u"灯");
    // A skill of the spec that the fighter owns, named apart from its others; null on failure.
    SCharSkill* Give(CBattleChar* fighter, const SFighterSkill& spec);

    CBattleCtrl& ctrl = g_BattleCtrl;
    CGameDataWorld data;

private:
    DWORD m_skills = 0;
};

}  // namespace TestSupport
