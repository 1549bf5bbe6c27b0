// The battle control filled with fighters: the sample's cast (BattleKit's CBattleCharCast) set up
// in the control's slots from their presets as the battle sets them up, at the rows a test asks
// for, and skills built in a line. The control is emptied when the kit starts and when it ends.
#pragma once

#include <array>

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "tests/support/BattleKit.h"

namespace TestSupport {

struct SFighterSkill {
    LONG power = 0;
    std::array<WORD, 3> guard{};  // the three per-row values
    DWORD targetKind = SKILL_TARGET_SINGLE;
    DWORD targetFlags = 0;
    DWORD category = 0;
    std::array<SDataEffect, 2> effects{};
    WORD gaugeCost = 0;
    DWORD ownedFlags = 0;  // the owned skill's column flags
    WORD chainBonus = 0;
};

class CBattleFighters {
public:
    CBattleFighters();
    ~CBattleFighters();
    CBattleFighters(const CBattleFighters&) = delete;
    CBattleFighters& operator=(const CBattleFighters&) = delete;

    // The preset set up in the slot through the control (control value 0 on side 0, 1 on side
    // 1), then moved to the row; null, with a failed test, when it can't be.
    CBattleChar* Put(DWORD side, DWORD position, LONG row, const WCHAR* preset = u"灯_序章");
    // A skill as described that the fighter owns, named apart from its others, with the record
    // as given (not scaled by the fighter's stats); null on failure.
    SCharSkill* Give(CBattleChar* fighter, const SFighterSkill& desc);

    CBattleCharCast cast;
    CBattleCtrl& ctrl = g_BattleCtrl;

private:
    DWORD m_skills = 0;
};

// The motion queued in the fighter's mode, then every mode of the fighter prepared on the job
// worker and waited for (an eso world gives the animations their device); false, with a failed
// test, when that fails.
bool QueueReadyMotion(CBattleChar* fighter, LONG mode, const WCHAR* file, const WCHAR* component, bool loop);

}  // namespace TestSupport
