/*
 * Drives the filters that lie over the battle screen through frames of chosen length and checks
 * alpha, slide position, state and drawn pixels. A fixture task stands for the battle and parents
 * the three filters, each found again by its slot. A call starts a fade or wipe, frames move it
 * on, and a step of the filter itself settles its state as covering or clear. The wait tests give
 * the battle task a move function that hands over to a resume function once the filters are idle.
 * The draw test runs one task by hand.
 */
#include "Game/battlepart/battleSubTask/BattlePlaneFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/AllocFailure.h"
#include "tests/support/BattleKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TaskKit.h"

namespace {

using TestSupport::CTaskWorld;
using TestSupport::ScriptOf;

constexpr DWORD kFilterSlots[] = {BATTLE_SUBTASK_MENU_FILTER, BATTLE_SUBTASK_WIPE_FILTER,
                                  BATTLE_SUBTASK_MAIN_FILTER};

// A task that stands for the battle, with its three filters as the battle's set-up makes them,
// drawn on the program's headless device.
class BattlePlaneFilterTest : public ::testing::Test {
protected:
    BattlePlaneFilterTest() {
        ResetExitErrorReport();
        battle = w.Make("battle");
        for (const DWORD slot : kFilterSlots) {
            const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(slot);
            EXPECT_EQ(
                CreateBattlePlaneFilter(battle, GetBattleSubTaskSlot(slot), priority.move, priority.draw),
                S_OK);
        }
        // Gives the new filters their first step without letting any time pass.
        Frame(0);
    }
    ~BattlePlaneFilterTest() override {
        ResetExitErrorReport();
        TestSupport::ResetBattleQuadDraw();
    }

    // One frame of game time; pressed and held action bits.
    void Frame(DWORD ms, ULONGLONG pressed = 0, ULONGLONG held = 0) {
        STaskFrameInput input;
        input.gameDelta = ms;
        input.pressed = pressed;
        input.held = held;
        ASSERT_TRUE(w.controller->Frame(input));
    }
    // Frames of 10 ms.
    void Run(DWORD ms) {
        // Splits the time so that the sum is exact: 135 ms runs as 13 frames of 10 and one of 5.
        for (; ms >= 10; ms -= 10)
            Frame(10);
        if (ms) Frame(ms);
    }
    static CTaskInfo* Filter(DWORD slot = BATTLE_SUBTASK_MAIN_FILTER) { return GetBattleSubTask(slot); }
    static CWork_BattlePlaneFilter* Work(DWORD slot = BATTLE_SUBTASK_MAIN_FILTER) {
        CWork_BattlePlaneFilter* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(Filter(slot), &work), S_OK);
        return work;
    }
    static INT Alpha(DWORD slot = BATTLE_SUBTASK_MAIN_FILTER) { return Work(slot)->m_Alpha.value >> 16; }
    // The ramps are 16.16 fixed point and the shift keeps the whole part. It rounds down, so
    // -800.5 reads as -801, one reason for the tolerance of 1 at halfway points.
    static INT WipeX(DWORD slot = BATTLE_SUBTASK_MAIN_FILTER) { return Work(slot)->m_Wipe.value >> 16; }
    static INT State(DWORD slot = BATTLE_SUBTASK_MAIN_FILTER) { return Work(slot)->m_State; }

    // Built before the constructor's body, which already makes tasks and steps a frame.
    CTaskWorld w;
    TestSupport::CGfxTestGraphics gfx{{.target = &g_Graphics}};
    CTaskInfo* battle = nullptr;
};

