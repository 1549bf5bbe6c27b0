// End to end: the sample game's compiled scripts, as the build packs them into "qav.arc" with
// their variable definitions, run headless through the engine's own standard, arithmetic and
// screen-object command handlers (the adventure's own commands only read; the battle is won),
// from the prologue through the lamp square and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/ScenarioControl/ScenarioVariableDefs.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "tests/support/ObjectScriptKit.h"

namespace {

// The battle after the lamp square's question is won: "rv" 1, as the battle's end gives it to the script.
HRESULT WonBattleHandler(CTaskInfo* task, CTWork_Scenario* work, bool* more) {
    DWORD* rv = GetScenarioVariable(u"rv");
    if (!rv) return E_FAIL;
    *rv = 1;
    return TestSupport::TestReadStepHandler(task, work, more);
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
    // One more frame returns to the prologue, which then waits at its end.
    ASSERT_TRUE(w.Frame(16));
    ASSERT_TRUE(w.Frame(16));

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
    // Back in the prologue, every call returned.
    EXPECT_EQ(w.scene.GetCallStackDepth(), 0u);
    EXPECT_EQ(std::u16string(w.Work()->GetFileName()), u"main2");
    EXPECT_TRUE(w.Work()->GetParamAccess().GetParamStack().empty());
}

}  // namespace
