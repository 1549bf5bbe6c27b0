/*
 * Checks the battle's time line: which fighters get one of its four icons, in what order, and how
 * the icons slide, as well as its panel for a single fighter. The fixture sets five different
 * gauges before it creates and shows the task. Order and icon targets change when the line is
 * arranged, while movement needs frames to run; the panel has its own calls for the fighter,
 * status and preview, and keeps a copy of the fighter.
 */
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"

#include <gtest/gtest.h>

#include <vector>

#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleHudKit.h"

namespace {

using TestSupport::CBattleHudWorld;

// The time line over the sample's five fighters, each with its own gauge remaining (灯 40, 蓮 10,
// 朔 30, the wolf 20, the warden 50), shown as the battle shows it.
class BattleDrawTimeLineTest : public ::testing::Test {
protected:
    BattleDrawTimeLineTest() {
        const LONG remaining[5] = {40, 10, 30, 20, 50};
        for (DWORD i = 0; i < 5; ++i)
            CBattleHudWorld::Fighter(i / 3, i % 3)->SetGaugeRemaining(remaining[i]);
        EXPECT_EQ(CreateBattleTimeLine(w.battle, &slot), S_OK);
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
        SetBattleSubTaskShown(slot, true);
    }
    ~BattleDrawTimeLineTest() override { ResetExitErrorReport(); }

    // The fighters of the shown icons, in slot order.
    std::vector<CBattleChar*> Shown() const {
        // The order list can hold more fighters than there are icons on show, so the hidden ones
        // are passed over.
        std::vector<CBattleChar*> shown;
        for (DWORD i = 0; i < work->m_OrderCount; ++i)
            if (work->m_pOrder[i]->visible) shown.push_back(work->m_pOrder[i]->character);
        return shown;
    }
    STimeLineIcon& Icon(DWORD side, DWORD slot) { return work->m_Icons[side * 3 + slot]; }
    static CBattleChar* F(DWORD side, DWORD slot) { return CBattleHudWorld::Fighter(side, slot); }

    CBattleHudWorld w;
    CTaskInfo* slot = nullptr;
    CWork_BattleDrawTimeLine* work = nullptr;
};

// The lowest remaining gauge stands first: 10, 20, 30, 40, and the fighter with 50 is left out. A
// sixth with 5 takes the front and pushes out the one with 40, who comes back as soon as the one
// with 30 dies.
TEST_F(BattleDrawTimeLineTest, FourIconsShowInTheOrderOfTheirGaugesAndTheDeadDropOut) {
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetMvPrio(), 5018u);
    EXPECT_EQ(slot->GetDrPrio(), 5028u);
    ASSERT_EQ(ArrangeBattleTimeLine(slot), S_OK);
    EXPECT_EQ(Shown(), (std::vector<CBattleChar*>{F(0, 1), F(1, 0), F(0, 2), F(0, 0)}));
    EXPECT_EQ(Icon(1, 1).visible, 0);
    EXPECT_EQ(Icon(0, 2).slotX, 208);

    CCharData* sixth = nullptr;
    ASSERT_EQ(ApplyCharacterPreset(u"霧の番人_挑戦", &sixth), S_OK);
    ASSERT_EQ(F(1, 2)->CopyFrom(sixth), S_OK);
    F(1, 2)->SetGaugeRemaining(5);
    ASSERT_EQ(ArrangeBattleTimeLine(slot), S_OK);
    EXPECT_EQ(Shown(), (std::vector<CBattleChar*>{F(1, 2), F(0, 1), F(1, 0), F(0, 2)})) << "six, four shown";

    F(0, 2)->SetHp(0);
    ASSERT_EQ(ArrangeBattleTimeLine(slot), S_OK);
    EXPECT_EQ(Shown(), (std::vector<CBattleChar*>{F(1, 2), F(0, 1), F(1, 0), F(0, 0)}));
    EXPECT_EQ(ArrangeBattleTimeLine(nullptr), S_OK);
}

// The fighter whose turn it is leads in spite of 30 remaining. Charging 10 by 15 and by 30 leaves
// both gauges at zero, 5 and 20 beyond, and the one 20 beyond goes first. The fighter with 10
// takes the last icon, ahead of the one with 20.
TEST_F(BattleDrawTimeLineTest, TheActingFighterStandsFirstAndTiesAtZeroGoByTheLongerReady) {
    F(0, 0)->SetGaugeRemaining(10);
    F(0, 0)->ChargeActiveGauge(15, true);  // ready 5 beyond
    F(1, 1)->SetGaugeRemaining(10);
    F(1, 1)->ChargeActiveGauge(30, true);  // ready 20 beyond
    g_BattleCtrl.SetTurnOrNone(F(0, 2));
    ASSERT_EQ(ArrangeBattleTimeLine(slot), S_OK);
    EXPECT_EQ(Shown(), (std::vector<CBattleChar*>{F(0, 2), F(1, 1), F(0, 0), F(0, 1)}));
}

