#include "Game/battlepart/battleSubTask/BattleDrawRunking.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Game/GameMain/GameObjects.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleMenuKit.h"
#include "tests/support/ToolRun.h"

namespace {

using TestSupport::CBattleMenuWorld;

class BattleDrawRunkingTest : public ::testing::Test {
protected:
    BattleDrawRunkingTest() {
        // The field's scene, beside the battle's archives.
        std::filesystem::copy_file(TestSupport::BinDir() / "data" / "btf.arc", w.cast.world.File("btf.arc"));
        // The bloom's textures the field draws through, as the game makes them.
        EXPECT_EQ(g_BloomTexture[0].Create(), S_OK);
        EXPECT_EQ(g_BloomTexture[1].Create(), S_OK);
        param.SetRankingIndex(0);
        param.SetField(0);
        param.InsertRanking(0, 1000, 12, 250);
        param.InsertRanking(0, 400, 3, 90);
    }
    ~BattleDrawRunkingTest() override {
        g_BloomTexture[0].Release();
        g_BloomTexture[1].Release();
        ResetExitErrorReport();
    }

    HRESULT Open() { return OpenBattleRanking(w.battle, &slot, 100, 200, &param); }
    CWork_BattleDrawRunking* Work() {
        CWork_BattleDrawRunking* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
        return work;
    }
    // Frames of 16 ms, the input given to each, until the phase is reached; the game time taken.
    DWORD FramesUntil(EBattleRankingPhase phase, ULONGLONG held = 0) {
        DWORD ms = 0;
        EXPECT_TRUE(w.ui.FrameUntilEvent([&] {
            if (!slot || Work()->m_Phase == phase) return true;
            w.ui.Hold(held);
            ms += 16;
            return false;
        }));
        return ms;
    }