TEST_F(BattlePlaneFilterTest, AFilterIsMadeClearIdleAndShownOnceInItsSlot) {
    CTaskInfo* filter = Filter(BATTLE_SUBTASK_MENU_FILTER);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetParent(), battle);
    EXPECT_EQ(filter->GetMvPrio(), 5002u);
    EXPECT_EQ(filter->GetDrPrio(), 5012u);
    EXPECT_EQ(filter->GetStateFlags() & (TASK_FROZEN | TASK_SHOWN), TASK_FROZEN | TASK_SHOWN);
    EXPECT_TRUE(IsBattlePlaneFilterIdle(filter));
    EXPECT_EQ(IsBattlePlaneFilterClear(filter), 1);
    EXPECT_EQ(Work(BATTLE_SUBTASK_MENU_FILTER)->m_Color, 0xFF000000u);

    // The slot is filled, so the call succeeds without replacing the filter or applying the
    // priorities 1 and 1.
    EXPECT_EQ(CreateBattlePlaneFilter(battle, GetBattleSubTaskSlot(BATTLE_SUBTASK_MENU_FILTER), 1, 1), S_OK);
    EXPECT_EQ(Filter(BATTLE_SUBTASK_MENU_FILTER), filter);
    EXPECT_EQ(filter->GetMvPrio(), 5002u) << "a filled slot: nothing made";
    TestSupport::LogCapture log;
    EXPECT_EQ(CreateBattlePlaneFilter(nullptr, GetBattleSubTaskSlot(BATTLE_SUBTASK_MENU_FILTER), 1, 1),
              E_INVALIDARG);
    EXPECT_TRUE(log.HasRecord("引数が不正 "));

    // An empty slot of its own: with the filled one the call would return S_OK before it came to
    // allocate.
    CTaskInfo* slot = nullptr;
    {
        // The refusal lasts for this block alone, so the checks and the log after it can allocate
        // again.
        TestSupport::CAllocFailure refuse;
        EXPECT_EQ(CreateBattlePlaneFilter(battle, &slot, 1, 1), E_OUTOFMEMORY);
    }
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(log.HasRecord("タスクのメモリ確保に失敗")) << "the filter's own words, not the sub-tasks' shared text";
}

