/*
 * Decides a character's skill slot and target code by letting the frame walk a routine's rules and
 * call back into three static hooks. TestCondition builds a short-lived condition object for each
 * call, and ChooseAction writes its choice into the decision factor, which carries all state
 * between hooks. The action hook runs even for a rule whose conditions failed, so the factor shows
 * what the latest rule tried, whether or not it applied. Decide then saves the time and slot that
 * the interval and previous-skill tests read in the next decision.
 */
#include "Game/battlepart/ai/ActionAI.h"

#include "Game/battlepart/ai/ACAIPracticeCondition.h"
#include "Game/battlepart/battlecommon/BattleChar.h"

namespace {

// Sizes the table below and is the bound ChooseAction checks before indexing it.
constexpr DWORD kMaxTargetRange = SKILL_TARGET_ALL;
// The target code of each skill target range; ranges 0..2 take the rule's selector instead.
constexpr LONG kCodeOfRange[kMaxTargetRange + 1] = {
    AI_TARGET_FREE,      AI_TARGET_FREE,     AI_TARGET_OPPONENT1, AI_TARGET_AREA_A, AI_TARGET_AREAS_AB,
    AI_TARGET_AREAS_AC,  AI_TARGET_AREA_B,   AI_TARGET_AREAS_BC,  AI_TARGET_AREA_C, AI_TARGET_ALL,
};

struct SRuleLabel {
    DWORD routine;
    DWORD rule;
};

// Without a context the messages show rule r0-c0.
SRuleLabel LabelOf(const SActionAIEvalContext* context) {
    return context ? SRuleLabel{context->routineId, context->ruleNumber} : SRuleLabel{0, 0};
}

template <class... A>
void Trace(IActionAILogInterface* log, const SSrcLoc* location, const WCHAR* format, const A&... args) {
    if (log) log->Trace(location, format, args...);
}

// An empty slot counts as down, so a selector that names it fails in the same way.
bool IsUnitDown(const CBattleChar* c) {
    return !c || c->GetHp() <= 0;
}

// Selectors 2..4 name opponents 1..3, who must be up; 1 and 5..8 leave the target to the battle.
HRESULT SelectTargetByRule(CActionAIDecisionFactor* factor, WORD selector, DWORD slot, SRuleLabel label) {
    // Written before the target is checked, so a rule that fails on its target still leaves its
    // slot in the factor for ChooseNoAction to keep.
    factor->SetSkillSlot(static_cast<LONG>(slot));
    switch (selector) {
    case 1: factor->SetTargetCode(AI_TARGET_FREE); break;
    case 2:
    case 3:
    case 4:
        // Selectors 2..4 equal the target codes of the opponents, so the value is stored
        // unchanged: selector 3 gives code 3 and checks opponent index 1.
        factor->SetTargetCode(selector);
        if (IsUnitDown(factor->GetOpponent(selector - 2u))) return 1;
        break;
    case 5: factor->SetTargetCode(AI_TARGET_AREA_A); break;
    case 6: factor->SetTargetCode(AI_TARGET_AREA_B); break;
    case 7: factor->SetTargetCode(AI_TARGET_AREA_C); break;
    case 8: factor->SetTargetCode(AI_TARGET_ALL); break;
    // A bad selector makes the rule not apply instead of failing the routine, so later rules still
    // get their turn. The target code stays at the AI_TARGET_NONE set by ChooseAction.
    default:
        Log(SRC_LOC, LOG_WARNING, u"r%u-c%u : target selector %u is invalid", label.routine, label.rule, selector);
        return 1;
    }
    return 0;
}

HRESULT SelectTargetBySkill(CActionAIDecisionFactor* factor, DWORD range, DWORD slot) {
    factor->SetSkillSlot(static_cast<LONG>(slot));
    // The caller has already bounded the range. No opponent is checked for being up here, unlike
    // with selectors 2..4.
    factor->SetTargetCode(kCodeOfRange[range]);
    return 0;
}

}  // namespace

CActionAI::CActionAI() {
    SetHooks(&CActionAI::TestCondition, &CActionAI::ChooseAction, &CActionAI::ChooseNoAction);
}

HRESULT CActionAI::Decide(CActionAIDecisionFactor* factor) {
    if (!factor) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    // On a failure, such as a routine id that was not loaded, the previous time and slot keep
    // their old values.
    const HRESULT hr = EvaluateRoutine(factor->GetRoutineId(), factor);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    // Must follow the evaluation, because the rules' tests still need the time and slot of the
    // decision before.
    factor->SetPreviousTime(factor->GetBattleTime());
    const LONG slot = factor->GetSkillSlot();
    // The slot is saved even when no rule applied, so it can name a skill that was only a
    // candidate of the last rule.
    factor->SetPreviousSkillSlot(slot < AI_NO_SKILL_SLOT ? slot : AI_NO_SKILL_SLOT);
    return S_OK;
}