    CBattleMenuWorld w;
    CBattleParam param;
    CTaskInfo* slot = nullptr;
};

// A category outside 0..14 is refused before any table is read, as are a missing parent or
// parameters; nothing is made.
TEST_F(BattleDrawRunkingTest, ACategoryOutsideTheTablesOrAMissingArgumentIsRefused) {
    for (const LONG category : {-1L, 15L, 1000L}) {
        SCOPED_TRACE(category);
        param.SetRankingIndex(category);
        EXPECT_EQ(Open(), E_INVALIDARG);
        EXPECT_EQ(slot, nullptr);
        ResetExitErrorReport();
    }
    param.SetRankingIndex(14);
    EXPECT_EQ(OpenBattleRanking(nullptr, &slot, 0, 0, &param), E_INVALIDARG);
    EXPECT_EQ(OpenBattleRanking(w.battle, &slot, 0, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(IsTaskFinished(slot));
}

// The rows count from 0 to the category's entries over 1.2 s (halfway at 0.6 s), the empty rows
// show 0 from the start; the parameters are the battle's current ones while the display lives.
TEST_F(BattleDrawRunkingTest, TheRowsCountUpToTheCategorysEntriesAndEmptyRowsShowZero) {
    ASSERT_EQ(Open(), S_OK);
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(IsTaskFinished(slot));
    EXPECT_EQ(slot->GetMvPrio(), 100u);
    EXPECT_EQ(slot->GetDrPrio(), 200u);
    EXPECT_EQ(GetRunningBattleParam(), &param);
    CWork_BattleDrawRunking* work = Work();
    EXPECT_EQ(work->GetFadeAlpha(), 255) << "from black";
    EXPECT_EQ(work->StepPhase(600, false), BATTLE_RANKING_APPEAR);
    EXPECT_EQ(work->GetShownValue(0, 0), 500);
    EXPECT_EQ(work->GetShownValue(0, 1), 6);
    EXPECT_EQ(work->GetShownValue(0, 2), 125);
    EXPECT_EQ(work->GetShownValue(1, 0), 200);
    EXPECT_EQ(work->StepPhase(600, false), BATTLE_RANKING_WAIT) << "the counts and the fade end in this step";
    const INT expected[][3] = {{1000, 12, 250}, {400, 3, 90}, {0, 0, 0}, {0, 0, 0}};
    for (DWORD row = 0; row < 4; ++row)
        for (DWORD column = 0; column < 3; ++column)
            EXPECT_EQ(work->GetShownValue(row, column), expected[row][column]) << row << "," << column;
    EXPECT_EQ(work->GetShownValue(9, 2), 0);
    EXPECT_EQ(work->GetFadeAlpha(), 0);
}

// Input while the table appears is ignored; once it stands, a decide fades it out to black over
// 800 ms and the display ends, its slot cleared and the parameters no longer current.
TEST_F(BattleDrawRunkingTest, InputWhileTheTableAppearsIsIgnoredThenADecideDismissesIt) {
    ASSERT_EQ(Open(), S_OK);
    CWork_BattleDrawRunking* work = Work();
    EXPECT_EQ(work->StepPhase(400, true), BATTLE_RANKING_APPEAR);
    EXPECT_EQ(work->StepPhase(400, true), BATTLE_RANKING_APPEAR);
    EXPECT_GT(work->GetShownValue(0, 0), 0);
    EXPECT_LT(work->GetShownValue(0, 0), 1000) << "still counting";
    EXPECT_EQ(work->StepPhase(399, false), BATTLE_RANKING_APPEAR);
    EXPECT_EQ(work->StepPhase(1, false), BATTLE_RANKING_WAIT);
    EXPECT_EQ(work->StepPhase(16, false), BATTLE_RANKING_WAIT) << "no input, no end";
    w.ui.Frame();
    ASSERT_EQ(work->m_Phase, BATTLE_RANKING_WAIT);

    w.ui.Press(INPUT_DECIDE);
    w.ui.Frame();
    ASSERT_EQ(work->m_Phase, BATTLE_RANKING_FADE_OUT);
    EXPECT_EQ(work->StepPhase(400, false), BATTLE_RANKING_FADE_OUT);
    EXPECT_NEAR(work->GetFadeAlpha(), 127, 1);
    ASSERT_TRUE(w.ui.FrameUntilEvent([&] { return IsTaskFinished(slot); }));
    EXPECT_EQ(GetRunningBattleParam(), nullptr);
}

// Holding fast-forward runs the counts, the fades and the scroll eight times faster and dismisses
// the display: (1200 + 800) / 8 ms of game time, give or take a frame or two.
TEST_F(BattleDrawRunkingTest, FastForwardRunsEightTimesFasterAndDismisses) {
    ASSERT_EQ(Open(), S_OK);
    w.ui.Hold(INPUT_FAST_FORWARD);
    const DWORD appear = FramesUntil(BATTLE_RANKING_FADE_OUT, INPUT_FAST_FORWARD);
    EXPECT_GE(appear, 1200u / 8);
    EXPECT_LE(appear, 1200u / 8 + 3 * 16);
    DWORD out = 0;
    ASSERT_TRUE(w.ui.FrameUntilEvent([&] {
        if (IsTaskFinished(slot)) return true;
        w.ui.Hold(INPUT_FAST_FORWARD);
        out += 16;
        return false;
    }));
    EXPECT_LE(out, 800u / 8 + 3 * 16);
}

TEST(BattleDrawRunkingRules, TheScrollWrapsIntoTheFieldAndOnlyStandardFieldsMove) {
    CWork_BattleDrawRunking work;
    work.StepPhase(500, false);
    EXPECT_FLOAT_EQ(work.m_Scroll, 40.0f) << "80 units a second";
    struct {
        float offset, min, max, wrapped;
    } const cases[] = {{10.5f, -100.0f, 100.0f, 10.5f}, {120.0f, -100.0f, 100.0f, -80.0f},
                       {-110.0f, -100.5f, 100.5f, 90.5f}, {100.75f, -100.0f, 100.25f, -99.25f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CWork_BattleDrawRunking::WrapScroll(c.offset, c.min, c.max), c.wrapped) << c.offset;
    for (LONG field = -1; field <= 28; ++field) {
        const bool moves = (field >= 0 && field <= 14) || field == 18 || (field >= 21 && field <= 27);
        EXPECT_EQ(CWork_BattleDrawRunking::FieldHasMotion(field), moves) << field;
    }
}

// Headless screenshot: the title banner, the column headers and the first row's numbers once the
// table stands, the scrolling field under it.
TEST_F(BattleDrawRunkingTest, TheScreenShowsTheTitleHeadersAndCountedRows) {
    ASSERT_EQ(Open(), S_OK);
    FramesUntil(BATTLE_RANKING_WAIT, INPUT_FAST_FORWARD);
    w.ui.Frame();
    EXPECT_GT(w.MarkedPixels(145, 15, 512, 48), 300u) << "the title's words";
    EXPECT_GT(w.MarkedPixels(102, 73, 268, 36), 100u) << "the first header";
    // Row 0 at (14, 106): 1000 right-aligned at x 335, four digits of 28.
    EXPECT_GT(w.MarkedPixels(335 - 4 * 28, 108, 4 * 28, 42), 200u) << "the first value";
    EXPECT_LT(w.MarkedPixels(335 - 8 * 28, 108, 4 * 28, 42), 20u) << "nothing left of its four digits";
    // Row 2 is empty: a single 0.
    EXPECT_GT(w.MarkedPixels(335 - 28, 108 + 2 * 47, 28, 42), 40u);
}

}  // namespace
