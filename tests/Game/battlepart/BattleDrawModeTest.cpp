#include "Game/battlepart/BattleDrawMode.h"

#include <gtest/gtest.h>

#include <vector>

#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleMenuKit.h"

namespace {

using TestSupport::CBattleMenuWorld;

// A banner's work stepped by hand from its first phase after loading.
void Banner(CWork_BattleDrawMode& work, DWORD mode) {
    EXPECT_TRUE(work.SetMode(mode));
    work.StartRingAndBands();
    work.m_Phase = DRAW_MODE_START;
    EXPECT_EQ(work.Step(16), DRAW_MODE_INTRO) << "the pieces start";
}

std::vector<SModeDrawItem> Items(const CWork_BattleDrawMode& work) {
    std::vector<SModeDrawItem> items(64);
    items.resize(work.CollectDraw(items.data(), static_cast<DWORD>(items.size())));
    return items;
}

// Step until the phase is reached, in steps of dt; false when it never is.
bool StepUntil(CWork_BattleDrawMode& work, EBattleDrawModePhase phase, DWORD dt = 16) {
    for (int i = 0; i < 1000 && work.m_Phase != phase; ++i) work.Step(dt);
    return work.m_Phase == phase;
}

TEST(BattleDrawModeSteps, ModeOneHasNoRingAndGreyBandsAndItsLettersFadeInTogether) {
    CWork_BattleDrawMode work;
    Banner(work, 1);
    work.Step(400);
    const std::vector<SModeDrawItem> items = Items(work);
    std::vector<const SModeDrawItem*> letters;
    for (const SModeDrawItem& item : items) {
        EXPECT_NE(item.image, DRAW_MODE_IMAGE_RING) << "no ring";
        if (item.band) {
            EXPECT_EQ(item.image, DRAW_MODE_IMAGE_LOOP2);
        }
        if (item.centred && item.source.bottom - item.source.top == 88 && item.source.right - item.source.left == 88)
            letters.push_back(&item);
    }
    ASSERT_EQ(letters.size(), 2u) << "both letters at once";
    for (const SModeDrawItem* letter : letters) {
        EXPECT_NEAR(letter->alpha, 127, 1) << "halfway through 800 ms";
        EXPECT_FLOAT_EQ(letter->scaleX, 1.0f);
        EXPECT_FALSE(letter->additive);
    }
    EXPECT_EQ(work.Step(399), DRAW_MODE_INTRO);
    EXPECT_EQ(work.Step(1), DRAW_MODE_HOLD) << "in after 800 ms";
    EXPECT_EQ(work.m_LetterAlpha[1].value >> 16, 255);
}

TEST(BattleDrawModeSteps, ModeZerosFourthLetterStartsSixHundredMillisecondsAfterTheFirst) {
    CWork_BattleDrawMode work;
    Banner(work, 0);
    EXPECT_TRUE(work.IsLetterShown(0)) << "at once";
    work.Step(399);
    EXPECT_TRUE(work.IsLetterShown(1));
    EXPECT_FALSE(work.IsLetterShown(2));
    work.Step(200);
    EXPECT_TRUE(work.IsLetterShown(2));
    EXPECT_FALSE(work.IsLetterShown(3));
    work.Step(1);
    EXPECT_TRUE(work.IsLetterShown(3));
    bool ring = false, warm = true;
    for (const SModeDrawItem& item : Items(work)) {
        ring = ring || item.image == DRAW_MODE_IMAGE_RING;
        if (item.band) warm = warm && item.image == DRAW_MODE_IMAGE_LOOP;
    }
    EXPECT_TRUE(ring);
    EXPECT_TRUE(warm);
    EXPECT_EQ(work.Step(399), DRAW_MODE_INTRO);
    EXPECT_EQ(work.Step(1), DRAW_MODE_HOLD) << "the last letter settles 400 ms after it started";
}

// In the second half of a flag mode the whole word replaces the letters and grows from 1.0 to 1.5
// while it fades out, over 800 ms; then the banner ends.
TEST(BattleDrawModeSteps, AFlagModesWordGrowsAsItFades) {
    for (const DWORD mode : {0u, 3u, 4u, 5u}) {
        SCOPED_TRACE(mode);
        CWork_BattleDrawMode work;
    Banner(work, mode);
        ASSERT_TRUE(StepUntil(work, DRAW_MODE_HOLD));
        EXPECT_EQ(work.Step(BATTLE_DRAW_MODE_HOLD_MS), DRAW_MODE_OUT);
        work.Step(400);
        const SModeCell& word = GetModeDisplayEntry(mode)->word;
        const SModeDrawItem* shown = nullptr;
        const std::vector<SModeDrawItem> items = Items(work);
        for (const SModeDrawItem& item : items)
            if (item.centred && item.source.left == word.source.left && item.source.right == word.source.right &&
                item.source.top == word.source.top)
                shown = &item;
        ASSERT_NE(shown, nullptr);
        EXPECT_FLOAT_EQ(shown->scaleX, 1.25f);
        EXPECT_NEAR(shown->alpha, 127, 1);
        EXPECT_EQ(work.Step(399), DRAW_MODE_OUT);
        EXPECT_EQ(work.Step(1), DRAW_MODE_END);
    }
}

class BattleDrawModeTest : public ::testing::Test {
protected:
    ~BattleDrawModeTest() override { ResetExitErrorReport(); }

