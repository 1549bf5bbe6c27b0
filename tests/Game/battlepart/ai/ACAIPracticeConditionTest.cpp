// The condition tests of the battle AI's rules, asked through the AI's condition hook as a rule
// asks them: kinds 1..4 persons (self, opponents 1..3), 5..7 areas A..C, 8 the field.
#include "Game/battlepart/ai/ACAIPracticeCondition.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/ActionAIKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

// Both answers are success codes, so a condition that is not met differs from a refusal, whose
// HRESULT is negative. The refusal tests below rely on that sign.
constexpr HRESULT kMet = 0;
constexpr HRESULT kNotMet = 1;
constexpr WORD kSelf = 1, kOpponent1 = 2, kOpponent2 = 3, kOpponent3 = 4, kAreaA = 5, kAreaB = 6, kField = 8;

// Builds a new battle for every question, so no case inherits state from the one before. The log
// and the evaluation context are null, and validation defaults to 0, which really runs the test.
HRESULT Ask(const SAiCast& cast, WORD kind, WORD test, DWORD operand, BYTE validation = 0) {
    CAiBattle battle(cast);
    return CActionAI::TestCondition(nullptr, kind, test, operand, &battle.factor, validation, nullptr);
}

// Each row is asked twice: once for its real answer, then with validation on, where even a row
// that expects "not met" must come back as met.
TEST(ACAIPracticeConditionTest, EachTestOnItsSituations) {
    // The repeated values set up ties. With 30 30 20, opponent 1 alone is the highest, because a
    // tie goes to the earlier opponent. With 0 0 0 nobody exceeds zero, so the self is the answer.
    const std::array<LONG, 3> hp303020{30, 30, 20}, hp000{0, 0, 0}, hp0400{0, 40, 0};
    // The interval rows ask whether a multiple of the operand was reached after the previous time,
    // up to and including the current one. From 150 to 200 reaches 200, while 200 to 299 reaches
    // nothing new, as 200 was already counted. In the row past 32 bits, the multiple after
    // 0xFFFFFFFF is 0x100000000; wrapped to 0 it would wrongly count as reached.
    const struct {
        const char* what;
        // A row names only the fields its situation depends on; the others keep the defaults of
        // SAiCast.
        SAiCast cast;
        WORD kind;
        // The previous-skill test takes a skill number, which is the slot plus one: slot 2 answers
        // to 3, not to 2. Having no previous slot does not match number 0, and an opponent never
        // matches in these rows.
        WORD test;
        // The operand is unsigned, but HP rates compare signed: 0xFFFFFFFF counts as -1, so a rate
        // of 0 is already at least that.
        DWORD operand;
        HRESULT expected;
    } cases[] = {
        {"always met", {}, kAreaB, AI_TEST_ALWAYS_MET, 0, kMet},
        {"kind 0 is met untested", {}, 0, 99, 0, kMet},
        {"49 of 100 HP, at least 50", {.selfHp = 49}, kSelf, AI_TEST_HP_RATE_AT_LEAST, 50, kNotMet},
        {"50 of 100 HP, at least 50", {.selfHp = 50}, kSelf, AI_TEST_HP_RATE_AT_LEAST, 50, kMet},
        {"50 of 100 HP, at most 50", {.selfHp = 50}, kSelf, AI_TEST_HP_RATE_AT_MOST, 50, kMet},
        {"51 of 100 HP, at most 50", {.selfHp = 51}, kSelf, AI_TEST_HP_RATE_AT_MOST, 50, kNotMet},
        {"the rate truncates: 99 of 200 is 49", {.selfHp = 99, .selfMaxHp = 200}, kSelf, AI_TEST_HP_RATE_AT_MOST, 49,
         kMet},
        {"max HP 0", {.selfHp = 0, .selfMaxHp = 0}, kSelf, AI_TEST_HP_RATE_AT_MOST, 100, kNotMet},
        {"an operand above 2^31 compares signed", {.selfHp = 0}, kSelf, AI_TEST_HP_RATE_AT_LEAST, 0xFFFFFFFF, kMet},
        {"an empty person, at least", {.opponentHp = {AI_EMPTY_SLOT, 1, 1}}, kOpponent1, AI_TEST_HP_RATE_AT_LEAST, 0,
         kNotMet},
        {"an empty person, at most", {.opponentHp = {AI_EMPTY_SLOT, 1, 1}}, kOpponent1, AI_TEST_HP_RATE_AT_MOST, 100,
         kNotMet},
        {"opponent 3's rate", {.opponentHp = {100, 100, 10}}, kOpponent3, AI_TEST_HP_RATE_AT_MOST, 10, kMet},
        {"time 99, at least 100", {.time = 99}, kField, AI_TEST_TIME_AT_LEAST, 100, kNotMet},
        {"time 100, at least 100", {.time = 100}, kField, AI_TEST_TIME_AT_LEAST, 100, kMet},
        {"time 100, at most 100", {.time = 100}, kField, AI_TEST_TIME_AT_MOST, 100, kMet},
        {"time 101, at most 100", {.time = 101}, kField, AI_TEST_TIME_AT_MOST, 100, kNotMet},
        {"every 100, 150 then 199", {.time = 199, .previousTime = 150}, kField, AI_TEST_TIME_INTERVAL, 100, kNotMet},
        {"every 100, 150 then 200", {.time = 200, .previousTime = 150}, kField, AI_TEST_TIME_INTERVAL, 100, kMet},
        {"every 100, 200 then 299", {.time = 299, .previousTime = 200}, kField, AI_TEST_TIME_INTERVAL, 100, kNotMet},
        {"every 100, 200 then 300", {.time = 300, .previousTime = 200}, kField, AI_TEST_TIME_INTERVAL, 100, kMet},
        {"every 0", {.time = 0}, kField, AI_TEST_TIME_INTERVAL, 0, kMet},
        {"the next multiple past 32 bits", {.time = 0xFFFFFFFF, .previousTime = 0xFFFFFFFF}, kField,
         AI_TEST_TIME_INTERVAL, 0x80000000, kNotMet},
        {"highest HP of 30 30 20: opponent 1", {.opponentHp = hp303020}, kOpponent1, AI_TEST_IS_HIGHEST_HP, 0, kMet},
        {"highest HP of 30 30 20: not opponent 2", {.opponentHp = hp303020}, kOpponent2, AI_TEST_IS_HIGHEST_HP, 0,
         kNotMet},
        {"highest HP of 30 30 20: not the self", {.opponentHp = hp303020}, kSelf, AI_TEST_IS_HIGHEST_HP, 0, kNotMet},
        {"highest HP of 0 0 0: the self", {.opponentHp = hp000}, kSelf, AI_TEST_IS_HIGHEST_HP, 0, kMet},
        {"highest HP of 0 0 0: not opponent 1", {.opponentHp = hp000}, kOpponent1, AI_TEST_IS_HIGHEST_HP, 0, kNotMet},
        {"lowest HP of 0 40 0: opponent 1", {.opponentHp = hp0400}, kOpponent1, AI_TEST_IS_LOWEST_HP, 0, kMet},
        {"lowest HP of 0 40 0: not opponent 3", {.opponentHp = hp0400}, kOpponent3, AI_TEST_IS_LOWEST_HP, 0, kNotMet},
        {"lowest HP with nobody there: the self", {.opponentHp = {AI_EMPTY_SLOT, AI_EMPTY_SLOT, AI_EMPTY_SLOT}}, kSelf,
         AI_TEST_IS_LOWEST_HP, 0, kMet},
        {"lowest HP skips an empty slot", {.opponentHp = {AI_EMPTY_SLOT, 50, 60}}, kOpponent2, AI_TEST_IS_LOWEST_HP, 0,
         kMet},
        {"highest value of -5 -3 -3: opponent 2", {.opponentValue = {-5, -3, -3}}, kOpponent2,
         AI_TEST_IS_HIGHEST_VALUE, 0, kMet},
        {"lowest value of 7 -9 -9: opponent 2", {.opponentValue = {7, -9, -9}}, kOpponent2, AI_TEST_IS_LOWEST_VALUE, 0,
         kMet},
        {"lowest value of 7 -9 -9: not opponent 3", {.opponentValue = {7, -9, -9}}, kOpponent3,
         AI_TEST_IS_LOWEST_VALUE, 0, kNotMet},
        {"area count 0 with nobody there", {.opponentHp = {AI_EMPTY_SLOT, AI_EMPTY_SLOT, AI_EMPTY_SLOT}}, kAreaB,
         AI_TEST_AREA_COUNT_AT_LEAST, 0, kMet},
        {"two in area B, at least 2", {.opponentArea = {1, 0, 1}}, kAreaB, AI_TEST_AREA_COUNT_AT_LEAST, 2, kMet},
        {"two in area B, at least 3", {.opponentArea = {1, 0, 1}}, kAreaB, AI_TEST_AREA_COUNT_AT_LEAST, 3, kNotMet},
        {"one in area A, at least 1", {.opponentArea = {1, 0, 1}}, kAreaA, AI_TEST_AREA_COUNT_AT_LEAST, 1, kMet},
        {"an empty slot counts in no area", {.opponentHp = {AI_EMPTY_SLOT, 1, 1}, .opponentArea = {1, 0, 0}}, kAreaB,
         AI_TEST_AREA_COUNT_AT_LEAST, 1, kNotMet},
        {"previous skill 3 after slot 2", {.previousSlot = 2}, kSelf, AI_TEST_PREVIOUS_SKILL_IS, 3, kMet},
        {"previous skill 2 after slot 2", {.previousSlot = 2}, kSelf, AI_TEST_PREVIOUS_SKILL_IS, 2, kNotMet},
        {"previous skill 0 after no slot", {.previousSlot = AI_NO_SKILL_SLOT}, kSelf, AI_TEST_PREVIOUS_SKILL_IS, 0,
         kNotMet},
        {"previous skill on an opponent", {.previousSlot = 2}, kOpponent1, AI_TEST_PREVIOUS_SKILL_IS, 3, kNotMet},
    };
    LogCapture log;
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(c.cast, c.kind, c.test, c.operand), c.expected) << c.what;
        // Validation meets every test that exists without looking.
        EXPECT_EQ(Ask(c.cast, c.kind, c.test, c.operand, 1), kMet) << c.what;
    }
}

