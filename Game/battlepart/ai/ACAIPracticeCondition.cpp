/*
 * Runs one numbered condition test for a person, an area or the field and answers 0, 1 or a
 * failure code. RunTest checks the number, packs the arguments into one struct and calls through a
 * table of member pointers, so a derived override runs where one exists and the base body
 * otherwise. Apart from the first test, the base bodies refuse. The highest and lowest tests share
 * one scan over the opponent slots, while the other tests read a single character, the slots or
 * the clock directly. Tests only read the decision factor, so they can run in any order within a
 * decision.
 */
#include "Game/battlepart/ai/ACAIPracticeCondition.h"

#include <climits>
#include <typeinfo>

#include "Game/battlepart/battlecommon/BattleChar.h"

namespace {

using TestFunc = HRESULT (CACAIPracticeConditionInterface::*)(const SActionAITestArgs*);
// Indexed by the test number, so the order must match EActionAITest: index 5 has to be
// TimeInterval because AI_TEST_TIME_INTERVAL is 5. The pointers name virtual methods, so a call
// through them still reaches the derived override.
constexpr TestFunc kTests[AI_TESTS] = {
    &CACAIPracticeConditionInterface::AlwaysMet,        &CACAIPracticeConditionInterface::HpRateAtLeast,
    &CACAIPracticeConditionInterface::HpRateAtMost,     &CACAIPracticeConditionInterface::TimeAtLeast,
    &CACAIPracticeConditionInterface::TimeAtMost,       &CACAIPracticeConditionInterface::TimeInterval,
    &CACAIPracticeConditionInterface::IsHighestHp,      &CACAIPracticeConditionInterface::IsLowestHp,
    &CACAIPracticeConditionInterface::AreaCountAtLeast, &CACAIPracticeConditionInterface::IsHighestValue,
    &CACAIPracticeConditionInterface::IsLowestValue,    &CACAIPracticeConditionInterface::PreviousSkillIs,
};

// Both answers count as success for FAILED, so a caller must compare with 1 to see that a test was
// not met.
HRESULT Met(bool met) {
    return met ? 0 : 1;
}

// The number (1..3) of the first present opponent whose value beats the best so far, starting
// from `best`; 0 when none does.
template <class V, class ValueOf, class Beats>
DWORD FindLeader(const CActionAIDecisionFactor* factor, V best, ValueOf valueOf, Beats beats) {
    DWORD leader = 0;
    for (DWORD i = 0; i < AI_OPPONENTS; ++i) {
        const CBattleChar* c = factor->GetOpponent(i);
        // Only empty slots are skipped; an opponent with no HP left still takes part.
        if (!c) continue;
        const V v = valueOf(*c);
        // With a start of 0 and values 50, 80, 80 the leader goes from 1 to 2 and stays 2, because
        // the third value does not beat its equal.
        if (beats(v, best)) {
            best = v;
            leader = i + 1;
        }
    }
    return leader;
}

DWORD HpOf(const CBattleChar& c) {
    return static_cast<DWORD>(c.GetHp());
}

// The character's battle value: the signed fourth value of its current stats.
LONG BattleValueOf(const CBattleChar& c) {
    SCharStats stats;
    c.GetStats(&stats, nullptr);
    return stats.value4;
}

// HP x 100 / max HP against the operand (signed); an empty slot or max HP <= 0 never meets it.
HRESULT TestHpRate(const CBattleChar* c, DWORD operand, bool atLeast) {
    // Testing the maximum here also protects the division below from a zero divisor.
    if (!c || c->GetMaxHp() <= 0) return 1;
    // The HP is widened before the multiplication so that large values cannot overflow. The
    // division drops the fraction: 999 of 1000 HP gives 99, so "at least 100" needs full HP.
    const LONGLONG rate = static_cast<LONGLONG>(c->GetHp()) * 100 / c->GetMaxHp();
    const LONG n = static_cast<LONG>(operand);
    return Met(atLeast ? rate >= n : rate <= n);
}

}  // namespace

