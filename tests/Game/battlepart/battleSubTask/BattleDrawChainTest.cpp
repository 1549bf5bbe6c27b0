// The chain panel and the chain light over the sample's fighters and battle pictures: counting
// up, flashing, sliding in, pulsing and sweeping, with and without fast-forward, and both drawn
// on the headless device, checked by regions.
#include "Game/battlepart/battleSubTask/BattleDrawChain.h"

#include <gtest/gtest.h>

#include <vector>

#include "Game/battlepart/battleSubTask/BattleDrawChainEffect.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/GfxDrawKit.h"

namespace {

using TestSupport::CBattleHudWorld;

class BattleDrawChainTest : public ::testing::Test {
protected:
    ~BattleDrawChainTest() override {
        g_BattleCtrl.SetTurn(nullptr);
        g_BattleCtrl.UpdateChain();
        ResetExitErrorReport();
    }
    // The control's chain made n long by a skill with this bonus (the rate 100 + n x bonus).
    void ChainTo(LONG n, SHORT bonus = 10) {
        g_BattleCtrl.SetTurn(nullptr);
        g_BattleCtrl.UpdateChain();
        skill.current.value14b = bonus;
        CBattleChar* actor = CBattleHudWorld::Fighter(0, 0);
        actor->SetSelectedSkill(&skill);
        g_BattleCtrl.SetTurn(actor);
        for (LONG i = 0; i < n; ++i)
            g_BattleCtrl.UpdateChain();
        ASSERT_EQ(g_BattleCtrl.GetChainCount(), n);
    }
    CWork_BattleDrawChain* Panel() {
        CWork_BattleDrawChain* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(panel, &work), S_OK);
        return work;
    }
    CWork_BattleDrawChainEffect* Light() {
        CWork_BattleDrawChainEffect* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(light, &work), S_OK);
        return work;
    }

    CBattleHudWorld w;
    SCharSkill skill{};
    CTaskInfo* panel = nullptr;
    CTaskInfo* light = nullptr;
};

TEST_F(BattleDrawChainTest, ANewPanelShowsItsValuesAtOnceAndSlidesIn) {
    ChainTo(3);
    ASSERT_EQ(CreateChainTask(w.battle, &panel), S_OK);
    ASSERT_TRUE(panel->GetStateFlags() & TASK_SHOWN);
    EXPECT_EQ(Panel()->GetShownCount(), 3);
    EXPECT_EQ(Panel()->GetShownRate(), 130);
    EXPECT_FALSE(Panel()->IsFlashing());
    EXPECT_EQ(Panel()->m_PanelX.GetCurrent(), BATTLE_CHAIN_PANEL_FROM_X);
    w.Run(250);
    EXPECT_GT(Panel()->m_PanelX.GetCurrent(), BATTLE_CHAIN_PANEL_X);
    EXPECT_LT(Panel()->m_PanelX.GetCurrent(), BATTLE_CHAIN_PANEL_FROM_X);
    w.Run(250);
    EXPECT_NEAR(Panel()->m_PanelX.GetCurrent(), BATTLE_CHAIN_PANEL_X, 0.5f);
    w.Frame(10);
    EXPECT_EQ(Panel()->m_PanelX.GetCurrent(), BATTLE_CHAIN_PANEL_X);
    EXPECT_EQ(Panel()->m_PanelY.GetCurrent(), BATTLE_CHAIN_PANEL_Y);
    EXPECT_EQ(SetChainValues(nullptr, true), E_INVALIDARG);
}

TEST_F(BattleDrawChainTest, ACountOfFourShowsThreeUntilItsRampEnds) {
    struct SCase {
        const char* what;
        ULONGLONG held;
        DWORD frameMs;   // the frames' game time
        DWORD stillOld;  // the time the old count still shows
    };
    for (const SCase& c : {SCase{"normal", 0, 10, 240}, SCase{"fast", INPUT_FAST_FORWARD, 1, 31}}) {
        SCOPED_TRACE(c.what);
        ChainTo(3);
        ASSERT_EQ(CreateChainTask(w.battle, &panel), S_OK);
        w.Frame(0);
        ChainTo(4);
        ASSERT_EQ(SetChainValues(panel, true), S_OK);
        DWORD ms = 0;
        for (; ms < c.stillOld; ms += c.frameMs)
            w.Frame(c.frameMs, c.held);
        EXPECT_EQ(Panel()->GetShownCount(), 3);
        EXPECT_TRUE(Panel()->IsFlashing());
        w.Frame(c.frameMs, c.held);
        EXPECT_EQ(Panel()->GetShownCount(), 4) << "by " << ms + c.frameMs << " ms";
        RequestEndBattleSubTask(panel);
        w.Frame(0);
        ASSERT_EQ(panel, nullptr);
    }
}

