// The rule frame on its own: loading rule files into routines, and the order in which it asks
// its hooks. The hooks here are doubles: a condition answers its operand (0 met, 1 not met, or a
// failure), an action part its selector, and every call is written down.
#include "Game/battlepart/ai/ActionAIFrame.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/ActionAIKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

// Travels through the frame as the unit under evaluation, and the hooks cast it back to write to
// it. The cast is unchecked, so a recording frame must be given no other class of unit.
class CCallRecord : public IActionAIUnit {
public:
    std::string calls;  // "c<routine>.<rule>" per condition, "a..." per action, "n..." no action
    // Gets one character per call, in step with the entries of calls: 1 when validating, 0 when
    // evaluating.
    std::string validations;

    void Note(char hook, const SActionAIEvalContext* c, BYTE validation) {
        // Every entry ends in a space, the last one too, so expected strings need the trailing
        // space.
        calls += hook + std::to_string(c->routineId) + "." + std::to_string(c->ruleNumber) + " ";
        validations += validation ? '1' : '0';
    }
};

HRESULT RecordCondition(IActionAILogInterface*, WORD, WORD, DWORD operand, IActionAIUnit* unit, BYTE validation,
                        const SActionAIEvalContext* context) {
    static_cast<CCallRecord*>(unit)->Note('c', context, validation);
    // The cast brings back a failure code that a rule stored as an unsigned operand, so one field
    // can script met, not met and error.
    return static_cast<HRESULT>(operand);
}

HRESULT RecordAction(IActionAILogInterface*, const SActionAIAction* action, IActionAIUnit* unit, DWORD*,
                     BYTE validation, const SActionAIEvalContext* context) {
    static_cast<CCallRecord*>(unit)->Note('a', context, validation);
    // Selector 0 reads as success and 1 as an action part that yielded nothing. The DWORD output
    // is left unwritten.
    return action->selector;
}

HRESULT RecordNoAction(IActionAIUnit* unit, const SActionAIEvalContext* context) {
    // No rule applied, so the context carries none, yet its rule number is still set: one more
    // than the routine's rule count.
    EXPECT_EQ(context->rule, nullptr);
    static_cast<CCallRecord*>(unit)->Note('n', context, 0);
    return S_OK;
}

class CRecordingFrame : public CActionAIFrame {
public:
    // Installing the hooks on construction means they are in place before any test loads,
    // validates or evaluates.
    CRecordingFrame() { SetHooks(RecordCondition, RecordAction, RecordNoAction); }
};

// A rule whose conditions answer the four values and whose action part answers `action`.
SAiRuleSpec Answering(WORD routine, std::array<DWORD, AI_CONDITIONS> conditions, WORD action) {
    SAiRuleSpec spec{.routine = routine, .selector = action};
    for (DWORD i = 0; i < AI_CONDITIONS; ++i)
        spec.conditions[i].operand = conditions[i];
    return spec;
}

// Represents each rule by its first candidate, which the tests use as a label. A routine that is
// missing and one without rules both leave no entry, so callers compare the routine count as well.
std::map<WORD, std::vector<WORD>> RoutinesOf(const CActionAIFrame& frame, std::initializer_list<WORD> ids) {
    std::map<WORD, std::vector<WORD>> out;
    for (const WORD id : ids)
        if (const CActionAIRoutine* routine = frame.FindRoutine(id))
            for (DWORD i = 0; i < routine->GetRuleCount(); ++i)
                out[id].push_back(routine->GetRule(i)->action.candidates[0]);
    return out;
}

TEST(ActionAIFrameTest, RecordsGroupIntoRoutinesInFileOrderAndValidateByAscendingId) {
    LogCapture log;
    CGameDataWorld world;
    // Routine 5 appears on both sides of routine 2, so the load must collect separated records and
    // still keep candidate 1 before candidate 3.
    const Tools::SLsTable table = AiRuleTable(
        {{.routine = 5, .candidates = {1}}, {.routine = 2, .candidates = {2}}, {.routine = 5, .candidates = {3}}});
    // Each record: 42 bytes of fields and its CRC.
    EXPECT_EQ(BuildTable(table).size(), LS_HEADER_SIZE + 3 * (AI_RECORD_BYTES + 2));
    WriteAiRuleFile(world, "R", table);
    CRecordingFrame frame;
    ASSERT_EQ(frame.Load(u"ai.arc", u"R"), S_OK);
    EXPECT_EQ(frame.GetRoutineCount(), 2u);
    EXPECT_EQ(RoutinesOf(frame, {2, 5}), (std::map<WORD, std::vector<WORD>>{{2, {2}}, {5, {1, 3}}}));
    EXPECT_EQ(frame.GetArchiveName(), u"ai.arc");
    EXPECT_EQ(frame.GetEntryName(), u"R");

    CCallRecord record;
    ASSERT_EQ(frame.Validate(&record), S_OK);
    // Three rules with four conditions and one action part each make 15 calls. Routine 2 comes
    // first although the file starts with routine 5, and rule numbers start at 1 in each routine.
    EXPECT_EQ(record.calls, "c2.1 c2.1 c2.1 c2.1 a2.1 c5.1 c5.1 c5.1 c5.1 a5.1 c5.2 c5.2 c5.2 c5.2 a5.2 ");
    EXPECT_EQ(record.validations, std::string(15, '1'));
}

