// The condition tests of the battle AI's rules. A condition looks at a person (the deciding
// character or one of its three opponents), an area (a skill row characters select) or the
// field (the battle clock), and runs one of twelve tests; each class implements the tests that
// make sense for it and refuses the others with E_NOINTERFACE (logged), in validation too.
//
// Tests answer 0 (met) or 1 (not met). In validation mode every implemented test is met at once,
// so validation finds only kinds and tests that do not exist. No test draws a random number:
// ties go to the earlier opponent slot.
#pragma once

#include "Game/battlepart/ai/ActionAIDecisionFactor.h"

constexpr DWORD AI_TESTS = 12;
constexpr DWORD AI_PERSONS = 4;  // the self, then opponents 1..3
constexpr DWORD AI_AREAS = 3;

enum EActionAITest : WORD {
    AI_TEST_ALWAYS_MET = 0,
    AI_TEST_HP_RATE_AT_LEAST = 1,
    AI_TEST_HP_RATE_AT_MOST = 2,
    AI_TEST_TIME_AT_LEAST = 3,
    AI_TEST_TIME_AT_MOST = 4,
    AI_TEST_TIME_INTERVAL = 5,
    AI_TEST_IS_HIGHEST_HP = 6,
    AI_TEST_IS_LOWEST_HP = 7,
    AI_TEST_AREA_COUNT_AT_LEAST = 8,
    AI_TEST_IS_HIGHEST_VALUE = 9,
    AI_TEST_IS_LOWEST_VALUE = 10,
    AI_TEST_PREVIOUS_SKILL_IS = 11,
};

struct SActionAITestArgs {
    IActionAILogInterface* log;
    DWORD operand;
    CActionAIDecisionFactor* factor;
    BYTE validation;
    const SActionAIEvalContext* context;
};

class CACAIPracticeConditionInterface {
public:
    virtual ~CACAIPracticeConditionInterface() = default;

    virtual HRESULT AlwaysMet(const SActionAITestArgs* args);
    virtual HRESULT HpRateAtLeast(const SActionAITestArgs* args);
    virtual HRESULT HpRateAtMost(const SActionAITestArgs* args);
    virtual HRESULT TimeAtLeast(const SActionAITestArgs* args);
    virtual HRESULT TimeAtMost(const SActionAITestArgs* args);
    virtual HRESULT TimeInterval(const SActionAITestArgs* args);
    virtual HRESULT IsHighestHp(const SActionAITestArgs* args);
    virtual HRESULT IsLowestHp(const SActionAITestArgs* args);
    virtual HRESULT AreaCountAtLeast(const SActionAITestArgs* args);
    virtual HRESULT IsHighestValue(const SActionAITestArgs* args);
    virtual HRESULT IsLowestValue(const SActionAITestArgs* args);
    virtual HRESULT PreviousSkillIs(const SActionAITestArgs* args);

    // Test 12 or above, or a unit that is not a decision factor: E_INVALIDARG. Failures logged.
    HRESULT RunTest(IActionAILogInterface* log, DWORD test, DWORD operand, IActionAIUnit* factor, BYTE validation,
                    const SActionAIEvalContext* context);
    // The same for a unit its caller has already converted.
    HRESULT RunTest(IActionAILogInterface* log, DWORD test, DWORD operand, CActionAIDecisionFactor& factor,
                    BYTE validation, const SActionAIEvalContext* context);

protected:
    // E_NOINTERFACE, logged with the test's name.
    static HRESULT InrRefuse(const char* test);
};

// Tests 1, 2, 6, 7, 9, 10, 11. Person 0 is the self, 1..3 the opponents.
class CACAIPracticeCondition_Person : public CACAIPracticeConditionInterface {
public:
    // Past 3: E_INVALIDARG.
    HRESULT SetPerson(DWORD person);
    // Null for an empty slot.
    CBattleChar* GetPersonCharacter(const CActionAIDecisionFactor* factor) const;

    HRESULT HpRateAtLeast(const SActionAITestArgs* args) override;
    HRESULT HpRateAtMost(const SActionAITestArgs* args) override;
    HRESULT IsHighestHp(const SActionAITestArgs* args) override;
    HRESULT IsLowestHp(const SActionAITestArgs* args) override;
    HRESULT IsHighestValue(const SActionAITestArgs* args) override;
    HRESULT IsLowestValue(const SActionAITestArgs* args) override;
    HRESULT PreviousSkillIs(const SActionAITestArgs* args) override;

private:
    // Met when the person leads (1..3), or is the self and nobody leads (0).
    HRESULT InrLeads(DWORD leader) const { return m_person == leader ? 0 : 1; }

    DWORD m_person = 0;
};

// Test 8: how many opponents stand in the area.
class CACAIPracticeCondition_Area : public CACAIPracticeConditionInterface {
public:
    // Past 2: E_INVALIDARG.
    HRESULT SetArea(DWORD area);

    HRESULT AreaCountAtLeast(const SActionAITestArgs* args) override;

private:
    DWORD m_area = 0;
};

// Tests 3, 4, 5 on the battle time.
class CACAIPracticeCondition_Field : public CACAIPracticeConditionInterface {
public:
    HRESULT TimeAtLeast(const SActionAITestArgs* args) override;
    HRESULT TimeAtMost(const SActionAITestArgs* args) override;
    HRESULT TimeInterval(const SActionAITestArgs* args) override;
};
