#include "Common/Initial/StartupChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/ScenarioControl/ScenarioMode.h"
#include "Common/Tasks/WaitScreen.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/main/FrameTimer.h"
#include "Lib/app/ExitError.h"
#include "Platform/win/WinSync.h"
#include "Platform/win/WinTime.h"
#include "tests/support/BootKit.h"
#include "tests/support/GateJob.h"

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
    EXPECT_NE(g_SharedScreenTexture, nullptr);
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

// The start-up job reads the clock on the worker thread while the main thread moves it. After
// each frame the main thread waits for the job's next reading without ordering itself after it
// (a relaxed count), then moves the clock, so that the two always meet.
TEST_F(StartupChainTest, TheStartupJobSeesTheClockThatFramesAdvance) {
    std::atomic<DWORD> seen{0};
    std::atomic<int> readings{0};
    w.game.onLoad = [&](IThreadJobHandlerInterface*) {
        const DWORD start = timeGetTime();
        for (int i = 0; i < 5000 && seen < 160; ++i) {
            Sleep(1);
            seen = timeGetTime() - start;
            readings.fetch_add(1, std::memory_order_relaxed);
        }
        return S_OK;
    };
    Start(InitialStateBoot);
    for (int frame = 0; frame < 5000 && State() != InitialStateDialogs; ++frame) {
        ASSERT_TRUE(w.Frame());
        const int before = readings.load(std::memory_order_relaxed);
        for (int i = 0; i < 20 && readings.load(std::memory_order_relaxed) == before; ++i)
            Sleep(1);
        w.now += 1;
    }
    EXPECT_EQ(State(), InitialStateDialogs);
    EXPECT_GE(seen, 160u);
}

using TestSupport::CGateJob;

// A screen-mode change on the main thread (Alt+Enter, the maximise box, a restore) while the
// start-up job runs leaves the job with the screen size of its posting. The start-up job waits
// behind a gate job, so that the main thread's change after the posting always overlaps it.
TEST_F(StartupChainTest, TheStartupJobKeepsTheScreenSizeOfItsPostingWhileTheModeChanges) {
    D3DPRESENT_PARAMETERS& screen = g_Graphics.m_PresentParams;
    const D3DPRESENT_PARAMETERS saved = screen;
    screen.BackBufferWidth = 800;
    screen.BackBufferHeight = 600;
    std::atomic<bool> loading{false}, gate{false};
    w.game.onLoad = [&](IThreadJobHandlerInterface*) {
        loading = true;
        return S_OK;
    };
    Start(InitialStateBoot);
    for (int frame = 0; frame < 20 && State() != InitialStatePostJob; ++frame) {
        w.WaitForChainJob();
        ASSERT_TRUE(w.Frame());
    }
    ASSERT_EQ(State(), InitialStatePostJob);
    DWORD gateJob = 0;
    ASSERT_EQ(g_ThreadWorker.Post(&gateJob, new CGateJob(&gate), 0), TJ_OK);
    ASSERT_TRUE(w.Frame());  // posts the start-up job behind the gate
    gate = true;
    UINT i = 0;
    do {
        screen.BackBufferWidth = 1280 + i % 2;
        screen.BackBufferHeight = 720;
    } while (++i < 100000 && !loading);
    w.WaitForChainJob();
    screen = saved;
    EXPECT_TRUE(loading);
    EXPECT_EQ(g_AdvObjectManager.GetWidth(), 800);
    EXPECT_EQ(g_AdvObjectManager.GetHeight(), 600);
}

// A failure of the start-up job reaches the main thread as the job's result and ends the program
// with the report of its code; a cancelled job is a plain failure.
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
    g_ScenarioSkipMode = 1;
    g_ScenarioAutoMode = 1;
    Start(GameStartState);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(State(), GameStartNew);
    EXPECT_EQ(g_ScenarioSkipMode, 0);
    EXPECT_EQ(g_ScenarioAutoMode, 0);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(State(), GameStartEnter);
    ASSERT_TRUE(w.Frame());
    EXPECT_EQ(State(), AdventureStub);
    EXPECT_EQ(w.game.Calls(), (std::vector<std::string>{"SetupLocalSaveData", "ResetLocalSaveData",
                                                        "ApplyStartScenario:0", "ClearStartScenario"}));
}

TEST_F(StartupChainTest, ARestoreReadsTheChosenSlotAndAFailedReadEndsTheProgram) {
    g_RestoreSlot = 7;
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
