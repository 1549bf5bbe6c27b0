#include "Common/EffectControl/Flash.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/EffectKit.h"

namespace {

using TestSupport::CEffectWorld;

constexpr DWORD kMax = 200;

class FlashTest : public ::testing::Test {
protected:
    HRESULT Start(DWORD fadeIn, DWORD hold, DWORD fadeOut, DWORD repeat) {
        const HRESULT hr = StartFlash(&m_task, nullptr, 0xFFFFFF, kMax, 0, fadeIn, hold, fadeOut, repeat, 0,
                                      TestSupport::EFFECT_DRAW_PRIORITY);
        if (SUCCEEDED(hr)) w.Frame(0);  // the frame it joins in: it moves from the next
        return hr;
    }
    // The opacity after each frame of ms while the task lives; the frame it ends in adds nothing.
    std::vector<DWORD> Run(DWORD ms, size_t limit = 100) {
        std::vector<DWORD> seen;
        while (m_task && seen.size() < limit) {
            w.Frame(ms);
            if (m_task) seen.push_back(Work()->m_Opacity);
        }
        return seen;
    }
    CTaskWork_Flash* Work() { return static_cast<CTaskWork_Flash*>(m_task->GetWork()); }

    CEffectWorld w;
    CTaskInfo* m_task = nullptr;
};

TEST_F(FlashTest, AHoldOfAHundredMsShowsTheMaximumAndEndsInTheFrameItsPhaseEnds) {
    ASSERT_EQ(Start(0, 100, 0, 1), S_OK);
    ASSERT_EQ(Work()->m_PhaseCount, 1u);
    // 16, 32, ... 96 ms at the maximum; the frame that reaches 112 ends it.
    EXPECT_EQ(Run(16), std::vector<DWORD>(6, kMax));
    EXPECT_EQ(m_task, nullptr);
}

TEST_F(FlashTest, PhaseTablesGiveTheirOpacitiesFrameByFrame) {
    struct SCase {
        const char* name;
        DWORD fadeIn, hold, fadeOut, repeat, frame;
        std::vector<DWORD> opacities;
    };
    const SCase cases[] = {
        // All three 0: the maximum for one frame, then the end.
        {"all zero", 0, 0, 0, 1, 16, {kMax}},
        // A fade shorter than a frame still shows its end value for a frame.
        {"short fade-in", 10, 0, 0, 1, 16, {kMax}},
        // The hold of 0 ms before it ends at the maximum, so the fade-out starts a frame later.
        {"short fade-out", 0, 0, 10, 1, 16, {kMax, kMax, 0}},
        // 0 -> M -> 0 three times: 100 ms fades in 50 ms frames.
        {"three repeats",
         100,
         0,
         100,
         3,
         50,
         {kMax / 2, kMax, kMax / 2, 0, kMax / 2, kMax, kMax / 2, 0, kMax / 2, kMax, kMax / 2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Start(c.fadeIn, c.hold, c.fadeOut, c.repeat), S_OK);
        EXPECT_EQ(Run(c.frame), c.opacities);
        EXPECT_EQ(m_task, nullptr);
    }
}

TEST_F(FlashTest, ARepeatCountOfZeroIsRefused) {
    EXPECT_EQ(Start(0, 100, 0, 0), E_INVALIDARG);
    EXPECT_EQ(m_task, nullptr);
    EXPECT_TRUE(w.tasks.Logged("repeat count 0"));
}

// Headless: the flash's colour at its maximum over the picture, blended by its opacity.
TEST_F(FlashTest, TheScreenTakesTheFlashColourAtItsMaximum) {
    w.AddPicture();
    ASSERT_EQ(StartFlash(&m_task, nullptr, 0x00FF00, 128, 0, 0, 100, 0, 1, 0, TestSupport::EFFECT_DRAW_PRIORITY),
              S_OK);
    w.Frame(0);
    w.Frame(16);
    ASSERT_NE(m_task, nullptr);
    const std::vector<DWORD> screen = w.Screen();
    const DWORD overRed = TestSupport::BlendedColor(0, 0x00FF00, 128, TestSupport::EFFECT_PICTURE_RED);
    const DWORD overWhite = TestSupport::BlendedColor(0, 0x00FF00, 128, TestSupport::EFFECT_PICTURE_WHITE);
    EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 200, 100), overRed));
    EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 799, 599), overRed));
    EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 400, 300), overWhite));
}

}  // namespace
