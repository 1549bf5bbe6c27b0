// End to end: the sample game's compiled scripts, as the build packs them into "qav.arc" with
// their variable definitions, run headless through the engine's own standard, arithmetic and
// screen-object command handlers (the adventure's own commands only read; the battle is won),
// from the prologue through the lamp square and back, to the adventure's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "tests/support/ObjectScriptKit.h"

namespace {

// Each battle after the lamp square's question is won: "rv" 0, as the battle's end gives a victory
// to the script.
HRESULT WonBattleHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    DWORD* rv = GetScenarioVariable(u"rv");
    if (!rv) return E_FAIL;
    *rv = 0;
    return TestSupport::TestReadStepHandler(task, work, more);
}

// The adventure's end does not step: the real one hands the adventure over to its leave states.
int AdventureEnds = 0;
HRESULT AdventureEndHandler(CTaskInfo*, CTWork_Scenario*, bool*) {
    ++AdventureEnds;
    return S_OK;
}

TEST(ScriptSampleRunTest, TheSampleLightsTheSquareThroughEveryCommand) {
    TestSupport::CObjectScriptWorld objects;
    TestSupport::CScriptCommandWorld& w = objects.script;
    TestSupport::CSampleScripts sample(w);
    ASSERT_TRUE(sample.Ready());
    CScenarioVariable& locals = sample.locals;
    // The adventure's own commands (text, pictures, sound, effects) only read their parameters here.
    std::vector<ScriptCommandHandler> table = TestSupport::ObjectScriptCommandTable();
    for (const SScriptCommandInfo& command : SCRIPT_COMMANDS)
        if (!table[command.id]) table[command.id] = TestSupport::TestReadStepHandler;
    table[SCMD_BATTLE_START] = WonBattleHandler;
    table[SCMD_ADVENTURE_END] = AdventureEndHandler;
    AdventureEnds = 0;
    ASSERT_EQ(w.Create(table, &g_GlobalVariables, &locals), S_OK);
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"main2", 0), S_OK);

    const auto value = [&locals](const char16_t* name) {
        const DWORD* slot = locals.FindValuePtr(name);
        EXPECT_NE(slot, nullptr) << "no variable";
        return slot ? static_cast<LONG>(*slot) : -1;
    };
    int frames = 0;
    while (value(u"nSquareLit") == 0 && frames < 600) {
        ASSERT_TRUE(w.Frame(16)) << "the script failed in frame " << frames;
        ++frames;
    }
    // The lamp square's timed wait (400 ms) takes 25 frames of 16 ms at least.
    EXPECT_GE(frames, 25);
    ASSERT_EQ(value(u"nSquareLit"), 1) << "the square was never lit";
    // Back in the prologue, the road runs on to its end: the clear data and the staff roll, then
    // the adventure's end, where the script stays.
    for (int frame = 0; frame < 10 && AdventureEnds == 0; ++frame)
        ASSERT_TRUE(w.Frame(16));
    ASSERT_EQ(AdventureEnds, 1) << "the script never reached the adventure's end";
    const auto& steps = w.recorder.steps;
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[steps.size() - 2].id, SCMD_GAME_CLEAR);
    EXPECT_EQ(steps.back().id, SCMD_STAFF_ROLL);
    const size_t stepsAtTheEnd = steps.size();
    ASSERT_TRUE(w.Frame(16));
    EXPECT_EQ(AdventureEnds, 2) << "it stays on the end";
    EXPECT_EQ(steps.size(), stepsAtTheEnd) << "nothing runs past the end";

    const struct {
        const char16_t* name;
        LONG value;
    } expected[] = {
        {u"nChapter", 2},   {u"nLampsLit", 3},  {u"nPartySize", 3}, {u"nLampBits", 0xFF},
        {u"nLampBits2", 0}, {u"nLampCount", 8}, {u"nOil", 86},      {u"nWish", 43},
        {u"nCarrier", 3},   {u"nThanks", 1},    {u"nLost", 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
        EXPECT_EQ(value(e.name), e.value);
    }
    EXPECT_GE(value(u"nFortune"), 0);
    EXPECT_LE(value(u"nFortune"), 5);
    // Every call returned.
    EXPECT_EQ(w.scene.GetCallStackDepth(), 0u);
    EXPECT_EQ(std::u16string(w.Work()->GetFileName()), u"main2");
    EXPECT_TRUE(w.Work()->GetParamAccess().GetParamStack().empty());
}

}  // namespace