// A slide takes 400 ms and starts from the icon's last position. Being hidden neither moves nor
// resets it, so on its return it goes from 265, the fourth place, to 88, the first, and not from
// 400 again.
TEST_F(BattleDrawTimeLineTest, AnIconSlidesFromWhereItLastStood) {
    ASSERT_EQ(ArrangeBattleTimeLine(slot), S_OK);
    STimeLineIcon& akari = Icon(0, 0);
    EXPECT_EQ(akari.position.x.GetCurrent(), 400.0f) << "the first time from off the right";
    w.Run(410);
    EXPECT_EQ(akari.position.x.GetCurrent(), 265.0f);

    F(0, 0)->SetGaugeRemaining(90);  // falls out of the four
    ASSERT_EQ(ArrangeBattleTimeLine(slot), S_OK);
    EXPECT_EQ(akari.visible, 0);
    w.Run(410);
    EXPECT_EQ(akari.position.x.GetCurrent(), 265.0f) << "a hidden icon stays";

    F(0, 0)->SetGaugeRemaining(5);
    ASSERT_EQ(ArrangeBattleTimeLine(slot), S_OK);
    EXPECT_EQ(akari.position.x.GetCurrent(), 265.0f);
    w.Run(200);
    const float halfway = akari.position.x.GetCurrent();
    EXPECT_LT(halfway, 265.0f);
    EXPECT_GT(halfway, 88.0f);
    w.Run(210);
    EXPECT_EQ(akari.position.x.GetCurrent(), 88.0f);
}

TEST_F(BattleDrawTimeLineTest, AStatusUpdateDuringTheGlowKeepsItAndRefreshesOnlyTheCopy) {
    CBattleChar* ren = F(0, 1);
    ASSERT_EQ(SetBattleTimeLineChar(slot, ren), S_OK);
    ren->SetBattleFlags(HUD_CHAR_READY);
    ASSERT_EQ(UpdateBattleTimeLineStatus(slot, false), S_OK);
    w.Run(400);
    const float glow = work->m_GlowTween.GetCurrent();
    EXPECT_NEAR(glow, 64.0f, 3.0f);  // the new task misses its first frame
    // No frame runs between the two glow readings, so exact equality shows that the update neither
    // restarted nor moved the pulse. The HP copy is renewed all the same, at once and without
    // counting, because the flag is false.
    ren->SetHp(ren->GetHp() - 30);
    ASSERT_EQ(UpdateBattleTimeLineStatus(slot, false), S_OK);
    EXPECT_EQ(work->m_GlowTween.GetCurrent(), glow);
    EXPECT_EQ(work->m_Copy.GetHp(), ren->GetHp());
    EXPECT_FALSE(work->m_HpTween.IsRunning()) << "no counting without the flag";

    ren->SetBattleFlags(0);
    ASSERT_EQ(UpdateBattleTimeLineStatus(slot, true), S_OK);
    EXPECT_EQ(work->m_GlowTween.GetCurrent(), 0.0f);
}

TEST_F(BattleDrawTimeLineTest, APreviewColoursTheGaugeAndIsIgnoredForTheDown) {
    CBattleChar* akari = F(0, 0);
    akari->SetGaugeRemaining(100);
    akari->AddGaugeRemaining(-40);
    ASSERT_EQ(SetBattleTimeLineChar(slot, akari), S_OK);
    // Each call lays out into a list of its own and returns copies, so an earlier result can't
    // change under a later one. The gauge is picked by its height on the panel, 3 + 46 = 49.
    const auto bars = [&] {
        CBattleHudList list;
        EXPECT_EQ(work->Layout(&list), S_OK);
        std::vector<SHudItem> found;
        for (const SHudItem& item : list.items)
            if (item.quad.texture == GetBattleTexture(BATTLE_TEXTURE_DIGIT) && item.quad.y == 3 + 46)
                found.push_back(item);
        return found;
    };
    // With 40 of 100 done, a gain of 30 puts a green bar of 132 * 70 / 100 = 92 behind the main
    // 52. A loss of 20 leaves the red bar at 52 and cuts the main one to 26.
    ASSERT_EQ(SetBattleTimeLinePreview(slot, akari, 30), S_OK);
    auto gauge = bars();
    ASSERT_EQ(gauge.size(), 2u);
    EXPECT_EQ(gauge[0].quad.color, 0x80FF80u);
    EXPECT_EQ(gauge[0].quad.source.right, 132 * 70 / 100);
    EXPECT_EQ(gauge[1].quad.source.right, 132 * 40 / 100);

    ASSERT_EQ(SetBattleTimeLinePreview(slot, akari, -20), S_OK);
    gauge = bars();
    ASSERT_EQ(gauge.size(), 2u);
    EXPECT_EQ(gauge[0].quad.color, 0xFF8080u);
    EXPECT_EQ(gauge[0].quad.source.right, 132 * 40 / 100) << "the part to be lost behind";
    EXPECT_EQ(gauge[1].quad.source.right, 132 * 20 / 100);

    // For a dead fighter the call returns S_OK but changes nothing, so the earlier -20 is still
    // stored; the layout leaves the gauge out whatever the preview holds.
    akari->SetHp(0);
    ASSERT_EQ(SetBattleTimeLinePreview(slot, akari, 30), S_OK);
    EXPECT_EQ(work->m_GaugePreview, -20);
    EXPECT_TRUE(bars().empty()) << "no gauge for the down";
}

}  // namespace
