#include "Game/StaffRole/StaffRoll.h"

#include <gtest/gtest.h>

#include "Common/SoundControl/SndObject.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Game/StaffRole/StaffRollWork.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/RecordingSoundKit.h"
#include "tests/support/StaffRollKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using TestSupport::CRecordingSoundManager;
using TestSupport::CWindowUiWorld;

constexpr DWORD kBlue = TestSupport::kStaffRollBlue;
constexpr DWORD kWhite = TestSupport::kStaffRollWhite;

class StaffRollTest : public ::testing::Test {
protected:
    StaffRollTest() { TestSupport::WriteStaffRollPack(world.dir); }
    ~StaffRollTest() override { EndTask(m_Slot); }

    // The staff roll task on its own, its work, once it is rolling.
    CTWork_StaffRole* Start(DWORD variant) {
        EXPECT_EQ(StartStaffRollWork(&m_Slot, nullptr, variant), S_OK);
        CTWork_StaffRole* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(m_Slot, &work), S_OK);
        EXPECT_TRUE(world.FrameUntil([&] { return work->Phase() == SR_PHASE_ROLL; }, 3));
        return work;
    }
    bool Running() const { return IsTaskAlive(m_Slot); }
    // The BGM requests so far, as (operation, number, fade).
    std::vector<std::tuple<LONG, LONG, LONG>> BgmRequests() const {
        std::vector<std::tuple<LONG, LONG, LONG>> out;
        for (const SSoundRequest& r : sound.Of(AdvSound::SND_BANK_BGM))
            out.emplace_back(r.op, r.number, r.fade);
        return out;
    }
    DWORD Pixel(INT x, INT y) {
        const std::vector<DWORD> screen = world.Screen();
        return screen.empty() ? 0
                              : screen[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] | 0xFF000000;
    }

    CWindowUiWorld world;
    CRecordingSoundManager sound;
    CTaskInfo* m_Slot = nullptr;
};

using Bgm = std::vector<std::tuple<LONG, LONG, LONG>>;

TEST_F(StaffRollTest, StartsOneSceneThatEndsWithTheRollAndRefusesAVariantBeyondFive) {
    ASSERT_EQ(StartStaffRoll(1), S_OK);
    EXPECT_EQ(StartStaffRoll(1), E_TASK_PENDING_ROOT) << "one next scene at a time";
    world.Frame();
    EXPECT_EQ(g_pTaskController->GetSceneDepth(), 1u);
    // Skipped, the roll fades and its scene gives way to the one below.
    EXPECT_TRUE(world.FrameUntil(
        [&] {
            world.Press(INPUT_DECIDE);
            return g_pTaskController->GetSceneDepth() == 0;
        },
        40, 100));
    EXPECT_TRUE(world.log.HasRecord("staff roll : end : kind=1"));

    CTaskInfo* slot = nullptr;
    EXPECT_EQ(StartStaffRollWork(&slot, nullptr, 6), E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);
}

TEST_F(StaffRollTest, ADecideClickOrCancelGoesToTheTwoSecondFadeWithTheMusic) {
    const struct {
        const char* what;
        ULONGLONG press;
    } rows[] = {{"decide", INPUT_DECIDE}, {"click", INPUT_LEFT_CLICK}, {"cancel", INPUT_CANCEL}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        sound.requests.clear();
        CTWork_StaffRole* work = Start(1);
        ASSERT_TRUE(world.FrameUntil([&] { return work->Elapsed() >= 1000; }));
        EXPECT_EQ(work->Phase(), SR_PHASE_ROLL);
        world.Press(row.press);
        world.Frame();
        EXPECT_EQ(work->Phase(), SR_PHASE_FADE_START);
        world.Frame();
        EXPECT_EQ(BgmRequests(), (Bgm{{SOUND_OP_PLAY, 39, 0}, {SOUND_OP_STOP, 0, 2000}}));
        // The fade takes 2000 ms of frames: 100 ms short of it the roll is still there.
        for (int i = 0; i < 19; ++i)
            world.Frame(100);
        EXPECT_TRUE(Running());
        EXPECT_EQ(work->FadeTimer(), 1900u);
        world.Frame(100);
        EXPECT_FALSE(Running());
        world.Frame();
    }
}

TEST_F(StaffRollTest, HoldingFastForwardNeitherSkipsNorHurriesPressingItSkips) {
    CTWork_StaffRole* work = Start(2);
    const DWORD before = work->Elapsed();
    for (int i = 0; i < 50; ++i) {
        world.Hold(INPUT_FAST_FORWARD);
        world.Frame(20);
    }
    EXPECT_EQ(work->Phase(), SR_PHASE_ROLL);
    EXPECT_EQ(work->Elapsed() - before, 1000u) << "the roll follows the clock";
    world.Press(INPUT_FAST_FORWARD);
    world.Frame(20);
    EXPECT_EQ(work->Phase(), SR_PHASE_FADE_START);
}

