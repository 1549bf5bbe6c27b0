// The battle AI's validation and decision over a routine of 200 rules, of which only the last
// applies, against the same conditions and candidates run through the condition objects
// directly, side by side in one run. The counters give the CPU time per decision (validation
// included) of both and their ratio (AI / direct; meant to stay within 2).
#include <benchmark/benchmark.h>

#include <time.h>

#include <vector>

#include "Game/battlepart/ai/ACAIPracticeCondition.h"
#include "Game/battlepart/ai/ActionAI.h"
#include "tests/support/AiBattleChar.h"

namespace {

constexpr DWORD kRules = 200;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A self at 40 % HP with three skills (the first without uses), three opponents, time 250.
struct SBenchBattle {
    TestSupport::CAiChar self;
    TestSupport::CAiChar opponents[AI_OPPONENTS];
    CActionAIDecisionFactor factor;

    SBenchBattle() {
        self.SetHpOf(40, 100);
        self.Equip(0, SKILL_TARGET_AREA_A, 0);
        self.Equip(1, SKILL_TARGET_ANY_AREA, 5);
        self.Equip(2, SKILL_TARGET_ALL, 5);
        const LONG hp[] = {80, 30, 60};
        factor.SetRoutineId(1);
        factor.SetSelf(&self);
        for (DWORD i = 0; i < AI_OPPONENTS; ++i) {
            opponents[i].SetHpOf(hp[i], 100);
            opponents[i].SetArea(static_cast<LONG>(i));
            factor.SetOpponent(i, &opponents[i]);
        }
    }
    void Prepare() {
        factor.SetBattleTime(250);
        factor.SetPreviousTime(180);
        factor.SetPreviousSkillSlot(AI_NO_SKILL_SLOT);
    }
};

// Rules of every kind of condition, each with one condition that fails, and a last rule of none.
std::vector<SActionAIRule> MakeRules() {
    const SActionAICondition failing[] = {
        {1, AI_TEST_HP_RATE_AT_MOST, 10}, {8, AI_TEST_TIME_AT_LEAST, 5000}, {2, AI_TEST_IS_LOWEST_HP, 0},
        {7, AI_TEST_AREA_COUNT_AT_LEAST, 2}, {1, AI_TEST_PREVIOUS_SKILL_IS, 2}, {4, AI_TEST_IS_HIGHEST_VALUE, 0},
    };
    const SActionAICondition met[] = {
        {8, AI_TEST_TIME_INTERVAL, 50}, {3, AI_TEST_IS_LOWEST_HP, 0}, {2, AI_TEST_HP_RATE_AT_LEAST, 50},
    };
    std::vector<SActionAIRule> rules(kRules);
    for (DWORD i = 0; i + 1 < kRules; ++i) {
        SActionAIRule& r = rules[i];
        r.conditions[0] = met[i % 3];
        r.conditions[1] = failing[i % 6];
        r.conditions[2] = met[(i + 1) % 3];
        r.action = {static_cast<WORD>(2 + i % 3), {1, 2, 3}};
    }
    rules[kRules - 1].action = {1, {1, 3, 0}};
    return rules;
}

// ---- the same work through the condition objects

HRESULT DirectCondition(const SActionAICondition& c, CActionAIDecisionFactor* factor, BYTE validation) {
    if (c.kind == 0) return 0;
    CACAIPracticeCondition_Person person;
    CACAIPracticeCondition_Area area;
    CACAIPracticeCondition_Field field;
    CACAIPracticeConditionInterface* condition = &field;
    if (c.kind <= AI_PERSONS) {
        person.SetPerson(c.kind - 1u);
        condition = &person;
    } else if (c.kind <= AI_PERSONS + AI_AREAS) {
        area.SetArea(c.kind - AI_PERSONS - 1u);
        condition = &area;
    }
    // As a rule hands it on: a unit, checked by the condition.
    IActionAIUnit* unit = factor;
    return condition->RunTest(nullptr, c.test, c.operand, unit, validation, nullptr);
}

// 0 when a candidate was chosen.
HRESULT DirectCandidates(const SActionAIAction& action, CActionAIDecisionFactor* factor) {
    constexpr LONG kCodeOfRange[] = {1, 1, 2, 5, 6, 7, 8, 9, 10, 11};
    for (const WORD n : action.candidates) {
        const SCharSkill* skill = factor->GetSelf()->GetEquippedSkill(n - 1u);
        if (!skill || skill->uses <= 0 || skill->current.targetKind > SKILL_TARGET_ALL) continue;
        factor->SetSkillSlot(n - 1);
        factor->SetTargetCode(skill->current.targetKind <= SKILL_TARGET_ANY_AREA ? action.selector
                                                                                : kCodeOfRange[skill->current.targetKind]);
        return 0;
    }
    return 1;
}

void DirectDecision(const std::vector<SActionAIRule>& rules, CActionAIDecisionFactor* factor) {
    for (const SActionAIRule& r : rules) {
        for (const SActionAICondition& c : r.conditions)
            benchmark::DoNotOptimize(DirectCondition(c, factor, 1));
        benchmark::DoNotOptimize(DirectCandidates(r.action, factor));
    }
    for (const SActionAIRule& r : rules) {
        bool failed = false;
        for (const SActionAICondition& c : r.conditions)
            failed |= DirectCondition(c, factor, 0) == 1;
        if (DirectCandidates(r.action, factor) == 0 && !failed) break;
    }
    factor->SetPreviousTime(factor->GetBattleTime());
}

// Both runs alternate in each iteration, so that the machine's load weighs on them alike.
void BM_AiValidateAndDecide(benchmark::State& state) {
    const std::vector<SActionAIRule> rules = MakeRules();
    CActionAI ai;
    CActionAIRoutine* routine = nullptr;
    ai.CreateRoutine(1, &routine);
    for (const SActionAIRule& r : rules)
        routine->AddRule(&r);
    SBenchBattle battle;
    double aiCpu = 0;
    double directCpu = 0;
    for (auto _ : state) {
        battle.Prepare();
        double start = ThreadCpuSeconds();
        DirectDecision(rules, &battle.factor);
        directCpu += ThreadCpuSeconds() - start;
        const LONG directSlot = battle.factor.GetSkillSlot();

        battle.Prepare();
        start = ThreadCpuSeconds();
        const HRESULT hr = FAILED(ai.Validate(&battle.factor)) ? E_FAIL : ai.Decide(&battle.factor);
        aiCpu += ThreadCpuSeconds() - start;
        if (FAILED(hr) || battle.factor.GetSkillSlot() != 2 || directSlot != 2) {
            state.SkipWithError("the last rule did not decide");
            break;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ai_us"] = aiCpu * 1e6 / iterations;
    state.counters["direct_us"] = directCpu * 1e6 / iterations;
    state.counters["ratio"] = directCpu > 0 ? aiCpu / directCpu : 0;
}
BENCHMARK(BM_AiValidateAndDecide)->Unit(benchmark::kMicrosecond);

}  // namespace
