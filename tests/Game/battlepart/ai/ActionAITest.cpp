// Decisions of the battle AI: which skill slot and target code a routine gives for a situation.
#include "Game/battlepart/ai/ActionAI.h"

#include <gtest/gtest.h>

#include "Game/battlepart/ai/ACAIPracticeCondition.h"
#include "tests/support/ActionAIKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

// Slots count from 0 while rules name skills from 1, so the skill in slot 2 is candidate 3. Three
// uses by default keep a skill usable unless a row says otherwise.
struct SEquip {
    DWORD slot;
    DWORD range;
    SHORT uses = 3;
};

// Asks the self for at least 101 percent HP, which a full bar does not reach. The test itself
// exists, so validation still accepts a rule that carries it.
constexpr SAiCondition kNeverMet{1, AI_TEST_HP_RATE_AT_LEAST, 101};

// Candidates (skill numbers) and a selector, with no conditions.
SAiRuleSpec Try(std::array<WORD, AI_CANDIDATES> candidates, WORD selector = 1) {
    return {.selector = selector, .candidates = candidates};
}

// In these tests code 0 means that no rule applied, and slot 6 that no usable candidate was found.
struct SDecision {
    HRESULT hr;
    LONG slot;
    LONG code;
    bool operator==(const SDecision&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SDecision. The stream goes back to decimal after the result code, or slot and code would print
// in hex.
void PrintTo(const SDecision& d, std::ostream* os) {
    *os << "{hr " << std::hex << d.hr << std::dec << ", slot " << d.slot << ", code " << d.code << "}";
}

// Builds battle and rules anew on each call, so repeated calls share nothing. It validates first,
// so a row with a malformed condition fails there and not through a puzzling decision.
SDecision DecideIn(const SAiCast& cast, const std::vector<SEquip>& skills, const std::vector<SAiRuleSpec>& rules) {
    CAiBattle battle(cast);
    for (const SEquip& e : skills)
        EXPECT_NE(battle.self.Equip(e.slot, e.range, e.uses), nullptr);
    CActionAI ai;
    EXPECT_EQ(AddAiRules(&ai, rules), S_OK);
    EXPECT_EQ(ai.Validate(&battle.factor), S_OK);
    const HRESULT hr = ai.Decide(&battle.factor);
    return {hr, battle.factor.GetSkillSlot(), battle.factor.GetTargetCode()};
}

TEST(ActionAITest, TheFirstUsableCandidateOfTheFirstApplicableRuleDecides) {
    // Opponent 2 is present but down at 0 HP, whereas in the next cast opponent 1 is not there at
    // all. Both fail a rule that names them.
    const SAiCast downSecond{.opponentHp = {100, 0, 100}};
    const SAiCast firstEmpty{.opponentHp = {AI_EMPTY_SLOT, 100, 100}};
    // In the second row candidate 1 is usable, but selector 3 points it at the downed opponent 2.
    // That fails the whole rule without trying candidate 3; the next rule then picks slot 2, whose
    // range 9 gives code 11. An unusable candidate, by contrast, is merely passed over.
    const struct {
        const char* what;
        SAiCast cast;
        std::vector<SEquip> skills;
        std::vector<SAiRuleSpec> rules;
        SDecision expected;
    } cases[] = {
        {"numbers 0 and 7 name no slot; slot 2 of range 5", {}, {{2, 5}}, {Try({0, 7, 3})}, {S_OK, 2, 7}},
        {"range 1 at a downed opponent 2 fails the rule despite a usable third candidate",
         downSecond,
         {{0, 1}, {2, 9}},
         {Try({1, 0, 3}, 3), Try({3})},
         {S_OK, 2, 11}},
        {"an absent opponent 1 fails selector 2", firstEmpty, {{0, 2}, {1, 3}}, {Try({1}, 2), Try({2})}, {S_OK, 1, 5}},
        {"an opponent that is up is named", downSecond, {{0, 0}}, {Try({1}, 4)}, {S_OK, 0, 4}},
        {"selector 6 with range 2 aims at area 1", {}, {{0, 2}}, {Try({1}, 6)}, {S_OK, 0, 8}},
        {"a skill without uses is skipped", {}, {{0, 3, 0}, {1, 3}}, {Try({1, 2})}, {S_OK, 1, 5}},
        {"a target range past 9 is skipped", {}, {{0, 10}, {1, 4}}, {Try({1, 2})}, {S_OK, 1, 6}},
        {"candidates go in their order", {}, {{0, 8}, {1, 7}}, {Try({2, 1})}, {S_OK, 1, 9}},
        {"rules go in their order", {}, {{0, 8}, {1, 7}}, {Try({1}), Try({2})}, {S_OK, 0, 10}},
        {"a previous slot now empty fails every rule", {.previousSlot = 4}, {{0, 3}}, {Try({1})}, {S_OK, 6, 0}},
        {"a previous slot still held fails nothing", {.previousSlot = 0}, {{0, 3}}, {Try({1})}, {S_OK, 0, 5}},
        {"selector 0 fails the rule", {}, {{0, 1}, {1, 9}}, {Try({1}, 0), Try({2})}, {S_OK, 1, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const SDecision first = DecideIn(c.cast, c.skills, c.rules);
        EXPECT_EQ(first, c.expected);
        // Decides again in a second battle built from the same data, so any chance or leftover
        // state in the decision would show.
        EXPECT_EQ(DecideIn(c.cast, c.skills, c.rules), first) << "the same situation decides the same";
    }
}

TEST(ActionAITest, TargetCodesFollowTheSelectorOrTheSkillsRange) {
    // Ranges 0..2 take the selector's code; ranges 3..9 their own.
    const LONG bySelector[] = {0, 1, 2, 3, 4, 5, 8, 10, 11};
    // Entry 0 of the table only pads it so that selectors index it directly. Selectors 1 to 5 give
    // their own number, and 6, 7 and 8 give 8, 10 and 11.
    for (WORD selector = 1; selector <= 8; ++selector)
        for (DWORD range = 0; range <= 2; ++range)
            EXPECT_EQ(DecideIn({}, {{0, range}}, {Try({1}, selector)}), (SDecision{S_OK, 0, bySelector[selector]}))
                << "selector " << selector << " range " << range;
    // The first three entries are padding. From range 3 on, the code is the range plus 2, so 3
    // gives 5 and 9 gives 11.
    const LONG byRange[] = {0, 0, 0, 5, 6, 7, 8, 9, 10, 11};
    // Selector 3 stays fixed and would give code 3, which no entry read here holds, so a selector
    // that wrongly took over would be noticed.
    for (DWORD range = 3; range <= 9; ++range)
        EXPECT_EQ(DecideIn({}, {{0, range}}, {Try({1}, 3)}), (SDecision{S_OK, 0, byRange[range]})) << "range " << range;
}

// Rule data may rely on it: after a decision without an applicable rule, the skill slot holds the
// first usable candidate of the routine's last rule.
TEST(ActionAITest, WhenNoRuleAppliesTheLastRulesFirstUsableCandidateStays) {
    SAiRuleSpec first = Try({1});
    first.conditions[0] = kNeverMet;
    SAiRuleSpec last = Try({0, 3, 1});
    // Only the last condition fails, and the action part has to run all the same. Number 0 is
    // passed over and 3 finds slot 2, which stays with code 0 because no target was decided.
    last.conditions[3] = kNeverMet;
    EXPECT_EQ(DecideIn({}, {{0, 3}, {2, 6}}, {first, last}), (SDecision{S_OK, 2, 0}));
    // Numbers 4 and 5 name empty slots. The result is 6 and not slot 0 from the first rule, so
    // each rule starts its search afresh.
    last.candidates = {4, 5, 0};
    EXPECT_EQ(DecideIn({}, {{0, 3}, {2, 6}}, {first, last}), (SDecision{S_OK, 6, 0}));

    // An empty routine leaves the slot as the evaluation before it (validation too) left it.
    CAiBattle battle;
    battle.self.Equip(1, 5);
    CActionAI ai;
    ASSERT_EQ(AddAiRules(&ai, {{.routine = 1, .candidates = {2}}}), S_OK);
    CActionAIRoutine* empty = nullptr;
    ASSERT_EQ(ai.CreateRoutine(2, &empty), S_OK);
    // Validation runs the action part too, and this is what leaves slot 1 behind for the empty
    // routine to find.
    ASSERT_EQ(ai.Validate(&battle.factor), S_OK);
    battle.factor.SetRoutineId(2);
    ASSERT_EQ(ai.Decide(&battle.factor), S_OK);
    EXPECT_EQ(battle.factor.GetSkillSlot(), 1);
    EXPECT_EQ(battle.factor.GetTargetCode(), 0);
    EXPECT_EQ(battle.factor.GetPreviousSkillSlot(), 1);
}

TEST(ActionAITest, EachDecisionKeepsItsTimeAndSlotForTheNext) {
    CAiBattle battle({.time = 40});
    battle.self.Equip(3, 9);
    CActionAI ai;
    SAiRuleSpec onlyAfterSlot3 = Try({4});
    // Skill number 4 is slot 3, so the rule applies only when the decision before it ended on that
    // slot.
    onlyAfterSlot3.conditions[0] = {1, AI_TEST_PREVIOUS_SKILL_IS, 4};
    ASSERT_EQ(AddAiRules(&ai, {onlyAfterSlot3}), S_OK);
    ASSERT_EQ(ai.Validate(&battle.factor), S_OK);

    // The rule fails, and its first usable candidate stays as the slot.
    ASSERT_EQ(ai.Decide(&battle.factor), S_OK);
    EXPECT_EQ(battle.factor.GetSkillSlot(), 3);
    EXPECT_EQ(battle.factor.GetTargetCode(), 0);
    // The slot is remembered even though the rule failed, and that lets the same rule apply at the
    // next decision, where range 9 gives code 11.
    EXPECT_EQ(battle.factor.GetPreviousSkillSlot(), 3);
    EXPECT_EQ(battle.factor.GetPreviousTime(), 40u);

    battle.factor.SetBattleTime(70);
    ASSERT_EQ(ai.Decide(&battle.factor), S_OK);
    EXPECT_EQ(battle.factor.GetTargetCode(), 11);
    EXPECT_EQ(battle.factor.GetPreviousTime(), 70u);

    // The remembered slot 3 still matches the condition, but it is now empty, which fails the rule
    // before a candidate is looked at. Slot 6 is then what the next decision remembers.
    battle.self.Unequip(3);
    ASSERT_EQ(ai.Decide(&battle.factor), S_OK);
    EXPECT_EQ(battle.factor.GetSkillSlot(), 6);
    EXPECT_EQ(battle.factor.GetPreviousSkillSlot(), 6);
}

TEST(ActionAITest, TheActionPartWritesItsReasonsToTheAiLog) {
    CAiBattle battle({.previousSlot = 5});
    CAiChar& self = battle.self;
    self.Equip(0, 3, 0);
    self.Equip(1, 12);
    // The previous slot 5 has to hold a skill, or the rule would fail before any candidate is
    // examined.
    self.Equip(5, 3);
    CAiTraceLog trace;
    CActionAI ai;
    ai.SetLog(&trace);
    // Each candidate fails for its own reason: 3 names the empty slot 2, 1 the slot without uses,
    // and 2 the slot whose range 12 is past 9. The log messages give slots, one lower than these
    // numbers.
    ASSERT_EQ(AddAiRules(&ai, {{.routine = 1, .candidates = {3, 1, 2}}}), S_OK);
    ASSERT_EQ(ai.Decide(&battle.factor), S_OK);
    EXPECT_TRUE(trace.Has("[0] : 3() \"<empty>\""));
    EXPECT_TRUE(trace.Has("r1-c1 : \"\"(Self) の 2 番のスキルが存在していません"));
    EXPECT_TRUE(trace.Has("r1-c1 : \"\"(Self) の 0 番のスキル \"技0\" の残回数が足りません"));
    EXPECT_TRUE(trace.Has("r1-c1 : スキルの対象の指定が無効です。"));

    trace.lines.clear();
    // The decision above overwrote the previous slot with its own result, so it is set again
    // before slot 5 is emptied.
    battle.factor.SetPreviousSkillSlot(5);
    self.Unequip(5);
    ASSERT_EQ(ai.Decide(&battle.factor), S_OK);
    // Comparing the complete list shows that nothing else was logged: the candidates were not
    // examined.
    EXPECT_EQ(trace.lines, std::vector<std::string>{"r1-c1 : \"\"(Self) の 5 番のスキルが存在していません"});
}

TEST(ActionAITest, ValidationFindsConditionsThatDoNotExist) {
    // A kind that does not exist, or that lacks the test, gives E_NOINTERFACE; test number 12
    // exists for no kind and gives E_INVALIDARG. The last row is valid and must pass without the
    // log message.
    const struct {
        SAiCondition condition;
        HRESULT hr;
    } cases[] = {
        {{8, AI_TEST_HP_RATE_AT_LEAST, 50}, E_NOINTERFACE},
        {{9, AI_TEST_ALWAYS_MET, 0}, E_NOINTERFACE},
        {{1, 12, 0}, E_INVALIDARG},
        {{5, AI_TEST_TIME_AT_LEAST, 0}, E_NOINTERFACE},
        {{8, AI_TEST_TIME_INTERVAL, 0}, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.condition.kind << " test " << c.condition.test);
        LogCapture log;
        CAiBattle battle;
        CActionAI ai;
        // Routine 7's second rule holds the condition; routine 1 comes first and passes.
        SAiRuleSpec bad{.routine = 7, .candidates = {1}};
        bad.conditions[2] = c.condition;
        // Two good rules go first, so validation has to carry on past them and into a second
        // routine to find the bad one.
        ASSERT_EQ(AddAiRules(&ai, {Try({1}), {.routine = 7, .candidates = {1}}, bad}), S_OK);
        EXPECT_EQ(ai.Validate(&battle.factor), c.hr);
        EXPECT_EQ(log.HasRecord("指定された実行条件は無効です。: id=7, index=2"), FAILED(c.hr));
    }
}

TEST(ActionAITest, UnitsOfAnotherClassAreRefused) {
    LogCapture log;
    CAiBattle battle;
    IActionAIUnit other;
    CActionAI ai;
    ASSERT_EQ(AddAiRules(&ai, {Try({1})}), S_OK);
    // A unit of the wrong class has its own error code, distinct from the one for a null unit.
    EXPECT_EQ(ai.Validate(&other), MakeHr(0x80040204));
    EXPECT_EQ(ai.EvaluateRoutine(1, &other), MakeHr(0x80040204));
    EXPECT_EQ(ai.Validate(nullptr), E_INVALIDARG);
    EXPECT_EQ(ai.Decide(nullptr), E_INVALIDARG);
    CActionAIDecisionFactor noSelf;
    // With the routine id set, the missing self is what makes the decision fail.
    noSelf.SetRoutineId(1);
    EXPECT_EQ(ai.Decide(&noSelf), E_INVALIDARG);
    EXPECT_EQ(noSelf.SetSelf(nullptr), E_INVALIDARG);
    // Opponents are numbered 0 to 2, so 3 is refused although the character passed is valid.
    EXPECT_EQ(noSelf.SetOpponent(3, &battle.self), E_INVALIDARG);
}

}  // namespace
