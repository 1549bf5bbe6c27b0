#include "Common/EffectControl/Shake.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "tests/support/EffectKit.h"

namespace {

using TestSupport::CEffectWorld;

class ShakeTest : public ::testing::Test {
protected:
    HRESULT Start(SShakeParam param, bool drawOnly = false) {
        const HRESULT hr = StartShake(&m_task, nullptr, &param, 0, TestSupport::EFFECT_DRAW_PRIORITY, drawOnly);
        if (SUCCEEDED(hr)) w.Frame(0);  // the frame it joins in
        return hr;
    }
    CTaskWork_Shake* Work() { return static_cast<CTaskWork_Shake*>(m_task->GetWork()); }
    // Offsets x after each frame of ms while the task lives.
    std::vector<INT> Run(DWORD ms, size_t frames) {
        std::vector<INT> seen;
        for (size_t i = 0; i < frames && m_task; ++i) {
            w.Frame(ms);
            if (m_task) seen.push_back(Work()->m_OffsetX);
        }
        return seen;
    }

    CEffectWorld w;
    CTaskInfo* m_task = nullptr;
};

TEST_F(ShakeTest, ATriangleSwingsThroughItsPeaksOnTime) {
    ASSERT_EQ(Start({10, 0, 400, 0, 0, 0}), S_OK);
    EXPECT_EQ(Run(100, 4), (std::vector<INT>{10, 0, -10, 0}));
    // 16 ms frames hit each peak exactly (a frame that would pass it lands on it).
    std::vector<INT> seen = Run(16, 60);
    int peaks = 0, troughs = 0;
    for (const INT x : seen) {
        EXPECT_LE(std::abs(x), 10);
        peaks += x == 10;
        troughs += x == -10;
    }
    EXPECT_GE(peaks, 2);
    EXPECT_GE(troughs, 2);
}

TEST_F(ShakeTest, ADampedCountedShakePeaksLowerEachHalfSwingAndEnds) {
    ASSERT_EQ(Start({10, 0, 400, 4, 0, 1}), S_OK);
    // Frames of 100 ms: the peak of each half swing, then its end.
    EXPECT_EQ(Run(100, 20), (std::vector<INT>{10, 0, -5, 0, 2, 0, -1}));
    EXPECT_EQ(m_task, nullptr) << "ends when the fourth half swing is done";
}

TEST_F(ShakeTest, ASineShakeSwingsNegativeFirst) {
    ASSERT_EQ(Start({10, 4, 400, 0, 1, 0}), S_OK);
    w.Frame(50);
    EXPECT_LT(Work()->m_OffsetX, 0);
    EXPECT_LT(Work()->m_OffsetY, 0);
    w.Frame(50);
    EXPECT_EQ(Work()->m_OffsetX, -10);
    EXPECT_EQ(Work()->m_OffsetY, -4);
}

TEST_F(ShakeTest, BadWavesPeriodsAndRecordsAreRefusedAndTheTaskDestroyed) {
    struct SCase {
        SShakeParam param;
        const char* logged;
    };
    const SCase cases[] = {
        {{10, 0, 400, 0, 2, 0}, "wave 2"},
        // Half of a 1 ms period would be 0, by which the update divides.
        {{10, 0, 1, 0, 0, 0}, "period 1 ms"},
        {{10, 0, 0, 0, 0, 0}, "period 0 ms"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Start(c.param), E_INVALIDARG) << c.logged;
        EXPECT_EQ(m_task, nullptr);
        EXPECT_TRUE(w.tasks.Logged(c.logged)) << c.logged;
    }
    EXPECT_TRUE(w.tasks.TopLevel().empty());
    EXPECT_EQ(StartShake(&m_task, nullptr, nullptr, 0, 0, false), E_INVALIDARG);
    EXPECT_EQ(Start({10, 0, 2, 0, 0, 0}), S_OK) << "the shortest period";
}

TEST_F(ShakeTest, SetShakeCyclesKeepsTheParityOfAnEndlessShakeAndEndsAtTheNewCount) {
    ASSERT_EQ(Start({10, 0, 400, 0, 0, 0}), S_OK);
    // Seven half swings of an endless shake: the count stays at its parity.
    Run(100, 14);
    ASSERT_EQ(Work()->m_HalfSwings, 1u);
    ASSERT_EQ(SetShakeCycles(m_task, 3), S_OK);
    EXPECT_TRUE(Work()->m_Damping);
    // n counts on from 1: two more half swings, damped, then the end.
    const std::vector<INT> seen = Run(100, 10);
    EXPECT_EQ(seen, (std::vector<INT>{-4, 0, 1}));  // -10 * (1 - sqrt(1/3)), 10 * (1 - sqrt(2/3))
    EXPECT_EQ(m_task, nullptr);
    CTaskInfo* none = nullptr;
    EXPECT_NE(SetShakeCycles(none, 3), S_OK);
}

// Headless: at the +10 peak the picture moves 10 pixels right and the strip it uncovers keeps the
// unshifted picture.
TEST_F(ShakeTest, AtItsPeakThePictureMovesAndTheUncoveredStripKeepsTheOldPicture) {
    w.AddPicture();
    ASSERT_EQ(Start({10, 0, 400, 0, 0, 0}), S_OK);
    w.Frame(100);
    ASSERT_EQ(Work()->m_OffsetX, 10);
    const std::vector<DWORD> screen = w.Screen();
    using TestSupport::EFFECT_PICTURE_RED;
    using TestSupport::EFFECT_PICTURE_WHITE;
    CEffectWorld::ExpectProbes(screen, {
        {4, 300, EFFECT_PICTURE_WHITE},    // uncovered: the old column
        {25, 300, EFFECT_PICTURE_WHITE},   // the column moved to 10..29
        {33, 300, EFFECT_PICTURE_RED},     //
        {385, 300, EFFECT_PICTURE_RED},    // the square moved to 390..429
        {395, 300, EFFECT_PICTURE_WHITE},  //
        {425, 300, EFFECT_PICTURE_WHITE},  //
        {433, 300, EFFECT_PICTURE_RED},    //
        {400, 277, EFFECT_PICTURE_RED},    // not moved vertically
    });
}

// With the option off a draw-only shake draws nothing, but still advances and ends on time.
TEST_F(ShakeTest, WithTheOptionOffADrawOnlyShakeDrawsNothingButEndsOnTime) {
    w.AddPicture();
    g_SystemInf.SetScreenEffect(false);
    ASSERT_EQ(Start({10, 0, 400, 2, 0, 1}, true), S_OK);
    w.Frame(100);
    ASSERT_EQ(Work()->m_OffsetX, 10);
    const std::vector<DWORD> screen = w.Screen();
    EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 25, 300), TestSupport::EFFECT_PICTURE_RED));
    EXPECT_EQ(Run(100, 10).size(), 2u);
    EXPECT_EQ(m_task, nullptr);
}

}  // namespace
