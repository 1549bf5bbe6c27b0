#include "Game/battlepart/battleSubTask/BattleDrawResult.h"

#include <gtest/gtest.h>

#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleMenuKit.h"

namespace {

using TestSupport::CBattleMenuWorld;

class BattleDrawResultTest : public ::testing::Test {
protected:
    ~BattleDrawResultTest() override { ResetExitErrorReport(); }

    CWork_BattleDrawResult* Work() {
        CWork_BattleDrawResult* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
        return work;
    }

    CBattleMenuWorld w;
    CTaskInfo* slot = nullptr;
};

// The counters run linearly over 1.2 s: halfway a value of 1000 shows 500; a damage total above
// 999999 counts to 999999; a 0 shows at once. The counting sound loops until, in the step the last
// counter arrives, it stops.
TEST_F(BattleDrawResultTest, TheValuesCountUpAndTheSoundStopsWhenTheLastArrives) {
    ASSERT_EQ(StartBattleDrawResult(w.battle, &slot), S_OK);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetMvPrio(), 5033u);
    EXPECT_EQ(slot->GetDrPrio(), 5043u);
    CWork_BattleDrawResult* work = Work();
    ASSERT_EQ(work->StartCount(1234567, 1000, 0), S_OK);
    EXPECT_EQ(work->GetShownValue(2), 0) << "0 at once";
    EXPECT_TRUE(work->m_Sound.IsPlaying());
    EXPECT_TRUE(work->StepCount(600));
    EXPECT_EQ(work->GetShownValue(1), 500);
    EXPECT_TRUE(work->StepCount(599));
    EXPECT_TRUE(work->m_Sound.IsPlaying()) << "still counting";
    EXPECT_FALSE(work->StepCount(1));
    EXPECT_FALSE(work->m_Sound.IsPlaying()) << "stopped in the step the counters arrived";
    EXPECT_EQ(work->GetShownValue(0), 999999);
    EXPECT_EQ(work->GetShownValue(1), 1000);
}

// With fast-forward held the count takes 150 ms; the battle waits on it, and the panel stays.
TEST_F(BattleDrawResultTest, FastForwardCountsEightTimesFasterAndThePanelStays) {
    ASSERT_EQ(StartBattleDrawResult(w.battle, &slot), S_OK);
    ASSERT_EQ(Work()->StartCount(500, 3, 90), S_OK);
    EXPECT_FALSE(IsBattleResultCountDone(slot));
    DWORD ms = 0;
    ASSERT_TRUE(w.ui.FrameUntilEvent([&] {
        if (IsBattleResultCountDone(slot)) return true;
        w.ui.Hold(INPUT_FAST_FORWARD);
        ms += 16;
        return false;
    }));
    EXPECT_GE(ms, BATTLE_RESULT_COUNT_MS / 8);
    EXPECT_LE(ms, BATTLE_RESULT_COUNT_MS / 8 + 2 * 16);
    EXPECT_EQ(Work()->GetShownValue(0), 500);
    EXPECT_FALSE(Work()->m_Sound.IsPlaying());
    w.ui.Frame();
    EXPECT_NE(slot, nullptr) << "until the battle ends it";
    EXPECT_TRUE(IsBattleResultCountDone(nullptr));
    EXPECT_EQ(StartBattleDrawResult(nullptr, &slot), E_INVALIDARG);
}

// Headless screenshot of the counted panel: the three frames on the right with their labels and
// the numbers right-aligned in them.
TEST_F(BattleDrawResultTest, TheScreenShowsThePanelsNumbers) {
    ASSERT_EQ(StartBattleDrawResult(w.battle, &slot), S_OK);
    ASSERT_EQ(Work()->StartCount(1234567, 12, 250), S_OK);
    Work()->StepCount(BATTLE_RESULT_COUNT_MS);
    w.ui.Frame();
    EXPECT_GT(w.LitPixels(424, 30, 376, 60), 376u * 60 * 8 / 10) << "the first frame";
    EXPECT_GT(w.MarkedPixels(405, 11, 156, 28), 60u) << "its label";
    // 999999: six digits of 28 ending at x 753; 12 and 250 ending at 710.
    EXPECT_GT(w.MarkedPixels(753 - 6 * 28, 38, 6 * 28, 42), 400u) << "the damage total";
    EXPECT_GT(w.MarkedPixels(710 - 2 * 28, 108, 2 * 28, 42), 100u) << "the chain count";
    EXPECT_LT(w.MarkedPixels(710 - 5 * 28, 110, 3 * 28, 38), 20u) << "two digits only";
    EXPECT_GT(w.MarkedPixels(710 - 3 * 28, 178, 3 * 28, 42), 150u) << "the chain rate";
    EXPECT_LT(w.LitPixels(0, 300, 380, 300), 1000u) << "the left of the screen stays clear";
}

}  // namespace
