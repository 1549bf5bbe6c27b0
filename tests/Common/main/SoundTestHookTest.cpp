#include "Common/main/SoundTestHook.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Common/Initial/StartupChain.h"
#include "Common/SoundControl/SndManager.h"
#include "Platform/win/WinSync.h"
#include "tests/support/BootKit.h"
#include "tests/support/LogLines.h"
#include "tests/support/ScopedEnv.h"

namespace {

using TestSupport::CBootWorld;
using TestSupport::CountLines;

// The start-up job attaches the sound manager, then registers the banks on the worker: the BGM
// waits for the whole job. Here the job is held in the game's load, after both, for as many
// frames as it takes to see that the hook stays quiet while the job runs.
TEST(SoundTestHookTest, TheBgmWaitsUntilTheStartupJobHasFinished) {
    TestSupport::CScopedEnv bgm("TALVONEX_TEST_BGM", "2");
    CBootWorld w;
    std::atomic<bool> loading{false}, gate{false};
    w.game.onLoad = [&](IThreadJobHandlerInterface*) {
        loading = true;
        for (int i = 0; i < 5000 && !gate; ++i)
            Sleep(1);
        return S_OK;
    };
    auto frame = [&] {
        EXPECT_TRUE(w.Frame());
        StepSoundTestHook();
    };
    w.Root()->SetMoveFunc(InitialStateBoot, nullptr);
    for (int i = 0; i < 5000 && !loading; ++i) {
        frame();
        Sleep(1);
    }
    ASSERT_TRUE(loading);
    ASSERT_TRUE(g_SndManager.IsAttached());
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FALSE(IsStartupJobDone());
    EXPECT_EQ(CountLines(w.log, "test hook : BGM 2"), 0u);

    gate = true;
    for (int i = 0; i < 20 && w.Root()->GetMoveFunc() != InitialStateResetSave; ++i) {
        w.WaitForChainJob();
        frame();
    }
    EXPECT_TRUE(IsStartupJobDone());
    frame();
    EXPECT_EQ(CountLines(w.log, "test hook : BGM 2 : hr="), 1u);
}

}  // namespace
