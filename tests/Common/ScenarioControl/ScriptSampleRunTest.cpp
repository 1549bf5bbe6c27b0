// End to end: the sample game's compiled scripts, as the build packs them into "qav.arc" with
// their variable definitions, run headless through the engine's own standard and arithmetic
// command handlers, from the prologue through the lamp square and back.
#include <gtest/gtest.h>

#include <string>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "tests/support/ScriptCommandKit.h"

namespace {

TEST(ScriptSampleRunTest, TheSampleLightsTheSquareThroughEveryCommand) {
    TestSupport::CScriptCommandWorld w;
    TestSupport::CSampleScripts sample(w);
    ASSERT_TRUE(sample.Ready());
    CScenarioVariable& locals = sample.locals;
    ASSERT_EQ(w.Create(TestSupport::ScriptCommandTable(), &g_GlobalVariables, &locals), S_OK);
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"main", 0), S_OK);

    const auto value = [&locals](const char16_t* name) {
        const DWORD* slot = locals.FindValuePtr(name);
        EXPECT_NE(slot, nullptr) << "no variable";
        return slot ? static_cast<LONG>(*slot) : -1;
    };
    int frames = 0;
    while (frames < 600 && value(u"nSquareLit") == 0) {
        ASSERT_TRUE(w.Frame(16)) << "the script failed in frame " << frames;
        ++frames;
    }
    // The two timed waits (800 and 400 ms) take 75 frames of 16 ms at least.
    EXPECT_GE(frames, 75);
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
    EXPECT_EQ(std::u16string(w.Work()->GetFileName()), u"main");
    EXPECT_TRUE(w.Work()->GetParamAccess().GetParamStack().empty());
}

}  // namespace