TEST_F(StaffRollTest, VariantZeroSlowsAtSeventyFiveSecondsAndRunsBackWithItsSecondMusicAndPictures) {
    CTWork_StaffRole* work = Start(0);
    // The first picture is drawn, and uploaded, once it has faded in.
    ASSERT_TRUE(world.FrameUntil([&] { return work->CurrentFrame().layers[0].alpha == 255; }, 200, 500));
    world.Frame();
    EXPECT_NE(work->Image(3).GetVideoTexture(), nullptr);
    // Replaced by the next, it loses its video texture after the next move.
    ASSERT_TRUE(world.FrameUntil([&] { return work->CurrentFrame().layers[0].alpha == 0; }, 200, 500));
    world.Frame();
    EXPECT_EQ(work->Image(3).GetVideoTexture(), nullptr);
    EXPECT_TRUE(work->Image(3).IsDecoded());

    ASSERT_TRUE(world.FrameUntil([&] { return work->Phase() == SR_PHASE_SLOW; }, 200, 500));
    EXPECT_GE(work->Elapsed(), 75000u);
    // The slow-down: 2 s of frames move the scroll by about half that, along the half cosine.
    const DWORD slowFrom = work->Elapsed();
    for (int i = 0; i < 20; ++i)
        world.Frame(100);
    EXPECT_EQ(work->Phase(), SR_PHASE_TURN);
    EXPECT_NEAR(static_cast<double>(work->Elapsed() - slowFrom), 950.0, 15.0);
    world.Frame(100);
    ASSERT_EQ(work->Phase(), SR_PHASE_RUN_BACK);
    EXPECT_EQ(BgmRequests(), (Bgm{{SOUND_OP_PLAY, 37, 0}, {SOUND_OP_STOP, 0, 100}, {SOUND_OP_PLAY, 38, 0}}));

    // Back over 3 s, to the start; picture 3 comes back and is uploaded again.
    bool pictureBack = false;
    const float firstAtTurn = work->Placements()[0].y;
    int frames = 0;
    for (; frames < 40 && work->Phase() == SR_PHASE_RUN_BACK; ++frames) {
        world.Frame(100);
        if (frames == 0) {
            EXPECT_EQ(work->CurrentFrame().layers[0].image, 5) << "the second pictures";
        }
        pictureBack |=
            work->CurrentFrame().layers[0].image == 3 && work->Image(3).GetVideoTexture() != nullptr;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_TRUE(pictureBack);
    EXPECT_EQ(work->Phase(), SR_PHASE_FADE_START);
    EXPECT_LT(work->Elapsed(), 100u);
    EXPECT_GT(work->Placements()[0].y, firstAtTurn + 2000.0f) << "the credits ran back down";
}

TEST_F(StaffRollTest, VariantFourFadesBeforeItsLastLineHasScrolledAway) {
    const struct {
        DWORD variant;
        bool lastLineGone;
    } rows[] = {{3, true}, {4, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variant);
        CTWork_StaffRole* work = Start(row.variant);
        ASSERT_TRUE(world.FrameUntil([&] { return work->Phase() != SR_PHASE_ROLL; }, 2000, 500));
        const std::vector<CTWork_StaffRole::SPlacement>& lines = work->Placements();
        // Where the last line stands when the scroll has ended: its advance above the top.
        const float end = -400.0f;
        const float last = lines.back().y;
        EXPECT_EQ(last <= end + 1.0f, row.lastLineGone) << last;
        EndTask(m_Slot);
        world.Frame();
    }
}

TEST_F(StaffRollTest, DuringTheClosingFadeOnlyTheFadeMovesAndACreditLineLiesOnThePicture) {
    CTWork_StaffRole* work = Start(0);
    ASSERT_TRUE(world.FrameUntil([&] { return work->Elapsed() >= 14000; }, 200, 500));
    world.Frame();
    // The title's cut-out on the blue picture: white inside its place, the picture beside it, black
    // left of the picture.
    const CTWork_StaffRole::SPlacement title = work->Placements()[0];
    const INT tx = static_cast<INT>(title.x), ty = static_cast<INT>(title.y);
    ASSERT_GT(ty, 0);
    ASSERT_LT(ty + 117, 600);
    EXPECT_EQ(Pixel(tx + 84, ty + 58), kWhite);
    EXPECT_EQ(Pixel(tx - 20, ty + 58), kBlue);
    EXPECT_EQ(Pixel(20, 300), 0xFF000000u);

    world.Press(INPUT_DECIDE);
    world.Frame();
    world.Frame();
    ASSERT_EQ(work->Phase(), SR_PHASE_FADE);
    const std::vector<CTWork_StaffRole::SPlacement> lines = work->Placements();
    const SStaffRollKeyFrame frame = work->CurrentFrame();
    world.Frame(1000);
    EXPECT_EQ(work->Placements()[0].y, lines[0].y);
    EXPECT_EQ(work->CurrentFrame().layers[0].image, frame.layers[0].image);
    EXPECT_EQ(work->CurrentFrame().layers[0].alpha, frame.layers[0].alpha);
    // Half way the picture is half dark.
    const DWORD half = Pixel(tx - 20, ty + 58) & 0xFF;
    EXPECT_NEAR(static_cast<double>(half), (kBlue & 0xFF) / 2.0, 16.0);
}

TEST_F(StaffRollTest, AnImageWhoseJobCannotRunIsDecodedAtOnce) {
    // The worker was paused before the roll: its jobs would never start.
    ASSERT_EQ(g_ThreadWorker.Pause(), TJ_OK);
    CTWork_StaffRole* work = Start(1);
    EXPECT_TRUE(g_ThreadWorker.IsPaused()) << "set-up leaves a paused worker paused";
    world.Frame();
    EXPECT_NE(work->Image(77).GetVideoTexture(), nullptr) << "the credits are drawn";
    EXPECT_TRUE(world.log.HasRecord("decoded at once"));
    // One load at a time.
    CSRImage image;
    ASSERT_EQ(image.Load(u"gd.arc", u"StaffRole.vyk", 3, true), S_OK);
    EXPECT_EQ(image.Load(u"gd.arc", u"StaffRole.vyk", 3, true), E_SR_JOB_PENDING);
    EXPECT_EQ(image.WaitLoad(), S_OK);
    EXPECT_EQ(image.CreateVideoTexture(), S_OK);
    g_ThreadWorker.Resume();
}

TEST_F(StaffRollTest, AMissingImageLeavesOutItsLinesAndTheRollGoesOn) {
    // A pack that ends before the credit images 78 to 86.
    TestSupport::WriteStaffRollPack(world.dir, 78);
    CTWork_StaffRole* work = Start(1);
    ASSERT_TRUE(world.FrameUntil([&] { return work->Elapsed() >= 2000; }));
    EXPECT_EQ(work->Phase(), SR_PHASE_ROLL);
    EXPECT_NE(work->Image(77).GetVideoTexture(), nullptr);
    EXPECT_TRUE(work->Image(78).HasFailed());
    EXPECT_EQ(work->Image(78).GetVideoTexture(), nullptr);
}

TEST(RaudomHoneycombTest, TilesShowForTheirTimeOneNewEveryHalfSecondAtMostTwentyAtOnce) {
    CVTexture tile;
    CRaudomHoneycomb comb;
    EXPECT_EQ(comb.Setup(nullptr, &kStaffRollHoneycombTile, kStaffRollHoneycombGrid), E_INVALIDARG);
    ASSERT_EQ(comb.Setup(&tile, &kStaffRollHoneycombTile, kStaffRollHoneycombGrid), S_OK);
    ASSERT_EQ(comb.Cells().size(), 28u);
    EXPECT_EQ(comb.Cells()[4].x, 95);
    EXPECT_EQ(comb.Cells()[4].y, 135);

    auto busy = [&] { return comb.Cells().size() - comb.FreeList().size(); };
    // One pick every 500 ms: 100 ms steps pick at 500, 1000, ...
    for (int i = 0; i < 4; ++i)
        comb.Update(100);
    EXPECT_EQ(busy(), 0u);
    comb.Update(100);
    ASSERT_EQ(busy(), 1u);
    const SHoneycombCell* first = nullptr;
    for (const SHoneycombCell& cell : comb.Cells())
        if (cell.state != HONEYCOMB_FREE) first = &cell;
    // Fading in over 200 ms, shown 3000 ms, fading out 200 ms: 3.4 s in all.
    DWORD visible = 100;  // the picking update already faded it in
    size_t most = 0;
    while (first->state != HONEYCOMB_FREE) {
        comb.Update(100);
        visible += 100;
        most = std::max(most, busy());
    }
    EXPECT_EQ(visible, 3400u);
    EXPECT_EQ(comb.FreeList().back(), first) << "back at the end of the free list";
    EXPECT_LE(most, 7u);
    // However long it runs, never more than 20 at once.
    for (int i = 0; i < 1000; ++i) {
        comb.Update(100);
        most = std::max(most, busy());
    }
    EXPECT_LE(most, 20u);
    EXPECT_GE(most, 7u);
}

TEST(RaudomHoneycombTest, TheBusyLimitHoldsWhenTilesLastLongerThanTheirPicks) {
    // Picks alone, with no time for a tile to finish: the twenty-first finds the limit.
    CVTexture tile;
    std::vector<SHoneycombPoint> grid;
    for (INT i = 0; i < 30; ++i)
        grid.push_back({i * 10, 0});
    grid.push_back({-1, -1});
    CRaudomHoneycomb comb;
    ASSERT_EQ(comb.Setup(&tile, &kStaffRollHoneycombTile, grid.data()), S_OK);
    for (int i = 0; i < 25; ++i)
        comb.PickCell();
    EXPECT_EQ(comb.Cells().size() - comb.FreeList().size(), 20u) << "no pick beyond 20 busy";
    comb.ResetCells();
    EXPECT_EQ(comb.FreeList().size(), 30u);
    EXPECT_EQ(comb.FreeList().front(), &comb.Cells().front());
}

}  // namespace