HRESULT CActionAI::TestCondition(IActionAILogInterface* log, WORD kind, WORD test, DWORD operand,
                                 IActionAIUnit* unit, BYTE validation, const SActionAIEvalContext* context) {
    CActionAIDecisionFactor* factor = nullptr;
    // The cast precedes the check for kind 0, so even an untested condition fails on a unit of the
    // wrong class.
    HRESULT hr = CastDecisionFactor(unit, &factor);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    if (kind == 0) return 0;
    if (kind <= AI_PERSONS) {
        CACAIPracticeCondition_Person person;
        // The result needs no check, as kinds 1..4 give persons 0..3, which are all in range.
        person.SetPerson(kind - 1u);
        hr = person.RunTest(log, test, operand, *factor, validation, context);
    } else if (kind <= AI_PERSONS + AI_AREAS) {
        CACAIPracticeCondition_Area area;
        // Kind 5 becomes area 0 and kind 7 area 2, again within the setter's range.
        area.SetArea(kind - AI_PERSONS - 1u);
        hr = area.RunTest(log, test, operand, *factor, validation, context);
    } else if (kind == AI_PERSONS + AI_AREAS + 1) {
        CACAIPracticeCondition_Field field;
        hr = field.RunTest(log, test, operand, *factor, validation, context);
    } else {
        hr = LogHr(E_NOINTERFACE, SRC_LOC, LOG_ERROR, u"error : condition kind %u", kind);
    }
    if (FAILED(hr)) {
        LogDxAndPass(SRC_LOC, hr);
        if (validation && context)
            Log(SRC_LOC, LOG_ERROR, u"指定された実行条件は無効です。: id=%u, index=%u", context->routineId,
                context->ruleNumber);
        else if (validation)
            Log(SRC_LOC, LOG_ERROR, u"指定された実行条件は無効です。");
    }
    return hr;
}

HRESULT CActionAI::ChooseAction(IActionAILogInterface* log, const SActionAIAction* action, IActionAIUnit* unit,
                                DWORD* /*result*/, BYTE validation, const SActionAIEvalContext* context) {
    CActionAIDecisionFactor* factor = nullptr;
    const HRESULT hr = CastDecisionFactor(unit, &factor);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    CBattleChar* self = factor->GetSelf();
    // The self is required in validation too, so the factor must be given its character before
    // Validate runs.
    if (!self || !action) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    const SRuleLabel label = LabelOf(context);

    // Clears what an earlier rule of the same routine left, before any path that returns 1.
    factor->SetSkillSlot(AI_NO_SKILL_SLOT);
    factor->SetTargetCode(AI_TARGET_NONE);
    // The skill chosen last time is gone: every rule fails while that holds.
    const LONG previous = factor->GetPreviousSkillSlot();
    // The slot was just cleared, so once all rules have failed here Decide saves AI_NO_SKILL_SLOT
    // as the previous slot. The next decision then passes this check again.
    if (previous < AI_NO_SKILL_SLOT && !self->GetEquippedSkill(static_cast<DWORD>(previous))) {
        Trace(log, SRC_LOC, u"r%u-c%u : \"%s\"(Self) の %u 番のスキルが存在していません", label.routine, label.rule,
              self->GetNameText(), static_cast<DWORD>(previous));
        return 1;
    }
    for (const WORD n : action->candidates) {
        factor->SetSkillSlot(AI_NO_SKILL_SLOT);
        factor->SetTargetCode(AI_TARGET_NONE);
        const DWORD slot = static_cast<DWORD>(n) - 1;  // number 0 wraps past the equipped slots
        const SCharSkill* skill = self->GetEquippedSkill(slot);
        if (!validation)
            Trace(log, SRC_LOC, u"[0] : %u(%s) \"%s\"", static_cast<DWORD>(n), u"",
                  skill ? skill->current.name : u"<empty>");
        if (!skill) {
            Trace(log, SRC_LOC, u"r%u-c%u : \"%s\"(Self) の %u 番のスキルが存在していません", label.routine,
                  label.rule, self->GetNameText(), slot);
            continue;
        }
        // A skill without uses is passed over and the next candidate is tried, so candidate order
        // is the order of preference.
        if (skill->uses <= 0) {
            Trace(log, SRC_LOC, u"r%u-c%u : \"%s\"(Self) の %u 番のスキル \"%s\" の残回数が足りません", label.routine,
                  label.rule, self->GetNameText(), slot, skill->current.name);
            continue;
        }
        const DWORD range = skill->current.targetKind;
        // Keeps the index into kCodeOfRange valid; the skill is skipped and the routine goes on.
        if (range > kMaxTargetRange) {
            Trace(log, SRC_LOC, u"r%u-c%u : スキルの対象の指定が無効です。", label.routine, label.rule);
            continue;
        }
        // The first usable candidate decides, even when its target fails.
        if (range <= SKILL_TARGET_ANY_AREA) return SelectTargetByRule(factor, action->selector, slot, label);
        return SelectTargetBySkill(factor, range, slot);
    }
    // No candidate was usable, so the factor holds no skill and no target.
    return 1;
}

HRESULT CActionAI::ChooseNoAction(IActionAIUnit* unit, const SActionAIEvalContext* /*context*/) {
    CActionAIDecisionFactor* factor = nullptr;
    const HRESULT hr = CastDecisionFactor(unit, &factor);
    if (FAILED(hr)) return LogDxAndPass(SRC_LOC, hr);
    factor->SetTargetCode(AI_TARGET_NONE);
    // No rule applied: the skill slot keeps the first usable candidate of the routine's last
    // rule (every rule's action part ran), which rule data may rely on.
    return S_OK;
}