HRESULT CACAIPracticeConditionInterface::InrRefuse(const char* test) {
    return LogHr(E_NOINTERFACE, SRC_LOC, LOG_ERROR, u"error : the condition has no test %hs", test);
}

HRESULT CACAIPracticeConditionInterface::AlwaysMet(const SActionAITestArgs*) {
    return 0;
}
HRESULT CACAIPracticeConditionInterface::HpRateAtLeast(const SActionAITestArgs*) {
    return InrRefuse("HpRateAtLeast");
}
HRESULT CACAIPracticeConditionInterface::HpRateAtMost(const SActionAITestArgs*) {
    return InrRefuse("HpRateAtMost");
}
HRESULT CACAIPracticeConditionInterface::TimeAtLeast(const SActionAITestArgs*) {
    return InrRefuse("TimeAtLeast");
}
HRESULT CACAIPracticeConditionInterface::TimeAtMost(const SActionAITestArgs*) {
    return InrRefuse("TimeAtMost");
}
HRESULT CACAIPracticeConditionInterface::TimeInterval(const SActionAITestArgs*) {
    return InrRefuse("TimeInterval");
}
HRESULT CACAIPracticeConditionInterface::IsHighestHp(const SActionAITestArgs*) {
    return InrRefuse("IsHighestHp");
}
HRESULT CACAIPracticeConditionInterface::IsLowestHp(const SActionAITestArgs*) {
    return InrRefuse("IsLowestHp");
}
HRESULT CACAIPracticeConditionInterface::AreaCountAtLeast(const SActionAITestArgs*) {
    return InrRefuse("AreaCountAtLeast");
}
HRESULT CACAIPracticeConditionInterface::IsHighestValue(const SActionAITestArgs*) {
    return InrRefuse("IsHighestValue");
}
HRESULT CACAIPracticeConditionInterface::IsLowestValue(const SActionAITestArgs*) {
    return InrRefuse("IsLowestValue");
}
HRESULT CACAIPracticeConditionInterface::PreviousSkillIs(const SActionAITestArgs*) {
    return InrRefuse("PreviousSkillIs");
}

HRESULT CACAIPracticeConditionInterface::RunTest(IActionAILogInterface* log, DWORD test, DWORD operand,
                                                 IActionAIUnit* factor, BYTE validation,
                                                 const SActionAIEvalContext* context) {
    // The null test must come first, since typeid on a dereferenced null pointer throws. The exact
    // type match is what makes the static_cast below valid.
    if (!factor || typeid(*factor) != typeid(CActionAIDecisionFactor))
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : not a decision factor");
    return RunTest(log, test, operand, *static_cast<CActionAIDecisionFactor*>(factor), validation, context);
}

HRESULT CACAIPracticeConditionInterface::RunTest(IActionAILogInterface* log, DWORD test, DWORD operand,
                                                 CActionAIDecisionFactor& factor, BYTE validation,
                                                 const SActionAIEvalContext* context) {
    // Guards the table index, as the number comes from rule data.
    if (test >= AI_TESTS) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : condition test %u", test);
    const SActionAITestArgs args{log, operand, &factor, validation, context};
    const HRESULT hr = (this->*kTests[test])(&args);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : condition test %u", test);
    return hr;
}

// ---- person

HRESULT CACAIPracticeCondition_Person::SetPerson(DWORD person) {
    if (person >= AI_PERSONS) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    m_person = person;
    return S_OK;
}

CBattleChar* CACAIPracticeCondition_Person::GetPersonCharacter(const CActionAIDecisionFactor* factor) const {
    // Persons 1..3 map to opponent indices 0..2.
    return m_person == 0 ? factor->GetSelf() : factor->GetOpponent(m_person - 1);
}

HRESULT CACAIPracticeCondition_Person::HpRateAtLeast(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    return TestHpRate(GetPersonCharacter(args->factor), args->operand, true);
}

HRESULT CACAIPracticeCondition_Person::HpRateAtMost(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    return TestHpRate(GetPersonCharacter(args->factor), args->operand, false);
}

