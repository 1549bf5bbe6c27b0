/*
 * Drives a screen fade through a small task world and checks its elapsed time, opacity level and
 * drawn pixel. Each test starts a fade in a slot, reads the state of the task's work directly and
 * steps frames by hand. Level 255 hides the scene behind the fade colour and 0 leaves it visible,
 * so a fade out climbs and a fade in falls. Time starts to count one frame after the start, which
 * the expected numbers allow for.
 */
#include "Common/EffectControl/Fade.h"

#include <gtest/gtest.h>

#include "tests/support/GfxDrawKit.h"
#include "tests/support/TransKit.h"

namespace {

using TestSupport::CTransWorld;

constexpr DWORD kFadePriority = 0x100;

// Gives the work of a fade in either direction, not just a fade in.
CTWrok_Fade* FadeIn(CTaskInfo* slot) {
    return CTransWorld::WorkIn<CTWrok_Fade>(slot);
}

// A fade out of 1000 ms at 16 ms a frame: the level climbs, reaches 255 exactly when the elapsed
// time reaches 1000 ms, and then the fade keeps covering the screen.
TEST(FadeTest, ReachesFullOpacityExactlyAtItsDurationAndStaysThere) {
    CTransWorld w;
    ASSERT_EQ(StartFade(&w.slots[0], nullptr, 1000, 0, false, 0, 0, kFadePriority), S_OK);
    CTWrok_Fade* fade = FadeIn(w.slots[0]);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->m_Level, 0);
    w.Frame();  // added this frame: drawn, not moved
    BYTE last = 0;
    // 62 moving frames make 992 ms; the 63rd would make 1008, but the elapsed time must stop at
    // 1000.
    while (fade->m_Elapsed < 1000) {
        EXPECT_TRUE(IsFadeRunning(w.slots[0]));
        EXPECT_LT(fade->m_Level, 255);
        w.Frame();
        EXPECT_GE(fade->m_Level, last);
        last = fade->m_Level;
    }
    EXPECT_EQ(fade->m_Level, 255);
    EXPECT_FALSE(IsFadeRunning(w.slots[0]));
    EXPECT_EQ(fade->m_Elapsed, 1000u);
    for (int i = 0; i < 5; ++i) w.Frame();
    // A finished fade out must keep its task, since that task is what still draws the cover.
    ASSERT_TRUE(IsTaskAlive(w.slots[0]));
    EXPECT_EQ(fade->m_Level, 255);
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), 0x000000));
}

// Duration 0: the final opacity from the first frame, and nothing left to run.
TEST(FadeTest, AnImmediateFadeShowsItsFinalLevelAtOnce) {
    // The fade out ends on its own black, the fade in on the red scene beneath.
    for (const auto& [fadeIn, level, screen] : {std::tuple{false, 255, 0x000000u}, {true, 0, 0xFF0000u}}) {
        CTransWorld w;
        ASSERT_EQ(StartFade(&w.slots[0], nullptr, 0, 0, fadeIn, 0, 0, kFadePriority), S_OK);
        ASSERT_NE(FadeIn(w.slots[0]), nullptr);
        EXPECT_EQ(FadeIn(w.slots[0])->m_Level, level) << fadeIn;
        EXPECT_FALSE(IsFadeRunning(w.slots[0])) << fadeIn;
        w.Frame(0);
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), screen)) << fadeIn;
        w.Frame(0);
        EXPECT_EQ(FadeIn(w.slots[0])->m_Level, level) << fadeIn;
    }
}

TEST(FadeTest, HoldFreezesTheTimeAndReleaseGoesOnFromThere) {
    CTransWorld w;
    ASSERT_EQ(StartFade(&w.slots[0], nullptr, 1000, 0xFFFFFF, true, 0, 0, kFadePriority), S_OK);
    CTWrok_Fade* fade = FadeIn(w.slots[0]);
    ASSERT_NE(fade, nullptr);
    // The first of the 11 frames does not move the fade, so 10 x 16 = 160 ms.
    for (int i = 0; i < 11; ++i) w.Frame();
    const DWORD elapsed = fade->m_Elapsed;
    const BYTE level = fade->m_Level;
    EXPECT_EQ(elapsed, 160u);
    EXPECT_EQ(SetFadeHold(w.slots[0], true), S_OK);
    for (int i = 0; i < 20; ++i) w.Frame();
    EXPECT_EQ(fade->m_Elapsed, elapsed);
    EXPECT_EQ(fade->m_Level, level);
    EXPECT_EQ(SetFadeHold(w.slots[0], false), S_OK);
    w.Frame();
    EXPECT_EQ(fade->m_Elapsed, elapsed + 16);
    EXPECT_LT(fade->m_Level, level);  // a fade in thins out
    // An empty slot gives S_FALSE, while a live task of another kind is a bad cast.
    EXPECT_EQ(SetFadeHold(nullptr, true), S_FALSE);
    EXPECT_EQ(SetFadeHold(w.sceneTask, true), E_TASK_BAD_CAST);
    EXPECT_FALSE(IsFadeRunning(w.sceneTask));
}

TEST(FadeTest, ClampsItsDurationAndRefusesAnUnknownBlendMode) {
    CTransWorld w;
    ASSERT_EQ(StartFade(&w.slots[0], nullptr, 40000, 0, false, 1, 0, kFadePriority), S_OK);
    ASSERT_NE(FadeIn(w.slots[0]), nullptr);
    EXPECT_EQ(FadeIn(w.slots[0])->m_Duration, 30000u);
    EXPECT_EQ(StartFade(&w.slots[1], nullptr, 1000, 0, false, 7, 0, kFadePriority), E_INVALIDARG);
    EXPECT_EQ(w.slots[1], nullptr);
    // Starting again in a slot takes the new parameters from the start.
    for (int i = 0; i < 3; ++i) w.Frame();
    CTaskInfo* task = w.slots[0];
    ASSERT_EQ(StartFade(&w.slots[0], nullptr, 500, 0, true, 0, 0, kFadePriority), S_OK);
    // The restart reuses the running task. Level 255 is where a fade in begins, so the old fade
    // out's progress is gone.
    EXPECT_EQ(w.slots[0], task);
    EXPECT_EQ(FadeIn(w.slots[0])->m_Elapsed, 0u);
    EXPECT_EQ(FadeIn(w.slots[0])->m_Duration, 500u);
    EXPECT_EQ(FadeIn(w.slots[0])->m_Level, 255);
}

}  // namespace
