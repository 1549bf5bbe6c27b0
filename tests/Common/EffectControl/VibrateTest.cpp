#include "Common/EffectControl/Vibrate.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "Common/UserInterface/InputObjects.h"
#include "Lib/dx/360Controller.h"
#include "tests/support/EffectKit.h"
#include "tests/support/PadKit.h"

namespace {

using TestSupport::CEffectWorld;

constexpr DWORD kOne = 0x10000;

SVibrateParam Param(DWORD speed, DWORD time, DWORD segments) {
    SVibrateParam p{};
    p.speed = speed;
    p.time = time;
    p.segments = segments;
    return p;
}

class VibrateTest : public ::testing::Test {
protected:
    HRESULT Start(const SVibrateParam& param, bool drawOnly = false) {
        const HRESULT hr = StartVibrate(&m_task, nullptr, &param, 0, TestSupport::EFFECT_DRAW_PRIORITY, drawOnly);
        if (SUCCEEDED(hr)) w.Frame(0);  // the frame it joins in
        return hr;
    }
    CTaskWork_VibrateB* Work() { return static_cast<CTaskWork_VibrateB*>(m_task->GetWork()); }
    // Frames of 16 ms until the task runs the fade-out (or ends); the number of frames run.
    int FramesUntilFade(int limit) {
        for (int i = 1; i <= limit; ++i) {
            w.Frame(16);
            if (!m_task || m_task->GetMoveFunc() == VibrateFadeProc) return i;
        }
        return -1;
    }

    CEffectWorld w;
    CTaskInfo* m_task = nullptr;
};

TEST_F(VibrateTest, FourSegmentsASecondAdvanceAFixedStepAFrameSixteenFramesASegment) {
    EXPECT_EQ(VibrateSeconds(16), 1048u);
    ASSERT_EQ(Start(Param(4 * kOne, 0, 0)), S_OK);
    for (DWORD frame = 1; frame <= 15; ++frame) {
        w.Frame(16);
        ASSERT_EQ(Work()->m_T, frame * 0x1060) << frame;
        ASSERT_EQ(Work()->m_PathIndex, 0u);
    }
    w.Frame(16);
    EXPECT_EQ(Work()->m_T, 0u);
    EXPECT_EQ(Work()->m_PathIndex, 1u);
    EXPECT_EQ(Work()->m_Param.segments, VIBRATE_ENDLESS) << "time 0 is endless";
}

TEST_F(VibrateTest, TheFadeOutStartsAfterBothTheTimeAndTheSegmentsAreUsedUp) {
    const struct {
        DWORD time, segments;
        int fadeFrame;
    } cases[] = {
        {2000, 4, 125},  // 2000 ms pass after the four segments (64 frames)
        {500, 4, 65},    // the fourth segment ends after 500 ms; seen in the next frame
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Start(Param(4 * kOne, c.time, c.segments)), S_OK);
        EXPECT_EQ(FramesUntilFade(300), c.fadeFrame) << c.time;
        EndTask(m_task);
        w.Frame(0);
    }
}

TEST_F(VibrateTest, AnEndlessVibrationFadesOnlyAfterStopAndItsSegmentAtItsRates) {
    SVibrateParam p = Param(4 * kOne, 0, 3);
    p.rangeX = kOne;  // one pixel, shrinking by one pixel a second
    p.rangeXDecay = kOne;
    ASSERT_EQ(Start(p), S_OK);
    EXPECT_EQ(FramesUntilFade(100), -1);
    // 100 frames: 4 frames into the seventh segment.
    ASSERT_EQ(StopVibrate(m_task), S_OK);
    EXPECT_EQ(FramesUntilFade(100), 13) << "the segment ends in 12 frames, seen in the next";
    EXPECT_EQ(Work()->m_Param.rangeX, kOne);
    w.Frame(16);
    EXPECT_EQ(Work()->m_Param.rangeX, kOne - 1048);
    // 1048 a frame: 62 more frames leave 560, the 63rd ends it.
    for (int i = 0; i < 61; ++i)
        w.Frame(16);
    ASSERT_NE(m_task, nullptr);
    EXPECT_EQ(Work()->m_Param.rangeX, kOne - 62 * 1048);
    w.Frame(16);
    EXPECT_EQ(m_task, nullptr);
}