// HP compares unsigned: an opponent at 0 HP never leads the highest, and can lead the lowest.
HRESULT CACAIPracticeCondition_Person::IsHighestHp(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    // The self's own HP is not compared. Person 0 meets this only when the scan finds no leader,
    // for example when every slot is empty or at 0 HP.
    return InrLeads(FindLeader(args->factor, DWORD{0}, HpOf, [](DWORD v, DWORD best) { return v > best; }));
}

HRESULT CACAIPracticeCondition_Person::IsLowestHp(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    // An opponent with HP from 0 to INT_MAX - 1 beats the start value, so the self meets this when
    // all slots are empty.
    return InrLeads(FindLeader(args->factor, DWORD{INT_MAX}, HpOf, [](DWORD v, DWORD best) { return v < best; }));
}

HRESULT CACAIPracticeCondition_Person::IsHighestValue(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    // Starting from the lowest LONG lets negative values lead: with -5, -2 and an empty slot,
    // person 2 meets the test.
    return InrLeads(
        FindLeader(args->factor, LONG{INT_MIN}, BattleValueOf, [](LONG v, LONG best) { return v > best; }));
}

HRESULT CACAIPracticeCondition_Person::IsLowestValue(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    return InrLeads(
        FindLeader(args->factor, LONG{INT_MAX}, BattleValueOf, [](LONG v, LONG best) { return v < best; }));
}

// The operand is the 1-based skill number of the previous decision; only the self can meet it.
HRESULT CACAIPracticeCondition_Person::PreviousSkillIs(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    if (m_person != 0 || args->operand == 0) return 1;
    // Operand 3 is met when slot 2 was used last. The 64-bit cast keeps large operands positive.
    // An operand one above the number of equipped slots matches AI_NO_SKILL_SLOT, so it is met
    // when no skill was chosen last time.
    return Met(args->factor->GetPreviousSkillSlot() == static_cast<LONGLONG>(args->operand) - 1);
}

// ---- area

HRESULT CACAIPracticeCondition_Area::SetArea(DWORD area) {
    if (area >= AI_AREAS) return LogDxAndPass(SRC_LOC, E_INVALIDARG);
    m_area = area;
    return S_OK;
}

HRESULT CACAIPracticeCondition_Area::AreaCountAtLeast(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    LONG count = 0;
    for (DWORD i = 0; i < AI_OPPONENTS; ++i) {
        const CBattleChar* c = args->factor->GetOpponent(i);
        // HP is not looked at, so an opponent who is down still counts toward the area.
        if (c && c->GetArea() == static_cast<LONG>(m_area)) ++count;
    }
    // Operand 0 is met even with no opponents present, while 4 can never be met with three slots.
    return Met(count >= static_cast<LONG>(args->operand));
}

// ---- field

HRESULT CACAIPracticeCondition_Field::TimeAtLeast(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    // Both time limits are inclusive, so at exactly the operand's time this test and TimeAtMost
    // are met together.
    return Met(args->factor->GetBattleTime() >= args->operand);
}

HRESULT CACAIPracticeCondition_Field::TimeAtMost(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    return Met(args->factor->GetBattleTime() <= args->operand);
}

// Met once a multiple of the operand was reached after the previous decision's time.
HRESULT CACAIPracticeCondition_Field::TimeInterval(const SActionAITestArgs* args) {
    if (args->validation) return 0;
    // Held in 64 bits so that the next multiple cannot wrap when the previous time is near the
    // DWORD limit.
    const ULONGLONG n = args->operand;
    // An interval of 0 is met at any time, and leaving here avoids dividing by it.
    if (n == 0) return 0;
    // With interval 30 and previous time 65 the next multiple is 90, so time 89 is not met and 90
    // is. A previous time of exactly 60 also gives 90, so one multiple does not fire twice.
    const ULONGLONG next = (args->factor->GetPreviousTime() / n + 1) * n;
    return Met(args->factor->GetBattleTime() >= next);
}
