#include "Common/Initial/StartupChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/main/FrameTimer.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BootKit.h"

namespace {

using TestSupport::CBootWorld;

int g_logoRuns = 0;
int g_adventureRuns = 0;

STaskResult LogoStub(CTaskInfo*) {
    ++g_logoRuns;
    return TASK_DONE;
}

STaskResult AdventureStub(CTaskInfo*) {
    ++g_adventureRuns;
    return TASK_DONE;
}

class StartupChainTest : public ::testing::Test {
protected:
    StartupChainTest() {
        g_logoRuns = 0;
        g_adventureRuns = 0;
        SetGamePartEntries(LogoStub, AdventureStub);
    }

    TaskFunc State() const { return w.Root()->GetMoveFunc(); }
    TaskFunc Resume() const { return w.Root()->GetResumeFunc(); }
    void Start(TaskFunc state) { w.Root()->SetMoveFunc(state, nullptr); }

    CBootWorld w;
};

TEST_F(StartupChainTest, WalksOneStatePerFrameAndHandsOverOnlyAfterMoreThanASecond) {
    Start(InitialStateBoot);
    struct SStep {
        TaskFunc state;
        TaskFunc resume;
    };
    const std::vector<SStep> steps = {
        {InitialStateSoundStack, nullptr},
        {InitialStateLoadSkins, nullptr},
        {InitialStateWaitJob, InitialStatePostJob},
        {InitialStatePostJob, nullptr},
        {InitialStateWaitJob, InitialStateDialogs},
        {InitialStateDialogs, nullptr},
        {InitialStateResetSave, nullptr},
        {InitialStateReady, nullptr},
        {InitialStateToLogo, nullptr},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        w.WaitForChainJob();  // the jobs are done before the frame that polls them
        ASSERT_TRUE(w.Frame()) << "frame " << i;
        EXPECT_EQ(State(), steps[i].state) << "after frame " << i;
        EXPECT_EQ(Resume(), steps[i].resume) << "after frame " << i;
    }
    EXPECT_TRUE(IsWaitScreenShown());
    EXPECT_NE(SharedScreenTexture, nullptr);
    EXPECT_FALSE(w.game.LoadRanOnMainThread());
    EXPECT_EQ(w.game.Calls(),
              (std::vector<std::string>{"CreateGameResources", "LoadOnStartupJob", "ResetLocalSaveData"}));

    // The loading took a few frames; the logo part still waits for more than 1000 ms of frame
    // time since the first state.
    DWORD before = 0;
    int frames = 0;
    while (State() == InitialStateToLogo && frames++ < 200) {
        before = g_FrameTimer.m_totalRawTime;
        ASSERT_TRUE(w.Frame());
    }
    ASSERT_EQ(State(), LogoStub);
    EXPECT_LE(before, 1000u);
    EXPECT_GT(g_FrameTimer.m_totalRawTime, 1000u);
    EXPECT_EQ(w.Root()->GetResumeFunc(), nullptr);
    EXPECT_EQ(w.Root()->GetWork(), nullptr);  // the chain's work went with the hand-over
    EXPECT_EQ(g_logoRuns, 0);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(g_logoRuns, 1);
}

// A failure of the start-up job reaches the main thread as the job's result and ends the program
// with the report of its code; a cancelled job is a plain failure. (The report keeps the first
// record of the process; each entry is logged all the same.)
TEST(StartupChainFailureTest, AFailingStartupJobEndsTheFrameWithItsReport) {
    struct SCase {
        HRESULT load;
        const char* entry;
    };
    const SCase cases[] = {
        {MakeHr(0x8007049C), "ExitErrorReprot entry : error=3, type=3, code=0x8007049c"},
        {MakeHr(0x800704C7), "ExitErrorReprot entry : error=1, type=3, code=0x80004005"},
    };
    for (const SCase& c : cases) {
        CBootWorld world;
        world.game.loadResult = c.load;
        world.Root()->SetMoveFunc(InitialStateBoot, nullptr);
        bool running = true;
        for (int frame = 0; running && frame < 20; ++frame) {
            world.WaitForChainJob();
            running = world.Frame();
        }
        EXPECT_FALSE(running) << c.entry;
        EXPECT_EQ(world.Root()->GetMoveFunc(), InitialStateWaitJob) << c.entry;
        EXPECT_TRUE(HasExitError());
        EXPECT_TRUE(world.log.HasRecord(c.entry)) << c.entry;
    }
}

TEST_F(StartupChainTest, AWorkLeftOnTheRootTaskStopsTheChain) {
    ASSERT_NE(AttachTaskWorkOf<CTWork_Initial>(w.Root()), nullptr);
    Start(InitialStateBoot);
    EXPECT_FALSE(w.Frame());
    EXPECT_TRUE(w.log.HasRecord("タスクのワークが設定されたままです。"));
    EXPECT_EQ(w.game.Calls(), std::vector<std::string>{});
}

TEST_F(StartupChainTest, NewGameResetsTheStateAndEntersTheAdventureInTheThirdFrame) {
    ScenarioSkipMode = 1;
    ScenarioAutoMode = 1;
    Start(GameStartState);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(State(), GameStartNew);
    EXPECT_EQ(ScenarioSkipMode, 0);
    EXPECT_EQ(ScenarioAutoMode, 0);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(State(), GameStartEnter);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(State(), AdventureStub);
    EXPECT_EQ(w.game.Calls(), (std::vector<std::string>{"SetupLocalSaveData", "ResetLocalSaveData",
                                                        "ApplyStartScenario:0", "ClearStartScenario"}));
}

TEST_F(StartupChainTest, ARestoreReadsTheChosenSlotAndAFailedReadEndsTheProgram) {
    restoreSlot = 7;
    Start(GameStartState);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(State(), GameStartRestore);
    // No save data is installed, so the slot can't be read.
    EXPECT_FALSE(w.Frame());
    EXPECT_TRUE(HasExitError());
    EXPECT_TRUE(w.log.HasRecord("code=0x80040203"));
}

TEST_F(StartupChainTest, ANewGameWhoseStartScenarioIsDamagedNamesSaveDamage) {
    w.game.applyResult = MakeHr(0x8007049C);
    Start(GameStartState);
    ASSERT_TRUE(w.Frame());
    EXPECT_FALSE(w.Frame());
    EXPECT_TRUE(w.log.HasRecord("ExitErrorReprot entry : error=4, type=3, code=0x8007049c"));
}

}  // namespace