// Each load follows a good load of routine 9; what fails before the records are taken keeps it.
TEST(ActionAIFrameTest, AFailedLoadKeepsWhatItMust) {
    // One rule more than a routine can hold. The last one fails the load, and the AI_MAX_RULES
    // rules before it stay.
    std::vector<SAiRuleSpec> limit(AI_MAX_RULES + 1, SAiRuleSpec{.routine = 4, .candidates = {4}});
    const struct {
        const char* what;
        std::vector<SAiRuleSpec> rules;
        Tools::SLsFaults faults;
        HRESULT hr;
        std::map<WORD, std::vector<WORD>> routines;
        std::u16string entryName;
    } cases[] = {
        {"routine id 0 after two records",
         {{.routine = 3, .candidates = {1}}, {.routine = 4, .candidates = {2}}, {.routine = 0}, {.routine = 3}},
         {},
         E_INVALIDARG,
         {{3, {1}}, {4, {2}}},
         u"???"},
        {"a bad CRC", {{.routine = 3}, {.routine = 4}}, BadCrcAt(1), MakeHr(0x8007049C), {{9, {6}}}, u"Good"},
        {"a short header", {{.routine = 3}}, CutTo(20), E_FAIL, {{9, {6}}}, u"Good"},
        {"the 10001st rule of a routine", limit, {}, E_FAIL, {{4, std::vector<WORD>(AI_MAX_RULES, 4)}}, u"???"},
        {"no records", {}, {}, S_OK, {}, u"New"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CGameDataWorld world;
        WriteAiRuleFile(world, "Good", AiRuleTable({{.routine = 9, .candidates = {6}}}));
        WriteAiRuleFile(world, "New", AiRuleTable(c.rules), c.faults);
        CRecordingFrame frame;
        ASSERT_EQ(frame.Load(u"ai.arc", u"Good"), S_OK);
        EXPECT_EQ(frame.Load(u"ai.arc", u"New"), c.hr);
        // These ids cover the routines a row can leave behind: 9 from the good load, 3 and 4 from
        // the second.
        EXPECT_EQ(RoutinesOf(frame, {3, 4, 9}), c.routines);
        EXPECT_EQ(frame.GetRoutineCount(), c.routines.size());
        EXPECT_EQ(frame.GetEntryName(), c.entryName);
        // Both loads use the same archive, so its name is either that one or reset together with
        // the entry name.
        EXPECT_EQ(frame.GetArchiveName(), c.entryName == u"???" ? u"???" : u"ai.arc");
    }
}

TEST(ActionAIFrameTest, EvaluationAsksTheHooksInRuleOrder) {
    const DWORD kNo = 1;
    // A negative code, unlike the 1 of kNo: "not met" only fails its rule, while an error ends the
    // whole evaluation with that code.
    const HRESULT kBad = E_NOINTERFACE;
    // The action part is called even after a condition was not met, so whatever it writes outlives
    // a rule that does not apply. Only an error cuts the calls short: with the second condition
    // failing, the record stops at "c1.1 c1.1 ", without an action part or the no-action hook.
    const struct {
        const char* what;
        std::vector<SAiRuleSpec> rules;
        WORD routine;
        HRESULT hr;
        std::string calls;
    } cases[] = {
        {"a failed first condition still runs the rest and the action part",
         {Answering(1, {kNo, 0, 0, 0}, 0)},
         1,
         S_OK,
         "c1.1 c1.1 c1.1 c1.1 a1.1 n1.2 "},
        {"the first rule that applies wins",
         {Answering(1, {0, 0, kNo, 0}, 0), Answering(1, {0, 0, 0, 0}, 0), Answering(1, {0, 0, 0, 0}, 0)},
         1,
         S_OK,
         "c1.1 c1.1 c1.1 c1.1 a1.1 c1.2 c1.2 c1.2 c1.2 a1.2 "},
        {"an action part that yields nothing fails its rule",
         {Answering(1, {0, 0, 0, 0}, 1), Answering(1, {0, 0, 0, 0}, 0)},
         1,
         S_OK,
         "c1.1 c1.1 c1.1 c1.1 a1.1 c1.2 c1.2 c1.2 c1.2 a1.2 "},
        {"a failing condition ends the evaluation",
         {Answering(1, {0, static_cast<DWORD>(kBad), 0, 0}, 0), Answering(1, {0, 0, 0, 0}, 0)},
         1,
         kBad,
         "c1.1 c1.1 "},
        {"an unknown routine calls no hook", {Answering(1, {0, 0, 0, 0}, 0)}, 2, MakeHr(0x80070490), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CRecordingFrame frame;
        ASSERT_EQ(AddAiRules(&frame, c.rules), S_OK);
        CCallRecord record;
        EXPECT_EQ(frame.EvaluateRoutine(c.routine, &record), c.hr);
        EXPECT_EQ(record.calls, c.calls);
        // An evaluation must never hand its hooks a set validation flag.
        EXPECT_EQ(record.validations.find('1'), std::string::npos);
    }
}

TEST(ActionAIFrameTest, AnEmptyRoutineCallsTheNoActionHookWithRuleNumberOne) {
    CRecordingFrame frame;
    CActionAIRoutine* routine = nullptr;
    ASSERT_EQ(frame.CreateRoutine(3, &routine), S_OK);
    CCallRecord record;
    EXPECT_EQ(frame.EvaluateRoutine(3, &record), S_OK);
    // No rules plus one gives rule number 1, as the one-rule routine above gives "n1.2".
    EXPECT_EQ(record.calls, "n3.1 ");
}

TEST(ActionAIFrameTest, RoutinesAndRulesRefuseWhatTheyCannotHold) {
    LogCapture log;
    CRecordingFrame frame;
    CActionAIRoutine* routine = nullptr;
    // Id 0 is refused here just as it is in a rule file, where it makes the load fail.
    EXPECT_EQ(frame.CreateRoutine(0, &routine), E_INVALIDARG);
    ASSERT_EQ(frame.CreateRoutine(7, &routine), S_OK);
    CActionAIRoutine* again = nullptr;
    EXPECT_EQ(frame.CreateRoutine(7, &again), MakeHr(0x80071392));
    // The refused second creation must not replace the routine that already holds the id.
    EXPECT_EQ(frame.FindRoutine(7), routine);
    EXPECT_EQ(routine->AddRule(nullptr), E_INVALIDARG);
    const SActionAIRule rule{};
    for (DWORD i = 0; i < AI_MAX_RULES; ++i)
        ASSERT_EQ(routine->AddRule(&rule), S_OK);
    EXPECT_EQ(routine->AddRule(&rule), E_FAIL);
    EXPECT_EQ(routine->GetRuleCount(), AI_MAX_RULES);
    // Indexes start at 0, so this one lies just past the last rule of a full routine and yields
    // null.
    EXPECT_EQ(routine->GetRule(AI_MAX_RULES), nullptr);
    frame.Clear();
    EXPECT_EQ(frame.FindRoutine(7), nullptr);
    EXPECT_EQ(frame.GetEntryName(), u"???");
}

TEST(ActionAIFrameTest, MissingHooksAreRefused) {
    LogCapture log;
    CActionAIFrame bare;
    ASSERT_EQ(AddAiRules(&bare, {{.routine = 1}}), S_OK);
    CCallRecord record;
    EXPECT_EQ(bare.Validate(&record), E_PENDING);
    EXPECT_EQ(bare.EvaluateRoutine(1, &record), MakeHr(0x80040203));
    // Validation does not need the no-action hook, but an evaluation may end in it and is refused
    // without it.
    bare.SetHooks(RecordCondition, RecordAction, nullptr);
    EXPECT_EQ(bare.Validate(&record), S_OK);
    EXPECT_EQ(bare.EvaluateRoutine(1, &record), E_PENDING);
    // The five calls all come from the validation, which shows that the refused evaluation stopped
    // before its first condition.
    EXPECT_EQ(record.calls, "c1.1 c1.1 c1.1 c1.1 a1.1 ");
}

}  // namespace
