// The command menu's skill information panel: a 244 x 128 panel beside the skill button under the
// cursor with the skill's power, second value, range, uses or reload progress, gauge cost, kind,
// signed value and two effects, values that differ from the skill's base data tinted. A child task
// of the menu, redrawn every frame from the skill it points to; it has no animation of its own.
// Main thread only.
#pragma once

#include <vector>

#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Game/datachar/SkillData.h"

constexpr INT BATTLE_SKILL_INFO_WIDTH = 244;
constexpr INT BATTLE_SKILL_INFO_HEIGHT = 128;
constexpr INT BATTLE_RELOAD_BAR_WIDTH = 58;

class CWork_BattleSkillInfo : public CWork_Battle {
public:
    INT m_X = 0;
    INT m_Y = 0;
    SCharSkill* m_pSkill = nullptr;  // none: only the background, rules and labels
};

// The panel in the owner slot under the parent (made when the slot is empty: shown, resting), then
// pointed at the skill (none clears it) at (x, y). E_INVALIDARG without a parent or slot; E_FAIL
// when the task can't be made. Reported.
HRESULT ShowBattleSkillInfo(CTaskInfo* parent, CTaskInfo** slot, SCharSkill* skill, INT x, INT y);

// The width of the reload bar's fill: none at the start of a reload, the whole bar when the counter
// reaches 0; a reload time of 0 shows an empty bar, and the filled part stays within the bar.
INT GetBattleReloadFillWidth(LONG reloadTime, LONG counter);

// The pieces of "Btl_Base.png" that it cuts.
std::vector<RECT> GetSkillInfoBasePieces();
