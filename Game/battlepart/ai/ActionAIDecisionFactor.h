// What the battle hands the AI of one character before a decision (the deciding character, its
// three opponents, the battle time) and what it reads back (a skill slot and a target code).
// The previous time and previous skill slot carry from decision to decision within a battle.
#pragma once

#include <typeinfo>

#include "Game/battlepart/ai/ActionAIFrame.h"
#include "Game/datachar/CharData.h"

class CBattleChar;

constexpr DWORD AI_OPPONENTS = 3;
constexpr LONG AI_NO_SKILL_SLOT = EQUIPPED_SKILLS;  // no skill chosen

// Target codes. 2..4 name opponent 1..3; 5, 8 and 10 areas 0, 1 and 2 of a battle-chosen
// target's side; the others leave the target to the battle.
enum EActionAITarget : LONG {
    AI_TARGET_NONE = 0,
    AI_TARGET_FREE = 1,
    AI_TARGET_OPPONENT1 = 2,
    AI_TARGET_AREA_A = 5,
    AI_TARGET_AREAS_AB = 6,
    AI_TARGET_AREAS_AC = 7,
    AI_TARGET_AREA_B = 8,
    AI_TARGET_AREAS_BC = 9,
    AI_TARGET_AREA_C = 10,
    AI_TARGET_ALL = 11,
    AI_TARGET_UNDECIDED = 12,
};

class CActionAIDecisionFactor final : public IActionAIUnit {
public:
    CActionAIDecisionFactor() { Reset(); }

    // Times 0, routine 0, no characters, no previous or chosen skill, target undecided.
    void Reset();
    void SetRoutineId(WORD id) { m_routineId = id; }
    // None: E_INVALIDARG.
    HRESULT SetSelf(CBattleChar* self);
    // Index 0..2 (else E_INVALIDARG); null empties the slot.
    HRESULT SetOpponent(DWORD index, CBattleChar* opponent);
    void SetBattleTime(DWORD time) { m_time = time; }
    void SetPreviousTime(DWORD time) { m_previousTime = time; }
    void SetPreviousSkillSlot(LONG slot) { m_previousSkillSlot = slot; }
    void SetSkillSlot(LONG slot) { m_skillSlot = slot; }
    void SetTargetCode(LONG code) { m_targetCode = code; }

    DWORD GetBattleTime() const { return m_time; }
    DWORD GetPreviousTime() const { return m_previousTime; }
    WORD GetRoutineId() const { return m_routineId; }
    CBattleChar* GetSelf() const { return m_self; }
    // Null outside 0..2 and for an empty slot.
    CBattleChar* GetOpponent(DWORD index) const { return index < AI_OPPONENTS ? m_opponents[index] : nullptr; }
    LONG GetPreviousSkillSlot() const { return m_previousSkillSlot; }
    LONG GetSkillSlot() const { return m_skillSlot; }
    LONG GetTargetCode() const { return m_targetCode; }

private:
    DWORD m_time;
    DWORD m_previousTime;
    WORD m_routineId;
    CBattleChar* m_self;
    CBattleChar* m_opponents[AI_OPPONENTS];
    LONG m_previousSkillSlot;
    LONG m_skillSlot;
    LONG m_targetCode;
};

// The unit as a decision factor: none is E_INVALIDARG, another class E_AI_UNIT_CLASS (logged).
// Every hook call of a decision casts, so the check is inline; the class is final, so its exact
// type is the test.
HRESULT InrCastFailure(IActionAIUnit* unit, CActionAIDecisionFactor** out);
inline HRESULT CastDecisionFactor(IActionAIUnit* unit, CActionAIDecisionFactor** out) {
    if (!unit || typeid(*unit) != typeid(CActionAIDecisionFactor)) return InrCastFailure(unit, out);
    *out = static_cast<CActionAIDecisionFactor*>(unit);
    return S_OK;
}
