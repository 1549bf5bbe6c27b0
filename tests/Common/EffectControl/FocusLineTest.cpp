#include "Common/EffectControl/FocusLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "Platform/win/Random.h"
#include "tests/support/AllocFailure.h"
#include "tests/support/EffectKit.h"

namespace {

using TestSupport::CEffectWorld;

// An emitter set up from a preset about (400, 300) of an 800 x 600 screen (no device needed), with
// a fixed random sequence.
struct SEmitter {
    explicit SEmitter(DWORD preset = 0, bool blur = false, bool flicker = false) {
        Platform::srand(7);
        const POINT centre{400, 300};
        EXPECT_EQ(MakeFocusLineParam(&param, preset, &centre, 0xFFFFFF, blur, flicker), S_OK);
        EXPECT_EQ(SetupFocusLine(&lines, &param), S_OK);
        lines.SetScreenRect(0, 0, 800, 600);
    }
    SFocusLineParam param{};
    CFocusLine lines;
};

TEST(FocusLineParamTest, ThePresetsFillTheRecordAboutTheScreenCentreUnlessAPointIsGiven) {
    CEffectWorld w;  // the screen size comes from the device
    struct SRow {
        DWORD lines;
        float lengthMin, lengthMax;
        INT widthMin, widthMax;
        BYTE alpha, blur;
    };
    const SRow rows[FOCUS_LINE_PRESETS] = {
        {2, 0.3f, 0.6f, 4, 10, 128, 128},  {3, 0.5f, 0.7f, 4, 10, 148, 200},  {4, 0.7f, 0.9f, 4, 10, 158, 255},
        {2, 0.3f, 0.6f, 8, 20, 128, 128},  {4, 0.7f, 0.9f, 8, 20, 158, 200},  {3, 0.5f, 0.7f, 8, 20, 148, 255},
        {2, 0.3f, 0.6f, 16, 40, 128, 128}, {3, 0.5f, 0.7f, 16, 40, 148, 200}, {4, 0.7f, 0.9f, 16, 40, 158, 255},
        {6, 0.2f, 0.5f, 4, 40, 128, 128},  {6, 0.2f, 0.7f, 4, 40, 148, 200},  {6, 0.2f, 1.0f, 4, 40, 158, 255},
    };
    for (DWORD n = 0; n < FOCUS_LINE_PRESETS; ++n) {
        SCOPED_TRACE(n);
        SFocusLineParam p{};
        ASSERT_EQ(MakeFocusLineParam(&p, n, nullptr, 0x123456, false, false), S_OK);
        const SRow& r = rows[n];
        EXPECT_EQ(p.options, 0u);
        EXPECT_EQ(p.centreX, 400);
        EXPECT_EQ(p.centreY, 300);
        EXPECT_EQ(p.emitInterval, 2u);
        EXPECT_EQ(p.lifetime, 200u);
        EXPECT_EQ(p.linesPerBurst, r.lines);
        EXPECT_FLOAT_EQ(p.lengthMin, r.lengthMin);
        EXPECT_FLOAT_EQ(p.lengthMax, r.lengthMax);
        EXPECT_EQ(p.widthMin, r.widthMin);
        EXPECT_EQ(p.widthMax, r.widthMax);
        EXPECT_EQ(p.lineAlpha, r.alpha);
        EXPECT_EQ(p.blurStrength, r.blur);
        EXPECT_EQ(p.colour, 0x123456u);
    }
    // The flicker only comes with the blur; a given point is taken as it is.
    const struct {
        bool blur, flicker;
        DWORD options;
    } flags[] = {{false, false, 0}, {false, true, 0}, {true, false, 1}, {true, true, 3}};
    const POINT at{123, -45};
    for (const auto& f : flags) {
        SFocusLineParam p{};
        ASSERT_EQ(MakeFocusLineParam(&p, 11, &at, 0, f.blur, f.flicker), S_OK);
        EXPECT_EQ(p.options, f.options) << f.blur << f.flicker;
        EXPECT_EQ(p.centreX, 123);
        EXPECT_EQ(p.centreY, -45);
    }
    SFocusLineParam p{};
    EXPECT_EQ(MakeFocusLineParam(&p, 12, nullptr, 0, false, false), E_INVALIDARG);
    EXPECT_TRUE(w.tasks.Logged("preset 12"));
    EXPECT_EQ(MakeFocusLineParam(nullptr, 0, nullptr, 0, false, false), E_INVALIDARG);
}

TEST(FocusLineTest, ALongFrameEmitsEveryBurstDueAndAgesNoNewLine) {
    SEmitter e(0);
    ASSERT_EQ(e.lines.Update(16), S_OK);
    EXPECT_EQ(e.lines.GetLines().size(), 8u * 2) << "8 bursts of 2 lines";
    for (const SFocusLineItem& line : e.lines.GetLines()) {
        EXPECT_EQ(line.elapsed, 0u);
        EXPECT_GE(line.length, 0.3f - 1e-6f);
        EXPECT_LT(line.length, 0.6f);
        EXPECT_GE(line.width, 4.0f);
        EXPECT_LT(line.width, 10.0f);
    }
    e.lines.Update(1);
    EXPECT_EQ(e.lines.GetLines().size(), 16u) << "half an interval: no burst";
    e.lines.Update(1);
    EXPECT_EQ(e.lines.GetLines().size(), 18u);
}

TEST(FocusLineTest, ALineIsRemovedInTheFrameItsLifeEndsAndTheCapacityCapsTheBursts) {
    SEmitter e(0);
    e.lines.Update(2);
    e.lines.SetEmitting(false);
    ASSERT_EQ(e.lines.GetLines().size(), 2u);
    e.lines.Update(150);
    ASSERT_EQ(e.lines.GetLines().size(), 2u);
    EXPECT_FLOAT_EQ(e.lines.GetLines().front().progress, 0.75f);
    e.lines.Update(49);
    ASSERT_EQ(e.lines.GetLines().size(), 2u);
    EXPECT_LT(e.lines.GetLines().front().progress, 1.0f);
    e.lines.Update(1);
    EXPECT_TRUE(e.lines.GetLines().empty()) << "gone in the frame that reached its lifetime";

    // Past the capacity the bursts are dropped, however long the frame; a smaller capacity drops
    // the oldest lines.
    e.lines.SetEmitting(true);
    ASSERT_EQ(e.lines.SetCapacity(30), S_OK);
    e.lines.Update(100);
    ASSERT_EQ(e.lines.GetLines().size(), 30u);
    const float newest = e.lines.GetLines().back().angle;
    const float firstKept = std::next(e.lines.GetLines().begin(), 20)->angle;
    ASSERT_EQ(e.lines.SetCapacity(10), S_OK);
    ASSERT_EQ(e.lines.GetLines().size(), 10u);
    EXPECT_EQ(e.lines.GetLines().back().angle, newest);
    EXPECT_EQ(e.lines.GetLines().front().angle, firstKept);
    e.lines.Update(100);
    EXPECT_EQ(e.lines.GetLines().size(), 10u);
}

TEST(FocusLineTest, AFailedVertexAllocationKeepsTheOldArrayAndCapacity) {
    SEmitter e(0);
    e.lines.Update(4);
    const SColorVertex* before = e.lines.GetVertices();
    {
        TestSupport::CAllocFailure refuse;
        EXPECT_EQ(e.lines.SetCapacity(2000), E_OUTOFMEMORY);
        EXPECT_EQ(refuse.Refused(), 1u);
    }
    EXPECT_EQ(e.lines.GetCapacity(), FOCUS_LINE_CAPACITY);
    EXPECT_EQ(e.lines.GetVertices(), before);
    EXPECT_EQ(e.lines.GetLines().size(), 4u);
    EXPECT_FLOAT_EQ(before[0].z, 0.5f);
    EXPECT_FLOAT_EQ(before[6 * FOCUS_LINE_CAPACITY - 1].rhw, 1.0f);
}

TEST(FocusLineTest, TheSettersRefuseOutOfRangeValuesAndKeepTheOldOnes) {
    CFocusLine lines;
    ASSERT_EQ(lines.SetCapacity(10), S_OK);
    ASSERT_EQ(lines.SetLinesPerEmit(3), S_OK);
    ASSERT_EQ(lines.SetEmitInterval(5), S_OK);
    ASSERT_EQ(lines.SetLifetime(50), S_OK);
    const struct {
        HRESULT (CFocusLine::*set)(DWORD);
        DWORD value;
    } refused[] = {
        {&CFocusLine::SetCapacity, 0},      {&CFocusLine::SetCapacity, 4001}, {&CFocusLine::SetLinesPerEmit, 0},
        {&CFocusLine::SetLinesPerEmit, 101}, {&CFocusLine::SetEmitInterval, 0}, {&CFocusLine::SetEmitInterval, 1001},
        {&CFocusLine::SetLifetime, 0},      {&CFocusLine::SetLifetime, 1001},
    };
    for (const auto& r : refused)
        EXPECT_EQ((lines.*r.set)(r.value), E_INVALIDARG) << r.value;
    EXPECT_EQ(lines.SetCentre(nullptr), E_INVALIDARG);
    EXPECT_EQ(lines.GetCapacity(), 10u);
    // The kept values: 3 lines every 5 ms that live 50 ms, at most 10.
    lines.Update(5);
    EXPECT_EQ(lines.GetLines().size(), 3u);
    lines.Update(45);
    EXPECT_EQ(lines.GetLines().size(), 10u) << "capped";
    lines.SetEmitting(false);
    lines.Update(5);
    EXPECT_EQ(lines.GetLines().size(), 7u) << "the first burst lived 50 ms";
    for (const auto& edge : {std::pair{&CFocusLine::SetCapacity, 4000u}, std::pair{&CFocusLine::SetLifetime, 1000u},
                             std::pair{&CFocusLine::SetLinesPerEmit, 100u}, std::pair{&CFocusLine::SetEmitInterval, 1u}})
        EXPECT_EQ((lines.*edge.first)(edge.second), S_OK) << edge.second;
}

TEST(FocusLineTest, TheStrongestBlurGivesItsSixCopiesFallingOpacities) {
    const DWORD expected[FOCUS_LINE_BLUR_COPIES] = {140, 105, 80, 60, 42, 27};
    for (DWORD k = 1; k <= FOCUS_LINE_BLUR_COPIES; ++k)
        EXPECT_EQ(FocusLineBlurOpacity(255, k), expected[k - 1]) << k;
    EXPECT_EQ(FocusLineBlurOpacity(0, 1), 0u);
}

TEST(FocusLineTest, TheFlickerRunsOnlyWithABlurStrength) {
    SEmitter flicker(0, true, true);
    // After 20, 40, 60, 80 and 100 ms: the timer restarts at 40 (on) and at 80 (off).
    const float steps[] = {1.0f, 1.0f, 1.0f, 0.8f, 0.8f};
    for (const float step : steps) {
        flicker.lines.Update(20);
        EXPECT_FLOAT_EQ(flicker.lines.GetZoomStep(), step);
    }
    SEmitter still(0, true, true);
    still.lines.SetBlurStrength(0);
    for (int i = 0; i < 5; ++i) {
        still.lines.Update(20);
        EXPECT_FLOAT_EQ(still.lines.GetZoomStep(), 1.0f);
        EXPECT_EQ(still.lines.GetFlickerTimer(), 0u);
    }
}

TEST(FocusLineTest, OnlyANewFocusPointMovesTheLiveLinesInTheNextUpdate) {
    SEmitter e(2);
    e.lines.Update(4);
    e.lines.SetEmitting(false);
    const std::vector<SFocusLineItem> before(e.lines.GetLines().begin(), e.lines.GetLines().end());
    const D3DXVECTOR2 same(400, 300), moved(100, 50);
    ASSERT_EQ(e.lines.SetCentre(&same), S_OK);
    e.lines.Update(1);
    auto line = e.lines.GetLines().begin();
    for (const SFocusLineItem& old : before) {
        EXPECT_EQ(line->tipX, old.tipX);
        EXPECT_EQ(line->tipY, old.tipY);
        ++line;
    }
    ASSERT_EQ(e.lines.SetCentre(&moved), S_OK);
    EXPECT_EQ(e.lines.GetLines().front().tipX, before.front().tipX) << "not before the update";
    e.lines.Update(1);
    line = e.lines.GetLines().begin();
    for (const SFocusLineItem& old : before) {
        EXPECT_EQ(line->startX, old.startX);
        // The tip still lies the line's fraction of the way to the new point.
        EXPECT_NEAR(line->tipX, line->length * (100 - line->startX), 1e-3);
        EXPECT_NEAR(line->tipY, line->length * (50 - line->startY), 1e-3);
        EXPECT_NE(line->tipX, old.tipX);
        ++line;
    }
}

class FocusLineTaskTest : public ::testing::Test {
protected:
    HRESULT Start(DWORD duration, SFocusLineParam param, bool drawOnly = false) {
        Platform::srand(7);
        const HRESULT hr = StartFocusLine(&m_task, nullptr, duration, &param, 0, TestSupport::EFFECT_DRAW_PRIORITY,
                                          drawOnly);
        if (SUCCEEDED(hr)) w.Frame(0);  // the frame it joins in
        return hr;
    }
    static SFocusLineParam Preset(DWORD n, bool blur = false) {
        SFocusLineParam p{};
        EXPECT_EQ(MakeFocusLineParam(&p, n, nullptr, 0xFFFFFF, blur, false), S_OK);
        return p;
    }
    CTWork_FocusLine* Work() { return static_cast<CTWork_FocusLine*>(m_task->GetWork()); }
    // Frames of ms until the task has gone, at most `limit`; how many ran.
    int FramesToEnd(DWORD ms, int limit) {
        int n = 0;
        while (m_task && n < limit) {
            w.Frame(ms);
            ++n;
        }
        return n;
    }

