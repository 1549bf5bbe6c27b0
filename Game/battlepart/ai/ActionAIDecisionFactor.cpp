/*
 * Stores a decision's inputs and results and supplies the failure half of the cast that hooks use
 * to reach them. Setters that reject an argument leave the factor unchanged.
 */
#include "Game/battlepart/ai/ActionAIDecisionFactor.h"

#include "Game/battlepart/battlecommon/BattleChar.h"

void CActionAIDecisionFactor::Reset() {
    m_time = 0;
    m_previousTime = 0;
    m_routineId = 0;
    m_self = nullptr;
    // The characters are not owned here, so pointers are dropped without deleting anything.
    for (CBattleChar*& opponent : m_opponents)
        opponent = nullptr;
    m_previousSkillSlot = AI_NO_SKILL_SLOT;
    m_skillSlot = AI_NO_SKILL_SLOT;
    m_targetCode = AI_TARGET_UNDECIDED;
}

HRESULT CActionAIDecisionFactor::SetSelf(CBattleChar* self) {
    if (!self) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    m_self = self;
    return S_OK;
}

HRESULT CActionAIDecisionFactor::SetOpponent(DWORD index, CBattleChar* opponent) {
    if (index >= AI_OPPONENTS) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    m_opponents[index] = opponent;
    return S_OK;
}

// Reached only after the inline cast has refused the unit, so it just tells a missing unit from a
// wrong class.
HRESULT InrCastFailure(IActionAIUnit* unit, CActionAIDecisionFactor** out) {
    *out = nullptr;
    if (!unit) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    return LogHr(E_AI_UNIT_CLASS, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", E_AI_UNIT_CLASS);
}