TEST_F(VibrateTest, StartRulesForTimeAndSegments) {
    const struct {
        DWORD time, segments, keptTime, keptSegments;
    } cases[] = {
        {0, 5, 0, VIBRATE_ENDLESS},
        {300, VIBRATE_ENDLESS, 0, VIBRATE_ENDLESS},
        {0x200000, 2, VIBRATE_TIME_MAX, 2},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Start(Param(kOne, c.time, c.segments)), S_OK);
        EXPECT_EQ(Work()->m_Param.time, c.keptTime);
        EXPECT_EQ(Work()->m_Param.segments, c.keptSegments);
        EndTask(m_task);
        w.Frame(0);
    }
    EXPECT_EQ(StartVibrate(&m_task, nullptr, nullptr, 0, 0, false), E_INVALIDARG);
    EXPECT_NE(StopVibrate(nullptr), S_OK);
}

class VibratePadTest : public VibrateTest {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadUxi(nullptr), S_OK);
        m_pad = TestSupport::MakeController();
        g_PadVibManager.AttachXInput(&m_controller);
        g_PadVibManager.SetEnabled(true);
    }
    void TearDown() override {
        EndTask(m_task);
        w.Frame(0);
        g_PadVibManager.SetEnabled(false);
        g_PadVibManager.AttachXInput(nullptr);
    }
    WORD LowMotor() {
        g_PadVibManager.Update(16, 1.0f, 1.0f, 1.0f);
        const auto rumbles = m_pad->Rumbles();
        return rumbles.empty() ? 0xDEAD : rumbles.back().low;
    }

    TestSupport::CPadScope m_scope;
    std::unique_ptr<Platform::CVirtualPad> m_pad;
    C360Controller m_controller;
};

// With the option off a draw-only vibration draws nothing, but runs its path, ends on time and
// drives the pad until its work is released.
TEST_F(VibratePadTest, WithTheOptionOffItDrawsNothingButEndsOnTimeAndDrivesThePad) {
    w.AddPicture();
    g_SystemInf.SetScreenEffect(false);
    SVibrateParam p = Param(4 * kOne, 100, 1);
    p.scaleX = p.scaleY = kOne;
    p.scaleXDecay = p.scaleYDecay = 100 * kOne;
    ASSERT_EQ(Start(p, true), S_OK);
    EXPECT_EQ(LowMotor(), VIBRATE_PAD_STRENGTH);
    for (int i = 0; i < 8; ++i)
        w.Frame(16);
    ASSERT_GT(Work()->m_ScaleX, kOne);
    const std::vector<DWORD> screen = w.Screen();
    EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 377, 300), TestSupport::EFFECT_PICTURE_RED));
    EXPECT_EQ(LowMotor(), VIBRATE_PAD_STRENGTH);
    // The segment ends at frame 16, seen in frame 17; the fade-out of frame 18 ends it at once.
    EXPECT_EQ(FramesUntilFade(20), 9);
    ASSERT_NE(m_task, nullptr);
    EXPECT_EQ(LowMotor(), VIBRATE_PAD_STRENGTH);
    w.Frame(16);
    EXPECT_EQ(m_task, nullptr);
    EXPECT_EQ(LowMotor(), 0);
}

// Headless: half way along the first segment the picture is scaled by 1.5 about the centre.
TEST_F(VibrateTest, AtAPeakThePictureIsScaledAboutTheCentre) {
    w.AddPicture();
    SVibrateParam p = Param(kOne, 0, 0);
    p.scaleX = p.scaleY = kOne;
    ASSERT_EQ(Start(p), S_OK);
    for (int i = 0; i < 5; ++i)
        w.Frame(100);
    ASSERT_EQ(Work()->m_ScaleX, kOne + 32765);
    ASSERT_EQ(Work()->m_OffsetX, 0);
    const std::vector<DWORD> screen = w.Screen();
    using TestSupport::EFFECT_PICTURE_RED;
    using TestSupport::EFFECT_PICTURE_WHITE;
    CEffectWorld::ExpectProbes(screen, {
        {374, 300, EFFECT_PICTURE_WHITE}, {426, 300, EFFECT_PICTURE_WHITE}, {366, 300, EFFECT_PICTURE_RED},
        {434, 300, EFFECT_PICTURE_RED},   {400, 274, EFFECT_PICTURE_WHITE}, {400, 266, EFFECT_PICTURE_RED},
        {10, 300, EFFECT_PICTURE_RED},  // the white column left the screen
    });
}

}  // namespace
