/*
 * Runs the flat screen transitions (cross-fade, dissolve, mosaic, scroll and slide) in a headless
 * world and checks clamped parameters, state and pixels at chosen times. The first test is a
 * table: each entry starts one transition, the loop takes it through two capture frames while the
 * scene changes from red to blue, and the entry's check then drives it further. Red on the screen
 * therefore means the previous picture and blue the new scene. Two further tests look closely at
 * the cross-fade and the mosaic at half time.
 */
#include "Common/EffectControl/TransFlat.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/GfxDrawKit.h"
#include "tests/support/TransKit.h"

namespace {

using TestSupport::CTransWorld;

// A COLORREF keeps blue in its high byte, while the pixels read back keep red there, so this same
// blue is expected as 0x0000FF.
constexpr COLORREF kBlue = 0xFF0000;
constexpr DWORD kTransPriority = 0x100;

// Started over the red scene; after the two capture frames the scene turns blue, and `check`
// runs on the world and the running transition.
struct SFlatCase {
    const char* name;
    // Gets the whole slot array, so a case may try another start in a spare slot, but the loop
    // follows only slots[0].
    std::function<HRESULT(CTaskInfo** slots)> start;  // starts in slots[0]
    std::function<void(CTransWorld&, CTaskInfo*)> check;
};

TEST(TransFlatTest, KindsClampTheirParametersAndRunTheirTime) {
    const SFlatCase cases[] = {
        {"cross-fade of 1 ms ends on its first running frame",
         [](CTaskInfo** slot) { return StartTransCrossFade(slot, nullptr, 1, kTransPriority); },
         [](CTransWorld& w, CTaskInfo* task) {
             ASSERT_NE(CTransWorld::RunningWork<CTWork_Trans_CrossFade>(task), nullptr);
             w.Frame();
             EXPECT_EQ(w.slots[0], nullptr);
             EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), 0x0000FF));
         }},
        {"dissolve of 1 ms: the previous screen opaque until its first move ends it",
         [](CTaskInfo** slot) { return StartTransDissolve(slot, nullptr, 1, kTransPriority); },
         [](CTransWorld& w, CTaskInfo* task) {
             auto* work = CTransWorld::RunningWork<CTWork_Trans_Dissolve>(task);
             ASSERT_NE(work, nullptr);
             // Half of 1 ms is 0 in whole numbers, yet the first half must still count as running
             // until a move takes place.
             EXPECT_EQ(work->m_Half, 0u);
             EXPECT_TRUE(work->m_FirstHalf);
             EXPECT_EQ(work->m_Level, 0u);
             EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), 0xFF0000));
             w.Frame();
             EXPECT_EQ(w.slots[0], nullptr);
         }},
        {"mosaic of 5 ms runs 10 ms, blocks of 100 and the new scene at half time",
         [](CTaskInfo** slot) { return StartTransMosaic(slot, nullptr, 5, kTransPriority); },
         [](CTransWorld& w, CTaskInfo* task) {
             auto* work = CTransWorld::RunningWork<CTWork_Trans_Mosaic>(task);
             ASSERT_NE(work, nullptr);
             // A duration of 5 ms is raised to 10, which puts the peak at 5 ms and the end at 10.
             EXPECT_EQ(work->m_Duration, 10u);
             w.Frame(5);
             EXPECT_EQ(work->m_Block, 100u);
             EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), 0x0000FF));
             w.Frame(5);
             EXPECT_EQ(w.slots[0], nullptr);
         }},
        {"scroll direction 5 is 1, a distance of 1000 upward is 600",
         [](CTaskInfo** slot) {
             // This lambda returns an HRESULT, so it can use only EXPECT macros; the ASSERT ones
             // need a void function. Direction 0 is limited by the screen height of 600. The extra
             // task is ended before the one under test starts.
             EXPECT_EQ(StartTransScroll(&slot[1], nullptr, 100, 0, 1000, kTransPriority), S_OK);
             EXPECT_EQ(CTransWorld::RunningWork<CTWork_Trans_Scroll>(slot[1])->m_Distance, 600u);
             EndTransitionTask(slot[1]);
             return StartTransScroll(&slot[0], nullptr, 1000, 5, 0xFFFFFFFF, kTransPriority);
         },
         [](CTransWorld& w, CTaskInfo* task) {
             auto* work = CTransWorld::RunningWork<CTWork_Trans_Scroll>(task);
             ASSERT_NE(work, nullptr);
             EXPECT_EQ(work->m_Direction, 1u);
             EXPECT_EQ(work->m_Distance, 800u);
             // A quarter of 1000 ms moves the scene a quarter of 800 pixels, so x 150 is already
             // new and x 250 still old.
             w.Frame(250);  // rightward: the new scene's right edge at x = 200
             EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(150, 300), 0x0000FF));
             EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(250, 300), 0xFF0000));
         }},
        {"slide direction 9 is 1: the new scene starts a screen right and a screen up",
         [](CTaskInfo** slot) { return StartTransSlideIn(slot, nullptr, 1000, 9, kTransPriority); },
         [](CTransWorld&, CTaskInfo* task) {
             auto* work = CTransWorld::RunningWork<CTWork_Trans_Slide>(task);
             ASSERT_NE(work, nullptr);
             EXPECT_EQ(work->m_TargetX, 800);
             EXPECT_EQ(work->m_TargetY, -600);
         }},
        {"slide-out left of 1000 ms: x -400 at 500 ms, -800 at the end",
         [](CTaskInfo** slot) { return StartTransSlideOut(slot, nullptr, 1000, 6, kTransPriority); },
         [](CTransWorld& w, CTaskInfo* task) {
             auto* work = CTransWorld::RunningWork<CTWork_Trans_Slide>(task);
             ASSERT_NE(work, nullptr);
             w.Frame(100);
             w.Frame(100);
             w.Frame(100);
             w.Frame(100);
             w.Frame(100);
             // After 500 of 1000 ms the offset is half of -800. The old picture's right edge is
             // then at x 400, between the two pixels probed.
             EXPECT_EQ(work->m_OffsetX, -400);
             EXPECT_EQ(work->m_OffsetY, 0);
             EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(390, 300), 0xFF0000));
             EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(410, 300), 0x0000FF));
             // Moves the task without running a whole frame, so its work can still be read once it
             // has ended.
             CTransWorld::MoveOnce(task, 500);
             EXPECT_FALSE(IsTaskAlive(task));
             EXPECT_EQ(work->m_OffsetX, -800);
         }},
    };
    for (const SFlatCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTransWorld w;
        ASSERT_EQ(c.start(w.slots), S_OK);
        // Kept apart from the slot, which becomes null when the transition ends.
        CTaskInfo* task = w.slots[0];
        w.Frame(0);  // capture of the red scene
        w.scene = kBlue;
        // Both capture frames last 0 ms and use up none of the transition's time, so even the
        // cases of 1 ms and 5 ms reach their check with all of it left. The scene must turn blue
        // between them, or the captured picture would not be the red one.
        w.Frame(0);  // the picture kept; the kind draws from here on
        c.check(w, task);
    }
}

