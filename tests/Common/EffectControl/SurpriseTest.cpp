#include "Common/EffectControl/Surprise.h"

#include <gtest/gtest.h>

#include <vector>

#include "Game/battlepart/battlecommon/BattleTaskFunc.h"
#include "tests/support/EffectKit.h"

namespace {

using TestSupport::CEffectWorld;

class SurpriseTest : public ::testing::Test {
protected:
    SurpriseTest() { SetSurpriseFirstMoveFunc(SkipFirstMoveFrame); }
    ~SurpriseTest() override { SetSurpriseFirstMoveFunc(nullptr); }
    HRESULT Start(DWORD preset, DWORD duration, DWORD steps = ~0u) {
        const SSurprisePreset& p = SurprisePresets[preset];
        const HRESULT hr =
            StartSurprise(&m_task, nullptr, 0, TestSupport::EFFECT_DRAW_PRIORITY, duration, p.zoom, p.zoom, p.opacity,
                          p.blend, steps == ~0u ? p.steps : steps, p.overlayColour, p.overlayOpacity, p.overlayBlend);
        if (SUCCEEDED(hr)) w.Frame(0);  // the frame it joins in
        return hr;
    }
    CTaskWork_Surprise* Work() { return static_cast<CTaskWork_Surprise*>(m_task->GetWork()); }

    CEffectWorld w;
    CTaskInfo* m_task = nullptr;
};

TEST_F(SurpriseTest, HalfWayThePresetsCopiesAreAtTheirLargestAndTheOverlayAtItsStrongest) {
    ASSERT_EQ(Start(0, 1000), S_OK);
    w.Frame(16);  // the first move frame does nothing
    EXPECT_EQ(Work()->m_Remaining, 1000);
    w.Frame(500);
    ASSERT_EQ(Work()->m_Count, 4u);
    const DWORD opacities[] = {75, 50, 25, 0};
    const float scales[] = {1.02f, 1.04f, 1.06f, 1.08f};
    for (DWORD i = 0; i < 4; ++i) {
        const SSurpriseCopy copy = SurpriseCopyAt(*Work(), i);
        EXPECT_EQ(copy.opacity, opacities[i]) << i;
        EXPECT_FLOAT_EQ(copy.scaleX, scales[i]) << i;
        EXPECT_FLOAT_EQ(copy.scaleY, scales[i]) << i;
    }
    EXPECT_EQ(SurpriseOverlayOpacity(*Work()), 0u) << "preset 0 has no overlay";
    EndTask(m_task);
    w.Frame(0);

    ASSERT_EQ(Start(3, 1000), S_OK);
    w.Frame(16);
    w.Frame(500);
    EXPECT_EQ(Work()->m_Envelope, 100);
    EXPECT_EQ(SurpriseOverlayOpacity(*Work()), 100u);
    EXPECT_EQ(Work()->m_OverlayColour, 0x8080FFu);
    EXPECT_EQ(Work()->m_OverlayBlend, 3u);
}

TEST_F(SurpriseTest, StepsAndDurationAreTakenIntoTheirRanges) {
    ASSERT_EQ(Start(0, 100, 20), S_OK);
    EXPECT_EQ(Work()->m_Count, 17u);
    EndTask(m_task);
    w.Frame(0);
    ASSERT_EQ(Start(0, 40000), S_OK);
    EXPECT_EQ(Work()->m_Duration, SURPRISE_DURATION_MAX);
    EndTask(m_task);
    w.Frame(0);

    // Duration 0 is a burst of 1 ms: it ends in its first update, not in the skipped first frame.
    ASSERT_EQ(Start(0, 0), S_OK);
    w.Frame(16);
    ASSERT_NE(m_task, nullptr);
    w.Frame(16);
    EXPECT_EQ(m_task, nullptr);

    // No first-frame function installed: no surprise.
    SetSurpriseFirstMoveFunc(nullptr);
    EXPECT_EQ(Start(0, 100), E_FAIL);
    EXPECT_EQ(m_task, nullptr);
    EXPECT_TRUE(w.tasks.TopLevel().empty());
}

// Headless: the first frame shows the picture unzoomed; half-way the zoomed copies spread the white
// square outwards and the light-red overlay multiplies the picture.
TEST_F(SurpriseTest, TheFirstFrameIsUnzoomedAndHalfWayThePictureSwells) {
    w.AddPicture();
    ASSERT_EQ(Start(5, 1000), S_OK);
    w.Frame(16);
    std::vector<DWORD> screen = w.Screen();
    CEffectWorld::ExpectProbes(screen, {
        {419, 300, TestSupport::EFFECT_PICTURE_WHITE},
        {421, 300, TestSupport::EFFECT_PICTURE_RED},
        {400, 279, TestSupport::EFFECT_PICTURE_RED},
        {10, 300, TestSupport::EFFECT_PICTURE_WHITE},
    });
    w.Frame(500);
    screen = w.Screen();
    // Copies scaled 1.1 to 1.6 put the square's right edge as far out as x 432: x 423 is pink.
    const DWORD spread = CEffectWorld::At(screen, 423, 300);
    EXPECT_GT((spread >> 8) & 0xFF, 20u) << std::hex << spread;
    // Multiplied by 0x8080FF at opacity 100: red keeps its red, white loses some green.
    const DWORD far = CEffectWorld::At(screen, 700, 500);
    EXPECT_GE(far >> 16, 0xFDu) << std::hex << far;
    const DWORD centre = CEffectWorld::At(screen, 400, 300);
    EXPECT_LT((centre >> 8) & 0xFF, 0xF0u) << std::hex << centre;
    EXPECT_GT((centre >> 8) & 0xFF, 0x80u) << std::hex << centre;
}

}  // namespace