// Each kind implements its own tests and refuses the others, whether validating or not.
TEST(ACAIPracticeConditionTest, TestsAKindLacksAreRefused) {
    // The self and the opponents share one set, which is why the previous-skill test on an
    // opponent is answered "not met" above and not refused. Test 0 belongs to every kind.
    const struct {
        WORD kind;
        std::set<WORD> implemented;
    } kinds[] = {
        {kSelf, {0, 1, 2, 6, 7, 9, 10, 11}},
        {kOpponent2, {0, 1, 2, 6, 7, 9, 10, 11}},
        {7, {0, 8}},
        {kField, {0, 3, 4, 5}},
    };
    LogCapture log;
    for (const auto& k : kinds) {
        // Runs through every test number below AI_TESTS, so a newly added test has to be entered
        // in the set of each kind that implements it.
        for (WORD test = 0; test < AI_TESTS; ++test) {
            for (const BYTE validation : {0, 1}) {
                // With a default battle and operand 0, an implemented test may be met or not, so
                // only the sign of the result is checked.
                const HRESULT hr = Ask({}, k.kind, test, 0, validation);
                if (k.implemented.contains(test))
                    EXPECT_GE(hr, 0) << "kind " << k.kind << " test " << test;
                else
                    EXPECT_EQ(hr, E_NOINTERFACE) << "kind " << k.kind << " test " << test;
            }
        }
    }
    // An unknown kind is refused even for the test that is always met. Kind 0 is different: the
    // table above expects it to be met whatever the test number.
    EXPECT_EQ(Ask({}, 9, AI_TEST_ALWAYS_MET, 0), E_NOINTERFACE);
    EXPECT_EQ(Ask({}, 0xFFFF, AI_TEST_ALWAYS_MET, 0), E_NOINTERFACE);
    // Here the kind exists and the test number is one past the last, which gives a different error
    // from a test that exists but that the kind lacks.
    EXPECT_EQ(Ask({}, kSelf, AI_TESTS, 0), E_INVALIDARG);
}