// Each fade from the state its set-up leaves: the alpha right after the call, halfway, and at the
// end, with the state it settles in.
TEST_F(BattlePlaneFilterTest, FadesRampTheirAlphaOverTheFramesGameTime) {
    // The given alpha is the end of a covering ramp but the start of an uncovering one. Uncovering
    // at 200 a filter covered at 100 jumps to 200, passes 100 at half time and ends at 0. In the
    // last row the fade already under way began at 240, so the new one climbs from 40 over 140 to
    // 240 and still settles as clear.
    const struct {
        const char* what;
        std::function<void(CTaskInfo*)> before;
        INT clearFlag;
        BYTE alpha;
        INT first, half, last, settled;
    } rows[] = {
        {"covering a clear filter starts from 0", [](CTaskInfo*) {}, 0, 128, 0, 64, 128,
         BATTLE_FILTER_COVERING},
        {"covering a covered filter starts from its alpha",
         [](CTaskInfo* f) { SetBattlePlaneFilter(f, 0, 0xFF000000, 100); }, 0, 200, 100, 150, 200,
         BATTLE_FILTER_COVERING},
        {"uncovering a covered filter starts from the given alpha",
         [](CTaskInfo* f) { SetBattlePlaneFilter(f, 0, 0xFF000000, 100); }, 1, 200, 200, 100, 0,
         BATTLE_FILTER_CLEAR},
        {"uncovering an uncovering filter ends at its alpha",
         [](CTaskInfo* f) { FadeBattlePlaneFilter(f, 1000, 1, 0xFF000000, 240); }, 1, 40, 40, 140, 240,
         BATTLE_FILTER_CLEAR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CTaskInfo* filter = Filter();
        SetBattlePlaneFilter(filter, 1, 0xFF000000, 0);
        Frame(0);
        row.before(filter);
        // No time passes here, so the 1000 ms fade of the last row is still at its starting 240
        // when the tested fade begins.
        Frame(0);
        ASSERT_EQ(FadeBattlePlaneFilter(filter, 400, row.clearFlag, 0xFF204060, row.alpha), S_OK);
        EXPECT_EQ(Alpha(), row.first);
        EXPECT_EQ(State(), BATTLE_FILTER_FADING);
        EXPECT_EQ(Work()->m_Color, 0xFF204060u);
        EXPECT_EQ(IsBattlePlaneFilterClear(filter), row.clearFlag);
        Run(200);
        EXPECT_NEAR(Alpha(), row.half, 1);  // the 16.16 step is truncated
        EXPECT_FALSE(IsBattlePlaneFilterIdle(filter));
        Run(200);
        EXPECT_EQ(Alpha(), row.last);
        EXPECT_EQ(State(), row.settled);
        EXPECT_TRUE(IsBattlePlaneFilterIdle(filter));
    }
}

TEST_F(BattlePlaneFilterTest, FastForwardDoesNotSpeedAFilterUp) {
    ASSERT_EQ(FadeBattlePlaneFilter(Filter(), 400, 0, 0xFF000000, 200), S_OK);
    // A quarter of 400 ms gives a quarter of 200, which is 50, whether or not fast-forward is
    // held.
    Frame(100, 0, INPUT_FAST_FORWARD);
    EXPECT_EQ(Alpha(), 50);
}

// A duration of 0 or a finish shows the end at once; the state settles at the filter's next step.
TEST_F(BattlePlaneFilterTest, AnEndReachedAtOnceSettlesAtTheNextStep) {
    const struct {
        const char* what;
        std::function<void(CTaskInfo*)> run;
        INT alpha;
    } rows[] = {
        {"duration 0", [](CTaskInfo* f) { FadeBattlePlaneFilter(f, 0, 0, 0xFF000000, 255); }, 255},
        {"set", [](CTaskInfo* f) { SetBattlePlaneFilter(f, 0, 0xFF000000, 90); }, 90},
        {"finished fade",
         [](CTaskInfo* f) {
             // Far longer than the test runs, so 180 can come from the finish alone.
             FadeBattlePlaneFilter(f, 5000, 0, 0xFF000000, 180);
             EXPECT_EQ(FinishBattlePlaneFilter(f), 1);
         },
         180},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetBattlePlaneFilter(Filter(), 1, 0xFF000000, 0);
        Frame(0);
        row.run(Filter());
        EXPECT_EQ(Alpha(), row.alpha);
        // The alpha is at its end before the state is: the filter has to step once more, even by 0
        // ms, to leave fading.
        EXPECT_EQ(State(), BATTLE_FILTER_FADING);
        Frame(0);
        EXPECT_EQ(State(), BATTLE_FILTER_COVERING);
    }
}

TEST_F(BattlePlaneFilterTest, WipesSlideAcrossSixteenHundredPixelsAsTheirAlphaRamps) {
    const struct {
        const char* what;
        HRESULT (*wipe)(CTaskInfo*, INT, INT);
        INT clearFlag;
        INT state;
        // Covering slides in from 1600 pixels off one side and stops at 0; uncovering starts at 0
        // and leaves by the other side, so left to right gives -1600 to 0 and then 0 to 1600.
        INT firstX, halfX, lastX;
        INT firstAlpha, lastAlpha;
        INT settled;
    } rows[] = {
        {"covering left to right", WipeBattlePlaneFilter, 0, BATTLE_FILTER_WIPE_RIGHT, -1600, -800, 0, 0, 255,
         BATTLE_FILTER_COVERING},
        {"uncovering left to right", WipeBattlePlaneFilter, 1, BATTLE_FILTER_WIPE_RIGHT, 0, 800, 1600, 255, 0,
         BATTLE_FILTER_CLEAR},
        {"covering right to left", WipeBattlePlaneFilterBack, 0, BATTLE_FILTER_WIPE_LEFT, 1600, 800, 0, 0,
         255, BATTLE_FILTER_COVERING},
        {"uncovering right to left", WipeBattlePlaneFilterBack, 1, BATTLE_FILTER_WIPE_LEFT, 0, -800, -1600,
         255, 0, BATTLE_FILTER_CLEAR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CTaskInfo* filter = Filter(BATTLE_SUBTASK_WIPE_FILTER);
        // Green at full alpha goes in first so that the wipe's own black and starting alpha show:
        // a covering wipe must drop the alpha from 255 to 0 before it ramps.
        SetBattlePlaneFilter(filter, 0, 0xFF00FF00, 255);
        ASSERT_EQ(row.wipe(filter, 270, row.clearFlag), S_OK);
        EXPECT_EQ(Work(BATTLE_SUBTASK_WIPE_FILTER)->m_Color, 0xFF000000u);
        EXPECT_EQ(State(BATTLE_SUBTASK_WIPE_FILTER), row.state);
        EXPECT_EQ(WipeX(BATTLE_SUBTASK_WIPE_FILTER), row.firstX);
        EXPECT_EQ(Alpha(BATTLE_SUBTASK_WIPE_FILTER), row.firstAlpha);
        EXPECT_EQ(IsBattlePlaneFilterClear(filter), row.clearFlag);
        Run(135);
        EXPECT_NEAR(WipeX(BATTLE_SUBTASK_WIPE_FILTER), row.halfX, 1);
        Run(135);
        EXPECT_EQ(WipeX(BATTLE_SUBTASK_WIPE_FILTER), row.lastX);
        EXPECT_EQ(Alpha(BATTLE_SUBTASK_WIPE_FILTER), row.lastAlpha);
        EXPECT_EQ(State(BATTLE_SUBTASK_WIPE_FILTER), row.settled);
    }
}

TEST_F(BattlePlaneFilterTest, TheBattlesWipeRunsRightAtTheOpeningStepAndLeftAfterIt) {
    const struct {
        LONG step;
        INT wipeIn;
        INT state;
        INT firstX;
    } rows[] = {
        {0, 1, BATTLE_FILTER_WIPE_RIGHT, 0},
        {0, 0, BATTLE_FILTER_WIPE_RIGHT, -1600},
        {3, 1, BATTLE_FILTER_WIPE_LEFT, 0},
        {3, 0, BATTLE_FILTER_WIPE_LEFT, 1600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "step " << row.step << " in " << row.wipeIn);
        // The direction comes from this shared step, not from the arguments: step 0 runs right and
        // step 3 runs left, while wipeIn 1 uncovers from 0 and wipeIn 0 covers from the edge.
        g_BattleCtrl.SetStep(row.step);
        ASSERT_EQ(BattleWipe(200, row.wipeIn), S_OK);
        EXPECT_EQ(State(BATTLE_SUBTASK_WIPE_FILTER), row.state);
        EXPECT_EQ(WipeX(BATTLE_SUBTASK_WIPE_FILTER), row.firstX);
        EXPECT_EQ(IsBattlePlaneFilterClear(Filter(BATTLE_SUBTASK_WIPE_FILTER)), row.wipeIn);
    }
    // The control object is global, so the step is put back for later tests.
    g_BattleCtrl.ResetAll();
}

// The battle's wait: the move function of the battle task until the three filters are idle, then
// its resume function.
class BattlePlaneFilterWaitTest : public BattlePlaneFilterTest {
protected:
    void Wait() {
        ScriptOf(battle)->onMove = [this](CTaskInfo*) {
            ++resumed;
            return TASK_DONE;
        };
        battle->SetMoveFunc(WaitBattlePlaneFilters, TestSupport::ScriptMoveFunc);
    }
    bool Waiting() const { return battle->GetMoveFunc() == WaitBattlePlaneFilters; }
    int resumed = 0;
};

TEST_F(BattlePlaneFilterWaitTest, EndsAtOnceWhenTheFiltersAreIdle) {
    SetBattlePlaneFilter(Filter(), 0, 0xFF000000, 255);
    Frame(0);
    Wait();
    // The first frame just swaps the move function, and the resume function runs in the next one.
    Frame(16);
    EXPECT_FALSE(Waiting());
    Frame(16);
    EXPECT_EQ(resumed, 1);
}

TEST_F(BattlePlaneFilterWaitTest, LastsWhileAFilterFadesAndAPressFinishesEveryFade) {
    const struct {
        const char* what;
        ULONGLONG pressed, released, held;
    } rows[] = {
        {"decide", INPUT_DECIDE, 0, 0},
        {"cancel", INPUT_CANCEL, 0, 0},
        {"a released click", 0, INPUT_LEFT_CLICK, 0},
        {"held fast-forward", 0, 0, INPUT_FAST_FORWARD},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one fixture and one counter, and the loop below ends on the counter.
        resumed = 0;
        // Three lengths, of which none ends within the 110 ms that pass before the check, so the
        // ends seen there come from the press.
        FadeBattlePlaneFilter(Filter(BATTLE_SUBTASK_MAIN_FILTER), 800, 0, 0xFF000000, 255);
        FadeBattlePlaneFilter(Filter(BATTLE_SUBTASK_MENU_FILTER), 270, 0, 0xFF000000, 128);
        WipeBattlePlaneFilter(Filter(BATTLE_SUBTASK_WIPE_FILTER), 500, 1);
        Wait();
        Run(100);
        EXPECT_TRUE(Waiting());
        // Built by hand because Frame does not pass on released bits.
        STaskFrameInput input;
        input.gameDelta = 10;
        input.pressed = row.pressed;
        input.released = row.released;
        input.held = row.held;
        ASSERT_TRUE(w.controller->Frame(input));
        EXPECT_EQ(Alpha(BATTLE_SUBTASK_MAIN_FILTER), 255);
        EXPECT_EQ(Alpha(BATTLE_SUBTASK_MENU_FILTER), 128);
        EXPECT_EQ(WipeX(BATTLE_SUBTASK_WIPE_FILTER), 1600);
        // Frames of 0 ms, so no fade could run out by time while the battle resumes.
        ASSERT_TRUE(TestSupport::StepUntil([&] { return resumed > 0; }, [&] { Frame(0); }));
        EXPECT_TRUE(IsBattlePlaneFilterIdle(Filter(BATTLE_SUBTASK_WIPE_FILTER)));
        // Back to clear for the next row.
        for (const DWORD slot : kFilterSlots)
            SetBattlePlaneFilter(Filter(slot), 1, 0xFF000000, 0);
        Frame(0);
    }
}

TEST_F(BattlePlaneFilterWaitTest, WithoutAPressItEndsWithTheLongestFade) {
    FadeBattlePlaneFilter(Filter(BATTLE_SUBTASK_MAIN_FILTER), 800, 0, 0xFF000000, 255);
    FadeBattlePlaneFilter(Filter(BATTLE_SUBTASK_MENU_FILTER), 270, 0, 0xFF000000, 128);
    Wait();
    // By 700 ms the 270 ms fade has settled while the 800 ms one still runs: the wait needs all
    // the filters idle, not one.
    Run(700);
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(State(BATTLE_SUBTASK_MENU_FILTER), BATTLE_FILTER_COVERING);
    ASSERT_TRUE(TestSupport::StepUntil([&] { return resumed > 0; }, [&] { Frame(10); }));
    EXPECT_EQ(Alpha(BATTLE_SUBTASK_MAIN_FILTER), 255);
}

TEST_F(BattlePlaneFilterTest, AnEndedFilterIsReleasedAtItsNextMoveAndItsSlotCleared) {
    CTaskInfo* filter = Filter(BATTLE_SUBTASK_WIPE_FILTER);
    ASSERT_EQ(EndBattlePlaneFilter(filter), S_OK);
    // Ending just swaps the filter's move function; the task and its slot stay until that function
    // runs in a later frame.
    EXPECT_EQ(filter->GetMoveFunc(), EndBattleSubTask);
    ASSERT_TRUE(
        TestSupport::StepUntil([] { return !Filter(BATTLE_SUBTASK_WIPE_FILTER); }, [&] { Frame(16); }));
    EXPECT_NE(Filter(BATTLE_SUBTASK_MAIN_FILTER), nullptr);
}

TEST_F(BattlePlaneFilterTest, ANullFilterIsRefusedWithoutEffect) {
    // The calls run while the table is built; the loop merely compares their codes. Ending is the
    // one that answers E_INVALIDARG.
    const struct {
        const char* what;
        HRESULT hr;
        HRESULT expected;
    } rows[] = {
        {"fade", FadeBattlePlaneFilter(nullptr, 10, 0, 0, 255), E_FAIL},
        {"set", SetBattlePlaneFilter(nullptr, 0, 0, 255), E_FAIL},
        {"wipe", WipeBattlePlaneFilter(nullptr, 10, 0), E_FAIL},
        {"wipe back", WipeBattlePlaneFilterBack(nullptr, 10, 0), E_FAIL},
        {"finish", FinishBattlePlaneFilter(nullptr), E_FAIL},
        {"end", EndBattlePlaneFilter(nullptr), E_INVALIDARG},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.hr, row.expected);
    }
    EXPECT_EQ(IsBattlePlaneFilterClear(nullptr), 0);
    EXPECT_FALSE(IsBattlePlaneFilterIdle(nullptr));
}

// What a filter puts over a white screen on the program's headless device, with the sample's
// battle pictures, drawn by the draw function its state installed. A wipe is seen halfway.
TEST(BattlePlaneFilterDrawTest, AFilterDarkensTheScreenByItsStateAndItsWipe) {
    TestSupport::CBattleSampleWorld sample;
    ASSERT_NE(GetBattleTexture(BATTLE_TEXTURE_BLACK_OUT), nullptr);

    CTaskInfo task;
    CWork_BattlePlaneFilter work;
    task.SetWork(&work);
    // Moves a wipe that has just begun to a chosen place in 16.16 units; the remaining 1 keeps its
    // ramp unfinished.
    const auto halfway = [&](INT x) {
        work.m_Wipe.value = x * 65536;
        work.m_Wipe.remaining = 1;
    };
    const struct {
        const char* what;
        std::function<void()> run;
        // Grey is read from the blue channel, so red over white counts as 0 like black, and black
        // at 128 leaves 255 - 128 = 127.
        std::vector<std::pair<int, int>> greys;  // column of row 300, its grey
        int darker = -1, lighter = -1;           // two columns across a soft edge
    } rows[] = {
        {"fading black at 128",
         [&] { FadeBattlePlaneFilter(&task, 0, 0, 0xFF000000, 128); },
         {{0, 127}, {400, 127}, {799, 127}}},
        {"covering red",
         [&] {
             SetBattlePlaneFilter(&task, 0, 0xFFFF0000, 255);
             // The move step settles the state and with it the draw function; the fading row
             // leaves it out so as to draw with the fading state's own.
             task.RunMove();
         },
         {{0, 0}, {799, 0}}},
        {"clear",
         [&] {
             SetBattlePlaneFilter(&task, 1, 0xFF000000, 255);
             task.RunMove();
         },
         {{0, 255}, {799, 255}}},
        {"covering from the left",
         [&] {
             WipeBattlePlaneFilter(&task, 270, 0);
             halfway(-400);
         },
         {{0, 0}, {424, 0}},
         500,
         790},
        {"uncovering to the right",
         [&] {
             WipeBattlePlaneFilter(&task, 270, 1);
             halfway(400);
         },
         {{395, 0}, {799, 0}},
         300,
         10},
        {"covering from the right",
         [&] {
             // Same picture as uncovering to the right: the offset decides what is drawn, not the
             // direction or the flag.
             WipeBattlePlaneFilterBack(&task, 270, 0);
             halfway(400);
         },
         {{395, 0}, {799, 0}},
         300,
         10},
        {"uncovering to the left",
         [&] {
             WipeBattlePlaneFilterBack(&task, 270, 1);
             halfway(-400);
         },
         {{0, 0}, {424, 0}},
         500,
         790},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.run();
        TestSupport::CTestFrame frame(sample.world.gfx, RGB(255, 255, 255), false);
        EXPECT_EQ(task.RunDraw(), TASK_DONE);
        const std::vector<DWORD> pixels = frame.End();
        const auto blue = [&](int x) { return static_cast<int>(pixels[300 * 800 + x] & 0xFF); };
        for (const auto& [x, grey] : row.greys) {
            SCOPED_TRACE(x);
            EXPECT_NEAR(blue(x), grey, 2);
        }
        // A negative column marks a row without a soft edge. Elsewhere the edge must let some
        // white through and grow lighter away from the filter.
        if (row.darker >= 0) {
            EXPECT_GT(blue(row.darker), 0) << "the soft edge shows the screen through";
            EXPECT_GT(blue(row.lighter), blue(row.darker));
            EXPECT_LT(blue(row.lighter), 255);
        }
    }
    // Without its soft edge a wipe draws nothing.
    ClearBattleTextures();
    WipeBattlePlaneFilter(&task, 270, 0);
    halfway(-400);
    TestSupport::CTestFrame frame(sample.world.gfx, RGB(255, 255, 255), false);
    EXPECT_EQ(task.RunDraw(), TASK_DONE);
    // Column 100 lies between columns 0 and 424, which were black at this offset while the
    // pictures were loaded, so white here means that nothing was drawn.
    EXPECT_EQ(frame.End()[300 * 800 + 100] & 0xFFFFFF, 0xFFFFFFu);
    // The work is a local and is destroyed before the task, so the task must not keep the pointer.
    task.SetWork(nullptr);
}

}  // namespace