    CEffectWorld w;
    CTaskInfo* m_task = nullptr;
};

TEST_F(FocusLineTaskTest, StoppedTheLinesInFlightLiveOutTheirLifeAndThenTheTaskEnds) {
    ASSERT_EQ(Start(0, Preset(0)), S_OK);
    w.Frame(100);
    w.Frame(100);
    ASSERT_EQ(Work()->m_Lines.GetLines().size(), 200u);
    ASSERT_EQ(StopFocusLine(m_task), S_OK);
    EXPECT_FALSE(Work()->m_Lines.IsEmitting());
    w.Frame(100);
    EXPECT_EQ(Work()->m_Lines.GetLines().size(), 100u) << "no new lines";
    EXPECT_EQ(FramesToEnd(100, 10), 1);

    // With no line alive the task ends in the next frame.
    ASSERT_EQ(Start(0, Preset(0)), S_OK);
    ASSERT_EQ(StopFocusLine(m_task), S_OK);
    EXPECT_EQ(FramesToEnd(16, 10), 1);
    CTaskInfo* none = nullptr;
    EXPECT_NE(StopFocusLine(none), S_OK);
}

TEST_F(FocusLineTaskTest, ARefusedRecordDestroysTheNewTask) {
    SFocusLineParam bad = Preset(0);
    bad.lifetime = 0;
    EXPECT_EQ(Start(0, bad), E_INVALIDARG);
    EXPECT_EQ(m_task, nullptr);
    EXPECT_TRUE(w.tasks.Logged("lifetime (ms) 0 is not 1 to 1000"));
    bad = Preset(0);
    bad.linesPerBurst = 101;
    EXPECT_EQ(Start(0, bad), E_INVALIDARG);
    EXPECT_TRUE(w.tasks.TopLevel().empty());
    EXPECT_EQ(StartFocusLine(&m_task, nullptr, 0, nullptr, 0, 0, false), E_INVALIDARG);
}

// Headless: white lines over the red picture brighten the screen's edge and fade to nothing before
// they reach the focus point.
TEST_F(FocusLineTaskTest, TheLinesAreBrightAtTheScreensEdgeAndFadeToNothingTowardsTheFocus) {
    w.AddPicture();
    ASSERT_EQ(Start(0, Preset(8)), S_OK);
    w.Frame(100);
    w.Frame(100);
    const std::vector<DWORD> screen = w.Screen();
    // Mean green (the picture has none) over a band of the screen.
    const auto green = [&](int x0, int y0, int x1, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += (CEffectWorld::At(screen, x, y) >> 8) & 0xFF;
        return sum / ((x1 - x0) * (y1 - y0));
    };
    const double top = green(100, 0, 700, 8), right = green(792, 100, 800, 500), bottom = green(100, 592, 700, 600);
    const double middle = green(200, 150, 600, 160);
    EXPECT_GT(top, 20);
    EXPECT_GT(right, 20);
    EXPECT_GT(bottom, 20);
    EXPECT_LT(middle, top / 2);
    // Round the focus point (outside the white square) nothing is left of the lines.
    for (const auto& [x, y] : {std::pair{360, 300}, {440, 300}, {400, 262}, {400, 338}, {372, 272}, {428, 328}})
        EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, x, y), TestSupport::EFFECT_PICTURE_RED))
            << x << "," << y;
}