// Half-way through a cross-fade of red into blue the screen is an even mix.
TEST(TransFlatTest, CrossFadeMixesEvenlyAtHalfTime) {
    CTransWorld w;
    ASSERT_EQ(StartTransCrossFade(&w.slots[0], nullptr, 1000, kTransPriority), S_OK);
    w.Frame(0);
    w.scene = kBlue;
    w.Frame(0);
    w.Frame(500);
    // 500 of 1000 ms gives progress 128, and an even mix leaves red and blue near 0x80 each.
    ASSERT_EQ(CTransWorld::RunningWork<CTWork_Trans_CrossFade>(w.slots[0])->m_Progress, 128u);
    for (const auto& [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}})
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(x, y), 0x800080, 3)) << x << "," << y;
}

// At its peak the mosaic shows the striped scene as blocks of 100 x 100 of one colour each.
TEST(TransFlatTest, MosaicShowsBlocksAtItsPeak) {
    CTransWorld w;
    // Stripes of 10 px in red and green over the whole scene.
    w.AddTask(0, 1, nullptr, [] {
        // Each green stripe is followed by 10 red pixels, so x 0 to 9 is green, 10 to 19 red, and
        // so on. The scene never changes here, so the captured picture and the new scene have the
        // same stripes.
        for (LONG x = 0; x < 800; x += 20) {
            const RECT stripe{x, 0, x + 10, 600};
            CTransWorld::Fill(&stripe, 0x00FF00);
        }
    });
    ASSERT_EQ(StartTransMosaic(&w.slots[0], nullptr, 1000, kTransPriority), S_OK);
    w.Frame(0);
    w.Frame(0);
    w.Frame(500);
    ASSERT_EQ(CTransWorld::RunningWork<CTWork_Trans_Mosaic>(w.slots[0])->m_Block, 100u);
    const std::vector<DWORD> screen = w.Screen();
    // Stops the test before the loops index a picture of the wrong size.
    ASSERT_EQ(screen.size(), 800u * 600u);
    for (LONG bx = 0; bx < 800; bx += 100) {
        for (LONG by = 0; by < 600; by += 100) {
            const DWORD corner = screen[by * 800 + bx] & 0xFFFFFF;
            // In the bare stripes the corner and offset 5 are green but offsets 15, 50 and 94 are
            // red, so they match the corner only if the block really has one colour. Offsets 5 and
            // 94 also probe close to the block's edges.
            for (const auto& [dx, dy] : {std::pair{5, 5}, {15, 50}, {94, 94}, {50, 25}})
                EXPECT_TRUE(TestSupport::RgbNear(screen[(by + dy) * 800 + bx + dx], corner))
                    << bx + dx << "," << by + dy;
        }
    }
}

}  // namespace
