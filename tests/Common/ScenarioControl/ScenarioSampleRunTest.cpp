// End to end: the sample game's compiled script, as the build packs it into "qav.arc" with its
// variable definitions, runs in a scenario task through the test handlers, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScenarioVariable.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "tests/support/ScenarioKit.h"

namespace {

TEST(ScenarioSampleRunTest, TheSampleScriptRunsThroughEveryCommandAndWaitsWhereItSays) {
    TestSupport::CScenarioWorld w;
    TestSupport::CSampleScripts sample(w);
    ASSERT_TRUE(sample.Ready());
    CScenarioVariable& locals = sample.locals;
    // The adventure's end ends the frame, as the real one hands the adventure over to its leave
    // states; here it steps on, so that every command runs.
    std::vector<ScriptCommandHandler> table = TestSupport::TestCommandTable();
    table[SCMD_ADVENTURE_END] = TestSupport::TestYieldHandler;
    ASSERT_EQ(w.Create(table, &g_GlobalVariables, &locals), S_OK);
    ASSERT_EQ(StartScenarioAtOffset(w.task, u"main2", 0), S_OK);

    const SScenarioFileEntry* entry = w.Work()->GetFileCache().Find(u"main2");
    ASSERT_NE(entry, nullptr);
    const BYTE* stream = entry->reader.GetStream();
    const std::vector<DWORD> commands =
        TestSupport::CommandOffsets(std::vector<BYTE>(stream, stream + entry->reader.GetStreamSize()));
    ASSERT_FALSE(commands.empty());

    // Until the last command steps back to the first.
    const auto& steps = w.recorder.steps;
    const auto cameRound = [&steps] {
        return std::any_of(steps.begin(), steps.end(), [](const auto& step) { return step.wrapped; });
    };
    for (int frame = 0; frame < 200 && !cameRound(); ++frame)
        ASSERT_TRUE(w.Frame());
    ASSERT_TRUE(cameRound()) << "the script never came round";

    ASSERT_GE(steps.size(), commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].offset, commands[i]);
        EXPECT_EQ(steps[i].saved, commands[i]);
        // A frame ends exactly where a command waits.
        const bool waits =
            steps[i].id == SCMD_WAIT || steps[i].id == SCMD_YIELD || steps[i].id == SCMD_ADVENTURE_END;
        if (i + 1 < steps.size()) {
            EXPECT_EQ(steps[i + 1].frame != steps[i].frame, waits);
        }
    }
    EXPECT_GT(w.recorder.frame, 1);

    // The road ends as a game does: the clear data, the staff roll, then the adventure's end.
    std::vector<WORD> ending;
    for (size_t i = 0; i < commands.size(); ++i)
        if (steps[i].id == SCMD_GAME_CLEAR || steps[i].id == SCMD_STAFF_ROLL || steps[i].id == SCMD_ADVENTURE_END)
            ending.push_back(steps[i].id);
    EXPECT_EQ(ending, (std::vector<WORD>{SCMD_GAME_CLEAR, SCMD_STAFF_ROLL, SCMD_ADVENTURE_END}));

    // The Set commands reached the sample's variables through their definitions.
    bool changed = false;
    for (DWORD i = 0; i < locals.GetCount(); ++i)
        changed = changed || *locals.GetValuePtr(i) != 0;
    EXPECT_TRUE(changed);
}

}  // namespace