// The zoom blur draws zoomed copies of the screen about the focus point: the white square spreads
// out a little on both sides.
TEST_F(FocusLineTaskTest, TheZoomBlurSpreadsThePictureAboutTheFocusPoint) {
    w.AddPicture();
    SFocusLineParam p = Preset(2, true);
    p.lineAlpha = 0;  // the blur alone
    ASSERT_EQ(Start(0, p), S_OK);
    w.Frame(16);
    const std::vector<DWORD> screen = w.Screen();
    // The column at x 0..19 lies 380 to 400 pixels from the focus: copies scaled by 0.97 to 1.03
    // move its edge by up to 11 pixels, so x 24 mixes white and red; x 40 and the focus stay.
    const DWORD blurred = CEffectWorld::At(screen, 24, 100);
    EXPECT_GT((blurred >> 8) & 0xFF, 20u) << std::hex << blurred;
    EXPECT_LT((blurred >> 8) & 0xFF, 235u) << std::hex << blurred;
    EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 400, 300), TestSupport::EFFECT_PICTURE_WHITE));
    EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 40, 100), TestSupport::EFFECT_PICTURE_RED));
}

// With the option off a draw-only effect draws nothing, yet its lines are born and die and a timed
// effect ends on time.
TEST_F(FocusLineTaskTest, WithTheOptionOffADrawOnlyEffectDrawsNothingButEndsOnTime) {
    w.AddPicture();
    g_SystemInf.SetScreenEffect(false);
    ASSERT_EQ(Start(300, Preset(2), true), S_OK);
    w.Frame(100);
    EXPECT_EQ(Work()->m_Lines.GetLines().size(), 200u);
    const std::vector<DWORD> screen = w.Screen();
    for (const auto& [x, y] : {std::pair{400, 2}, {797, 300}, {400, 597}, {200, 155}})
        EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, x, y), TestSupport::EFFECT_PICTURE_RED))
            << x << "," << y;
    // 300 ms of bursts, then the last lines' 200 ms.
    EXPECT_EQ(FramesToEnd(100, 20), 4);
}

}  // namespace