TEST_F(BattleDrawChainTest, UnchangedValuesFlashWithoutCountingAndTheFlashSwellsThenFades) {
    ChainTo(2);
    ASSERT_EQ(CreateChainTask(w.battle, &panel), S_OK);
    ASSERT_EQ(SetChainValues(panel, true), S_OK);
    EXPECT_EQ(Panel()->GetShownCount(), 2) << "no count-up";
    EXPECT_EQ(Panel()->GetShownRate(), 120);
    EXPECT_TRUE(Panel()->IsFlashing());
    w.Run(240);
    EXPECT_GT(Panel()->m_FlashAlpha.value >> 16, 200) << "faded in";
    EXPECT_GT(Panel()->m_FlashScale.GetCurrent(), 1.35f) << "swollen";
    w.Run(20);
    EXPECT_FALSE(Panel()->m_Changing);
    EXPECT_TRUE(Panel()->IsFlashing()) << "fading out";
    w.Run(250);
    EXPECT_FALSE(Panel()->IsFlashing());
    EXPECT_NEAR(Panel()->m_FlashScale.GetCurrent(), 1.0f, 1e-4f);
}

TEST_F(BattleDrawChainTest, TheLightPulsesAndItsGlowsStartAgainTogether) {
    ASSERT_EQ(CreateChainEffectTask(w.battle, &light), S_OK);
    struct SAt {
        DWORD ms;
        float pulse;
    };
    // The first frame starts the pulse, falling: 255 -> 0 -> 255, 1.2 s each way.
    w.Frame(0);
    DWORD ms = 0;
    for (const SAt& at :
         {SAt{600, 127.5f}, SAt{1200, 0}, SAt{1800, 127.5f}, SAt{2400, 255}, SAt{3000, 127.5f}}) {
        SCOPED_TRACE(at.ms);
        for (; ms < at.ms; ms += 10)
            w.Frame(10);
        // A leg that ends restarts in the frame after: a frame's worth of slack for each leg.
        EXPECT_NEAR(Light()->m_Pulse.GetCurrent(), at.pulse, 255.0f * 40 / 1200);
    }
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    CWork_BattleDrawChainEffect::GetGlowPath(0, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, 894);
    EXPECT_EQ(y0, 167);
    EXPECT_EQ(x1, 106);
    EXPECT_EQ(y1, -287);
    CWork_BattleDrawChainEffect::GetGlowPath(1, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, -494);
    EXPECT_EQ(y0, 13);
    EXPECT_EQ(x1, 294);
    EXPECT_EQ(y1, 467);
    for (; ms < 3520; ms += 10)
        w.Frame(10);
    for (DWORD g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        CWork_BattleDrawChainEffect::GetGlowPath(g, &x0, &y0, &x1, &y1);
        EXPECT_NEAR(Light()->m_GlowX[g].GetCurrent(), x0, 10) << "back at the start";
        EXPECT_NEAR(Light()->m_GlowY[g].GetCurrent(), y0, 10);
    }
}

}  // namespace

namespace {

struct SRegion {
    const char* what;
    int x0, y0, x1, y1;
};

double Lit(const std::vector<DWORD>& pixels, const SRegion& r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (pixels[y * 800 + x] & 0xFFFFFF) ++n;
    return static_cast<double>(n) / ((r.x1 - r.x0) * (r.y1 - r.y0));
}

// What the player sees of a chain: the panel at the top right with its count and rate, over the
// light's bands and glows across the screen.
TEST_F(BattleDrawChainTest, ThePanelStandsAtTheTopRightOverTheLight) {
    ChainTo(7, 15);
    ASSERT_EQ(CreateChainEffectTask(w.battle, &light), S_OK);
    ASSERT_EQ(CreateChainTask(w.battle, &panel), S_OK);
    w.Run(700);
    ASSERT_EQ(Panel()->m_PanelX.GetCurrent(), BATTLE_CHAIN_PANEL_X);

    TestSupport::CTestFrame frame(w.sample.world.gfx, RGB(0, 0, 0), false);
    for (CTaskInfo* task : {light, panel})  // by draw priority
        ASSERT_EQ(task->RunDraw(), TASK_DONE);
    const std::vector<DWORD> pixels = frame.End();
    // The panel from (535, 69): its emblem (105, 0) 166 x 148 and its plate (0, 68) 272 x 48.
    EXPECT_GT(Lit(pixels, {"the emblem", 535 + 110, 69 + 5, 535 + 265, 69 + 140}), 0.95);
    EXPECT_GT(Lit(pixels, {"the plate", 535 + 5, 69 + 72, 535 + 265, 69 + 112}), 0.95);
    // The count 7 ends at x 676, the rate 205 at x 768.
    const RECT count = TestSupport::PixelBounds(pixels, {535 + 60, 69 + 41, 535 + 141, 69 + 97}, [](DWORD p) {
        return ((p >> 16) & 0xFF) > 230 && ((p >> 8) & 0xFF) > 230 && (p & 0xFF) > 230;
    });
    EXPECT_GT(count.left, 535 + 141 - 40) << "one digit, right-aligned";
    EXPECT_LE(count.right, 535 + 141);
    // The light: both bands cross the screen's middle, away from the panel.
    EXPECT_GT(Lit(pixels, {"the left half", 0, 150, 400, 600}), 0.15);
    EXPECT_LT(Lit(pixels, {"the left half", 0, 150, 400, 600}), 0.9) << "bands, not a filled screen";
}

}  // namespace