TEST(ACAIPracticeConditionTest, ConditionsRefuseWhatTheyCannotName) {
    LogCapture log;
    CACAIPracticeCondition_Person person;
    // Persons count from 0 for the self, so 3 is the third opponent, at index 2 of the battle's
    // array.
    EXPECT_EQ(person.SetPerson(3), S_OK);
    EXPECT_EQ(person.SetPerson(4), E_INVALIDARG);
    CAiBattle battle;
    // The refused call with 4 must leave the earlier choice of person 3 in place.
    EXPECT_EQ(person.GetPersonCharacter(&battle.factor), &battle.opponents[2]);
    CACAIPracticeCondition_Area area;
    // Areas count from 0 as well, so 2 is the last of the three and 3 is one too many.
    EXPECT_EQ(area.SetArea(2), S_OK);
    EXPECT_EQ(area.SetArea(3), E_INVALIDARG);
    // A plain unit that is no decision factor. The test asked of it is the one that is always met,
    // so the error can only come from the check of the unit.
    IActionAIUnit notAFactor;
    EXPECT_EQ(area.RunTest(nullptr, AI_TEST_ALWAYS_MET, 0, &notAFactor, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(area.RunTest(nullptr, AI_TEST_ALWAYS_MET, 0, nullptr, 0, nullptr), E_INVALIDARG);
    // The unit is a proper factor this time, which leaves the test number as the only reason to
    // refuse.
    EXPECT_EQ(area.RunTest(nullptr, AI_TESTS, 0, &battle.factor, 0, nullptr), E_INVALIDARG);
}

}  // namespace