    HRESULT Start(DWORD mode) {
        const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(BATTLE_SUBTASK_DRAW_MODE);
        return StartBattleDrawMode(w.battle, &slot, priority.move, priority.draw, mode);
    }
    CWork_BattleDrawMode* Work() {
        CWork_BattleDrawMode* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
        return work;
    }

    CBattleMenuWorld w;
    CTaskInfo* slot = nullptr;
};

TEST_F(BattleDrawModeTest, ModeSixIsRefusedAndAStartWhileTheSlotHoldsABannerDoesNothing) {
    EXPECT_EQ(Start(6), E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);
    ResetExitErrorReport();
    ASSERT_EQ(Start(5), S_OK);
    CTaskInfo* first = slot;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Start(1), S_OK);
    EXPECT_EQ(slot, first);
    EXPECT_EQ(Work()->m_Mode, 5u);
    EXPECT_EQ(first->GetMvPrio(), 5045u);
    EXPECT_EQ(first->GetDrPrio(), 5055u);
}

// The start banner runs its intro (1 s), hold (1.2 s) and fade-out (0.8 s) eight times faster with
// fast-forward held, and clears its slot with no idle frames beyond them.
TEST_F(BattleDrawModeTest, FastForwardRunsTheBannerEightTimesFaster) {
    ASSERT_EQ(Start(0), S_OK);
    DWORD ms = 0;
    ASSERT_TRUE(w.ui.FrameUntilEvent([&] {
        if (!slot) return true;
        w.ui.Hold(INPUT_FAST_FORWARD);
        ms += 16;
        return false;
    }));
    EXPECT_GE(ms, 3000u / 8);
    // Each of the three timed phases may end up to a frame late; the frames that load, start the
    // pieces and end the task come on top.
    EXPECT_LE(ms, 3000u / 8 + 7 * 16);
}

// Headless screenshot of the start banner while it holds: the plate across the middle with its
// letters, the bands above and below it, the ring's dots around the centre.
TEST_F(BattleDrawModeTest, TheScreenShowsTheStartBanner) {
    ASSERT_EQ(Start(0), S_OK);
    ASSERT_TRUE(w.ui.FrameUntilEvent([&] { return slot && Work()->m_Phase == DRAW_MODE_HOLD; }));
    w.ui.Frame();
    EXPECT_GT(w.LitPixels(144, 276, 512, 56), 512u * 56 * 8 / 10) << "the plate";
    EXPECT_GT(w.MarkedPixels(144 + 64 - 44, 283 - 44, 88, 88), 300u) << "the first letter";
    EXPECT_GT(w.MarkedPixels(144 + 453 - 44, 283 - 44, 88, 88), 300u) << "the fourth letter";
    EXPECT_GT(w.LitPixels(0, 109, 800, 18), 800u * 18 / 2) << "the top band across the screen";
    EXPECT_GT(w.LitPixels(0, 474, 800, 18), 800u * 18 / 2) << "the bottom band";
}

}  // namespace
