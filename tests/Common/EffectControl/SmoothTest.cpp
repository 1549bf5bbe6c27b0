/*
 * Checks the smoothing effect at three levels: the opacity computed for each copy, the picture a
 * running task leaves on the screen, and the step counts and records that are refused. The fixture
 * starts a task in a headless effect world and runs one zero-length frame after a successful
 * start. The drawing tests then advance a frame and read pixels back. Whether anything is drawn
 * also depends on the blur option, a global that outlives each fixture.
 */
#include "Common/EffectControl/Smooth.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/SystemOption/SystemInf.h"
#include "tests/support/EffectKit.h"

namespace {

using TestSupport::CEffectWorld;

class SmoothTest : public ::testing::Test {
protected:
    // The test that switches the option off leaves it off after its last case, so without this
    // reset later tests in the same process would find nothing smoothed.
    ~SmoothTest() override { g_SystemInf.SetBlurEffect(true); }
    HRESULT Start(SSmoothParam param) {
        const HRESULT hr = StartSmooth(&m_task, nullptr, 0, TestSupport::EFFECT_DRAW_PRIORITY, &param);
        if (SUCCEEDED(hr)) w.Frame(0);
        return hr;
    }
    // Green along row 100 from x0 to x1 (the picture's white column ends at x 19, the rest is red).
    std::vector<int> Row(int x0, int x1) {
        const std::vector<DWORD> screen = w.Screen();
        std::vector<int> greens;
        for (int x = x0; x <= x1; ++x)
            greens.push_back(static_cast<int>((CEffectWorld::At(screen, x, 100) >> 8) & 0xFF));
        return greens;
    }

    CEffectWorld w;
    CTaskInfo* m_task = nullptr;
};

TEST_F(SmoothTest, FiveStepsAtFullOpacityGiveTheShortCommandsFallingCopies) {
    // Five steps give ten copies, and k counts them from 1: copy 1 is the strongest at 115 of 255,
    // copy 10 the weakest at 11.
    const DWORD expected[] = {115, 90, 73, 60, 49, 40, 31, 24, 18, 11};
    for (DWORD k = 1; k <= 10; ++k)
        EXPECT_EQ(SmoothCopyOpacity(255, 5, k), expected[k - 1]) << k;
    // Only the low 16 bits count.
    EXPECT_EQ(SmoothCopyOpacity(0x100FF, 5, 1), 115u);
}

// Headless: the sharp edge of the white column becomes a ramp of 5 pixels each side; beyond the
// farthest copy the picture is untouched.
TEST_F(SmoothTest, ASmoothTurnsASharpEdgeIntoARamp) {
    w.AddPicture();
    ASSERT_EQ(Start({5, 1, 255}), S_OK);
    w.Frame(16);
    const std::vector<int> g = Row(13, 26);  // x 13 .. 26
    EXPECT_GE(g.front(), 253) << "x 13: every copy still white";
    EXPECT_LE(g.back(), 2) << "x 26: no copy reaches";
    // Index i stands for x 13 + i, so this covers x 14 to 25. Equal neighbours pass, since the row
    // is still flat white before the ramp begins at x 15.
    for (size_t i = 1; i + 1 < g.size(); ++i)
        EXPECT_LE(g[i], g[i - 1]) << "falls at x " << 13 + i;
    EXPECT_GT(g[19 - 13], 140) << "inside the edge";
    EXPECT_LT(g[19 - 13], 253);
    EXPECT_GT(g[24 - 13], 2) << "the farthest copy";
    EXPECT_LT(g[20 - 13], g[19 - 13]);
    // The vertical pass: the square's top edge (y 280) ramps up and down as well.
    const std::vector<DWORD> screen = w.Screen();
    // The copies reach 5 pixels, so y 277, 3 above the square, gains some green while y 273, 7
    // above it, stays red.
    const DWORD above = CEffectWorld::At(screen, 400, 277);
    EXPECT_GT((above >> 8) & 0xFF, 2u) << std::hex << above;
    EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 400, 273), TestSupport::EFFECT_PICTURE_RED));
}

TEST_F(SmoothTest, NothingIsDrawnWithoutOffsetOrOpacityOrWithTheHeavyEffectsOff) {
    w.AddPicture();
    const struct {
        SSmoothParam param;
        bool heavy;
        const char* what;
    } cases[] = {
        {{5, 0, 255}, true, "offset 0"},
        {{5, 1, 0}, true, "opacity 0"},
        {{5, 1, 0x10000}, true, "opacity with low 16 bits 0"},
        {{5, 1, 255}, false, "heavy effects off"},
    };
    for (const auto& c : cases) {
        g_SystemInf.SetBlurEffect(c.heavy);
        ASSERT_EQ(Start(c.param), S_OK) << c.what;
        w.Frame(16);
        const std::vector<DWORD> screen = w.Screen();
        // x 21 and x 19 both lie within the 5 pixel ramp, so smoothing that was drawn after all
        // would change them.
        EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 21, 100), TestSupport::EFFECT_PICTURE_RED)) << c.what;
        EXPECT_TRUE(TestSupport::RgbNear(CEffectWorld::At(screen, 19, 100), TestSupport::EFFECT_PICTURE_WHITE))
            << c.what;
        EXPECT_FALSE(w.tasks.Logged("smooth:")) << c.what;
        EndTask(m_task);
        w.Frame(0);
    }
}

TEST_F(SmoothTest, ARefusedStepCountKeepsTheHelperAndAHelperNeverSetUpIsRefused) {
    CSmooth smooth;
    EXPECT_EQ(smooth.Draw(1, 255), MakeHr(0x80040203));
    ASSERT_EQ(smooth.Setup(5), S_OK);
    // A refused count must not disturb the earlier setup: 5 steps and a capacity of 10, two per
    // step, remain.
    EXPECT_EQ(smooth.Setup(11), E_INVALIDARG);
    EXPECT_EQ(smooth.Setup(0), E_INVALIDARG);
    EXPECT_EQ(smooth.GetSteps(), 5u);
    EXPECT_EQ(smooth.GetSprite().GetCapacity(), 10u);
    ASSERT_EQ(smooth.Setup(10), S_OK);
    EXPECT_EQ(smooth.GetSprite().GetCapacity(), 20u);

    // A start with a refused step count leaves no task.
    EXPECT_EQ(Start({11, 1, 255}), E_INVALIDARG);
    EXPECT_EQ(m_task, nullptr);
    EXPECT_TRUE(w.tasks.TopLevel().empty());
    EXPECT_EQ(StartSmooth(&m_task, nullptr, 0, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(SetupSmoothWork(nullptr, 5, 1, 255), E_INVALIDARG);
}

}  // namespace
