/*
 * Drives CBattleCtrl through its slots, turn order, time, targets, totals and scripts. Time passes
 * in two steps: AdvanceTime turns milliseconds into whole ticks, and ChargeGauges takes ticks off
 * what the fighters' gauges still have to wait. BuildTurnChain puts the ready fighters in order
 * and gives the head the turn. ApplySkillTime and UpdateChain read the head's selected skill,
 * while GetTargets fills the target list from the skill of the fighter it is given, so skills and
 * turns have to be set before these calls.
 */
#include "Game/battlepart/battlecommon/BattleCtrl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Common/eso/EsoPlayer.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCommon.h"
#include "Game/datachar/CharDataManager.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/BattleScriptKit.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(BattleCtrlTest, BadIndexesAreReportedAndAnEmptySlotIsNotPresent) {
    TestSupport::LogCapture log;
    CBattleCtrl ctrl;
    ResetExitErrorReport();
    EXPECT_EQ(ctrl.GetCharacter(2, 0), nullptr);
    EXPECT_EQ(ctrl.GetCharacterSlot(0, 3), nullptr);
    EXPECT_EQ(ctrl.CountCharacters(2), 0);
    EXPECT_TRUE(HasExitError());
    EXPECT_TRUE(log.HasRecord("Invalid Argument."));
    ResetExitErrorReport();

    CBattleChar* slot = ctrl.GetCharacterSlot(1, 2);
    ASSERT_NE(slot, nullptr);
    // Indexes run through side 0 first, three positions to a side: side 1, position 2 is 1 * 3 + 2
    // = 5. An unknown fighter gives -1 without an error report, which the reset above lets the
    // last check show.
    EXPECT_EQ(ctrl.FindCharacterIndex(slot), 5);
    EXPECT_EQ(ctrl.GetCharacter(1, 2), nullptr);  // no definition
    EXPECT_EQ(ctrl.CountCharacters(1), 0);
    CBattleChar stranger;
    EXPECT_EQ(ctrl.FindCharacterIndex(&stranger), -1);
    EXPECT_EQ(GetBattleCharacterIndex(g_BattleCtrl.GetCharacterSlot(1, 1)), 4);
    EXPECT_EQ(GetBattleCharacterIndex(slot), -1);  // another control's
    EXPECT_FALSE(HasExitError());
}

TEST(BattleCtrlTest, TheHeadAloneCarriesTheTurnFlagAndMarkedTargetsAreCounted) {
    CBattleCtrl ctrl;
    CBattleChar* a = ctrl.GetCharacterSlot(0, 0);
    CBattleChar* b = ctrl.GetCharacterSlot(1, 0);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(ctrl.SetTurnOrNone(a), S_OK);
    EXPECT_TRUE(a->GetBattleFlags() & BATTLE_CHAR_ACTING);
    ctrl.SetTurnOrNone(b);
    EXPECT_EQ(ctrl.GetHead(), b);
    EXPECT_FALSE(a->GetBattleFlags() & BATTLE_CHAR_ACTING);
    EXPECT_TRUE(b->GetBattleFlags() & BATTLE_CHAR_ACTING);

    ctrl.SetTarget(0, a);
    ctrl.SetTarget(2, b);
    ctrl.SetTarget(3, a);  // beyond the list: ignored
    // Nothing was put in entry 1, yet the entries on both sides of it are counted. A target counts
    // as marked through its own flag, so setting that after SetTarget is enough.
    b->SetBattleFlags(b->GetBattleFlags() | BATTLE_CHAR_NO_TARGET);
    EXPECT_EQ(ctrl.CountTargets(), 2u);
    EXPECT_EQ(ctrl.CountMarkedTargets(), 1u);
    EXPECT_EQ(ctrl.GetTarget(3), nullptr);

    ctrl.ResetAll();
    EXPECT_EQ(ctrl.GetHead(), nullptr);
    EXPECT_EQ(ctrl.CountTargets(), 0u);
    EXPECT_EQ(ctrl.GetChainRate(), 100);
    EXPECT_EQ(b->GetBattleFlags(), 0u);
}

using TestSupport::CBattleFighters;

TEST(BattleCtrlTest, TimeAdvancesInWholeTicksOf35MsAndTheRestSmoothsTheLivingGauges) {
    CBattleFighters f;
    CBattleChar* living = f.Put(0, 0, 0);
    CBattleChar* dead = f.Put(0, 1, 1, u"蓮_序章");
    ASSERT_TRUE(living && dead);
    dead->SetHp(0);
    for (CBattleChar* c : {living, dead}) c->SetGaugeRemaining(10);

    const struct {
        LONG elapsed;
        LONG ticks;
        LONG remainder;
    } rows[] = {{70, 2, 0}, {34, 0, 34}, {1, 1, 0}, {17, 0, 17}};
    // The rows share one control, so each starts from the remainder before it: 34 ms give no tick,
    // and 1 ms more makes 35 and gives one. AdvanceTime only counts: the gauges still wait 10
    // after three ticks, since taking ticks off is left to ChargeGauges.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.elapsed);
        EXPECT_EQ(f.ctrl.AdvanceTime(row.elapsed), row.ticks);
        EXPECT_EQ(f.ctrl.GetTimeRemainder(), row.remainder);
    }
    // 17 of 35 ms: the living gauge shows 17/35 of a tick less of its 10 remaining.
    EXPECT_NEAR(living->GetGaugeRemainingRatio(nullptr, nullptr), (10.0f - 17.0f / 35.0f) / 10.0f, 1e-6);
    // Smoothing leaves out a fighter with no HP, who keeps showing the full 10 of 10.
    EXPECT_FLOAT_EQ(dead->GetGaugeRemainingRatio(nullptr, nullptr), 1.0f);
}

TEST(BattleCtrlTest, TicksChargeTheSetUpLivingGaugesAndTellWhenOneIsReady) {
    CBattleFighters f;
    CBattleChar* hero = f.Put(0, 0, 0);
    CBattleChar* wolf = f.Put(1, 0, 0, u"影狼_戦闘");
    ASSERT_TRUE(hero && wolf);
    hero->SetGaugeRemaining(3);
    wolf->SetGaugeRemaining(5);
    // Starting from true shows that the call itself writes false when no gauge is ready: after 2
    // ticks the hero still waits 1 and the wolf 3. The third tick brings the hero to 0 and leaves
    // the wolf 2.
    bool ready = true;
    EXPECT_EQ(f.ctrl.ChargeGauges(2, &ready), S_OK);
    EXPECT_FALSE(ready);
    EXPECT_EQ(f.ctrl.GetTicks(), 2u);
    f.ctrl.ChargeGauges(1, &ready);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(hero->IsGaugeReady());
    EXPECT_FALSE(wolf->IsGaugeReady());
}

TEST(BattleCtrlTest, TheTimeFlowEndsAtTheTickLimitOrWhenAFighterFalls) {
    CBattleFighters f;
    CBattleChar* hero = f.Put(0, 0, 0);
    ASSERT_TRUE(hero);
    // The limit counts as reached when the ticks equal it, not only beyond it: 0 ticks meet a
    // limit of 0, and 3 charged ticks meet a limit of 3.
    f.ctrl.SetTickLimit(0);
    EXPECT_TRUE(f.ctrl.IsTimeFlowOver());
    f.ctrl.SetTickLimit(DWORD(-1));  // never reached
    f.ctrl.ChargeGauges(3, nullptr);
    EXPECT_FALSE(f.ctrl.IsTimeFlowOver());
    f.ctrl.SetTickLimit(3);
    EXPECT_TRUE(f.ctrl.IsTimeFlowOver());
    f.ctrl.SetTickLimit(DWORD(-1));
    hero->SetHp(0);
    EXPECT_TRUE(f.ctrl.IsTimeFlowOver());
}

TEST(BattleCtrlTest, AFallenGuestDoesNotEndTheTimeFlow) {
    TestSupport::CGameDataWorld data;
    data.WriteCast();
    ASSERT_EQ(data.Boot(), S_OK);
    CCharData* guest = nullptr;  // 影: definition flag 2
    ASSERT_EQ(GetCharacterData(u"影", &guest), S_OK);
    CBattleCtrl ctrl;
    ASSERT_EQ(ctrl.GetCharacterSlot(0, 1)->CopyFrom(guest), S_OK);
    // The limit is put out of reach so that the tick count cannot end the flow and the guest's
    // fall is judged alone. GetCharacter finds the guest because CopyFrom gave the slot a
    // definition.
    ctrl.SetTickLimit(DWORD(-1));
    ctrl.GetCharacter(0, 1)->SetHp(0);
    EXPECT_FALSE(ctrl.IsTimeFlowOver());
    ctrl.ResetAll();
}

TEST(BattleCtrlTest, TotalsStopAt999999AndAnInterruptionKeepsItsOwn) {
    CBattleCtrl ctrl;
    // The sum is held between 0 and 999999 at each addition: 1200000 is cut to 999999, and taking
    // off 2000000 stops at 0 instead of going negative.
    ctrl.AddToTotal(600000);
    ctrl.AddToTotal(600000);
    EXPECT_EQ(ctrl.GetTotal(), 999999);
    ctrl.AddToTotal(-2000000);
    EXPECT_EQ(ctrl.GetTotal(), 0);
    ctrl.AddToTotal(700);

    CBattleChar interrupted;
    // While an interrupted actor is set, the total in use is a second one that starts at 0, and
    // the 700 waits untouched. Statistics have to be recorded before ResetTotals clears the 30.
    // The best value keeps the larger total, 30 and then 700, and ResetTotals does not lower it.
    ctrl.SetInterruptedActor(&interrupted);
    EXPECT_EQ(ctrl.GetTotal(), 0);
    ctrl.AddToTotal(30);
    ctrl.RecordStatistics();
    ctrl.ResetTotals(true);  // the interruption's total alone
    EXPECT_EQ(ctrl.GetTotal(), 0);
    ctrl.SetInterruptedActor(nullptr);
    EXPECT_EQ(ctrl.GetTotal(), 700);
    EXPECT_EQ(ctrl.GetBestDamageTotal(), 30);
    ctrl.RecordStatistics();
    EXPECT_EQ(ctrl.GetBestDamageTotal(), 700);
    ctrl.ResetTotals(false);
    EXPECT_EQ(ctrl.GetTotal(), 0);
    EXPECT_EQ(ctrl.GetBestDamageTotal(), 700);
}

TEST(BattleCtrlTest, AnchorsLabelsAndThePlayerComeBackToTheirDefaults) {
    CBattleCtrl ctrl;
    EXPECT_EQ(ctrl.GetEsoPlayer(), nullptr);
    ASSERT_EQ(ctrl.BattleStart(), S_OK);
    ASSERT_NE(ctrl.GetEsoPlayer(), nullptr);
    EXPECT_FLOAT_EQ(EsoCamera()->m_LookOffset.y, 40.0f);

    ctrl.SetAnchor(1, 0, 300);  // only a point inside the screen
    ctrl.SetAnchor(2, 500, 200);
    EXPECT_EQ(ctrl.GetAnchor(1).x, 175);
    EXPECT_EQ(ctrl.GetAnchor(2).x, 500);
    const std::u16string longLabel(300, u'鎖');
    ctrl.SetHitLabels(longLabel.c_str(), u"ActiveSkillHit");
    ctrl.SetHitLabels(nullptr, nullptr);  // keeps both
    EXPECT_EQ(std::u16string(ctrl.GetHitLabel(0)).size(), 254u);
    EXPECT_EQ(std::u16string(ctrl.GetHitLabel(1)), u"ActiveSkillHit");
    ctrl.SetFlags(0x70000 | BATTLE_CTRL_END_REQUESTED);
    ctrl.ClearResultFlags();
    EXPECT_EQ(ctrl.GetFlags(), BATTLE_CTRL_END_REQUESTED);

    ctrl.ResetAll();
    EXPECT_EQ(ctrl.GetEsoPlayer(), nullptr);
    EXPECT_EQ(ctrl.GetAnchor(2).x, 625);
    EXPECT_EQ(ctrl.GetAnchor(2).y, 380);
    EXPECT_EQ(ctrl.GetHitLabel(0)[0], 0);
    EXPECT_EQ(ctrl.GetFlags(), 0u);
}

TEST(BattleCtrlTest, TheBattlesReleaseResetsTheControl) {
    CBattleFighters f;
    ASSERT_NE(f.Put(1, 0, 1, u"影狼_戦闘"), nullptr);
    f.ctrl.SetFlags(BATTLE_CTRL_END_REQUESTED);
    // The work is not told about f.ctrl, so the control the fighters stand in has to be the one
    // that Clear resets on its own.
    CWork_Battle work;
    work.Clear();
    EXPECT_EQ(f.ctrl.CountCharacters(1), 0);
    EXPECT_EQ(f.ctrl.GetFlags(), 0u);
}

// The party on rows 0, 1 and 2 in positions 0, 1 and 2, and the wolf facing them.
class BattleCtrlPartyTest : public ::testing::Test {
protected:
    // A constructor cannot use ASSERT, which returns from the function, so a failed Put is
    // recorded by EXPECT and then skipped. The gauges start at 100, so nobody is ready until a
    // test sets one to 0.
    BattleCtrlPartyTest() {
        party[0] = f.Put(0, 0, 0, u"灯_序章");
        party[1] = f.Put(0, 1, 1, u"蓮_序章");
        party[2] = f.Put(0, 2, 2, u"朔_序章");
        wolf = f.Put(1, 0, 0, u"影狼_戦闘");
        for (CBattleChar* c : {party[0], party[1], party[2], wolf}) {
            EXPECT_NE(c, nullptr);
            if (c) c->SetGaugeRemaining(100);
        }
    }
    ~BattleCtrlPartyTest() override { ResetExitErrorReport(); }

    // A skill as described, selected by the fighter.
    SCharSkill* Select(CBattleChar* c, const TestSupport::SFighterSkill& desc) {
        SCharSkill* skill = f.Give(c, desc);
        if (c) c->SetSelectedSkill(skill);
        return skill;
    }
    static TestSupport::SFighterSkill Kind(DWORD kind, DWORD flags = 0) {
        TestSupport::SFighterSkill desc;
        desc.targetKind = kind;
        desc.targetFlags = flags;
        return desc;
    }
    // The party positions of the target list, -1 for others, up to its first empty entry.
    std::vector<LONG> Targets() const {
        std::vector<LONG> out;
        // A gap ends the walk, so an entry behind an empty one does not show. Side 0 positions are
        // their own indexes, 0 to 2.
        for (DWORD i = 0; f.ctrl.GetTarget(i); ++i) out.push_back(f.ctrl.FindCharacterIndex(f.ctrl.GetTarget(i)));
        return out;
    }

    TestSupport::CBattleFighters f;
    CBattleChar* party[3] = {};
    CBattleChar* wolf = nullptr;
};

TEST_F(BattleCtrlPartyTest, AReadySide1FighterActsFirstThenTheLowerPositionOnEqualGauges) {
    party[0]->SetGaugeRemaining(0);
    party[2]->SetGaugeRemaining(0);
    // A remaining gauge of 0 means ready. Positions 0 and 2 tie, so the lower one leads, and
    // position 1, still waiting 100, does not come between them. Building also gives the head the
    // acting flag.
    ASSERT_EQ(f.ctrl.BuildTurnChain(), S_OK);
    EXPECT_EQ(f.ctrl.GetHead(), party[0]);
    EXPECT_TRUE(party[0]->GetBattleFlags() & BATTLE_CHAR_ACTING);
    EXPECT_EQ(party[0]->GetNext(), party[2]);

    // The second build works on fighters that are already linked: side 1 goes ahead of side 0 on
    // equal gauges, and the acting flag moves from party[0] to the wolf.
    wolf->SetGaugeRemaining(0);
    f.ctrl.BuildTurnChain();
    EXPECT_EQ(f.ctrl.GetHead(), wolf);
    EXPECT_EQ(wolf->GetNext(), party[0]);
    EXPECT_EQ(party[0]->GetNext(), party[2]);
    EXPECT_FALSE(party[0]->GetBattleFlags() & BATTLE_CHAR_ACTING);

    EXPECT_FALSE(f.ctrl.EndTurn());  // right after a build: no head
    EXPECT_EQ(f.ctrl.GetHead(), nullptr);
    EXPECT_FALSE(wolf->GetBattleFlags() & BATTLE_CHAR_ACTING);

    f.ctrl.UnlinkTurnChain();
    EXPECT_FALSE(party[0]->IsLinked());
}

TEST(BattleCtrlTest, AnActionsTimePassesToTheOthersByItsColumnAndTheChain) {
    const struct {
        const char* what;
        SHORT control;
        DWORD ownedFlags;
        DWORD actorFlags;
        DWORD ticks;
        LONG allyCharge, enemyCharge;
    } rows[] = {
        {"plain", 0, 0, 0, 50, 50, 50},
        {"column 0", 0, SKILL_FLAG_COLUMN0, 0, 60, 60, 60},
        {"column 1", 0, SKILL_FLAG_COLUMN1, 0, 40, 40, 40},
        {"chain follow-up", 0, 0, BATTLE_CHAR_CHAIN_FOLLOW, 50, 50, 25},
        {"computer-controlled", 1, 0, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::CBattleFighters g;
        CBattleChar* actor = g.Put(0, 0, 0);
        CBattleChar* ally = g.Put(0, 1, 1, u"蓮_序章");
        CBattleChar* enemy = g.Put(1, 0, 0, u"影狼_戦闘");
        ASSERT_TRUE(actor && ally && enemy);
        actor->SetControl(row.control);
        TestSupport::SFighterSkill desc;
        desc.gaugeCost = 50;
        desc.ownedFlags = row.ownedFlags;
        actor->SetSelectedSkill(g.Give(actor, desc));
        actor->AddBattleFlags(row.actorFlags);
        ally->SetGaugeRemaining(100);
        enemy->SetGaugeRemaining(100);
        // ApplySkillTime takes no fighter: it reads the selected skill of whoever has the turn. A
        // cost of 50 passes 60 ticks with the column 0 flag and 40 with the column 1 flag. A chain
        // follow-up still counts 50 ticks but charges the enemy only 25, leaving it 75 of 100.
        g.ctrl.SetTurn(actor);
        ASSERT_EQ(g.ctrl.ApplySkillTime(), S_OK);
        EXPECT_EQ(g.ctrl.GetTicks(), row.ticks);
        LONG remaining = 0;
        ally->GetGaugeRemainingRatio(&remaining, nullptr);
        EXPECT_EQ(remaining, 100 - row.allyCharge);
        enemy->GetGaugeRemainingRatio(&remaining, nullptr);
        EXPECT_EQ(remaining, 100 - row.enemyCharge);
    }
}

TEST_F(BattleCtrlPartyTest, AFighterMadeReadyByAnActionsTimeIsMarkedAndFilled) {
    TestSupport::SFighterSkill desc;
    desc.gaugeCost = 50;
    Select(party[0], desc);
    party[1]->SetGaugeRemaining(30);
    party[1]->SetActiveGauge(0);
    f.ctrl.SetTurn(party[0]);
    // The 50 ticks cover the 30 that party[1] still waited, so it becomes ready, gets the mark,
    // and its active gauge goes from empty to full. party[2] goes from 100 to 50 and stays
    // unmarked.
    f.ctrl.ApplySkillTime();
    EXPECT_TRUE(party[1]->GetBattleFlags() & BATTLE_CHAR_GAUGE_BY_SKILL);
    EXPECT_FALSE(party[2]->GetBattleFlags() & BATTLE_CHAR_GAUGE_BY_SKILL);
    EXPECT_FLOAT_EQ(party[1]->GetActiveGaugeRatio(nullptr, nullptr), 1.0f);

    party[1]->AddBattleFlags(BATTLE_CHAR_CHAIN_FOLLOW | BATTLE_CHAR_NO_TARGET);
    EXPECT_EQ(f.ctrl.ClearReadyMarks(), S_OK);
    EXPECT_EQ(party[1]->GetBattleFlags() & 0x1600u, 0u);
}

TEST_F(BattleCtrlPartyTest, TheOpponentIsAskedOnlyWhenTheHeadIsOnSide0) {
    EXPECT_EQ(f.ctrl.CheckOpponentReady(), 1);  // no head
    f.ctrl.SetTurn(party[0]);
    EXPECT_EQ(f.ctrl.CheckOpponentReady(), 1);  // the wolf still waits
    // An answer of 0 needs both a head on side 0 and a side 1 gauge that has run out. With the
    // wolf as head, the same empty gauge gives 1 again.
    wolf->SetGaugeRemaining(0);
    EXPECT_EQ(f.ctrl.CheckOpponentReady(), 0);
    f.ctrl.SetTurn(wolf);
    EXPECT_EQ(f.ctrl.CheckOpponentReady(), 1);
}

TEST_F(BattleCtrlPartyTest, EachTargetKindReachesItsRowsOfTheParty) {
    const struct {
        DWORD kind;
        std::vector<LONG> targets;
    } rows[] = {
        {3, {0}}, {4, {0, 1}}, {5, {0, 2}}, {6, {1}}, {7, {1, 2}}, {8, {2}}, {9, {0, 1, 2}},
    };
    // Each member's position equals its row here, so the positions listed are the rows reached.
    // GetTargets builds the list anew on each call and returns its first entry.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        Select(wolf, Kind(row.kind));
        EXPECT_EQ(f.ctrl.GetTargets(wolf), party[row.targets[0]]);
        EXPECT_EQ(Targets(), row.targets);
    }
    party[1]->SetHp(0);
    Select(wolf, Kind(9));
    f.ctrl.GetTargets(wolf);
    EXPECT_EQ(Targets(), (std::vector<LONG>{0, 2}));
    // Fallen fighters are left out unless this flag is set. It is read while the list is built, so
    // GetTargets has to run again.
    f.ctrl.SetFlags(BATTLE_CTRL_KEEP_DEAD_TARGETS);
    f.ctrl.GetTargets(wolf);
    EXPECT_EQ(Targets(), (std::vector<LONG>{0, 1, 2}));
}

TEST_F(BattleCtrlPartyTest, ASingleTargetSkillReachesTheChosenRowAndWhatItsFlagsAdd) {
    Select(wolf, Kind(SKILL_TARGET_SINGLE));
    wolf->SetTarget(party[1]);
    f.ctrl.GetTargets(wolf);
    EXPECT_EQ(Targets(), std::vector<LONG>{1});
    Select(wolf, Kind(SKILL_TARGET_SINGLE, SKILL_TARGET_ON));
    f.ctrl.GetTargets(wolf);
    EXPECT_EQ(Targets(), (std::vector<LONG>{1, 2}));

    Select(party[0], Kind(SKILL_TARGET_SINGLE));  // no chosen target: the first of side 1
    EXPECT_EQ(f.ctrl.GetTargets(party[0]), wolf);
    EXPECT_EQ(f.ctrl.CountTargets(), 1u);

    Select(party[1], Kind(SKILL_TARGET_ALLY));  // the user's own side, from its row
    f.ctrl.GetTargets(party[1]);
    EXPECT_EQ(Targets(), std::vector<LONG>{1});
    party[1]->SetSelectedSkill(nullptr);
    // Without a skill the list is emptied too, so the targets of the call before cannot linger.
    EXPECT_EQ(f.ctrl.GetTargets(party[1]), nullptr);
    EXPECT_EQ(f.ctrl.CountTargets(), 0u);
}

TEST_F(BattleCtrlPartyTest, ATargetSteppingOutOfReachIsMarkedAndTakesTheFront) {
    // 蓮 steps from row 1 to row 2 with a row-move skill in column 3: out of an A-B skill's reach.
    TestSupport::SFighterSkill step = Kind(SKILL_TARGET_SELF, SKILL_ROW_MOVE);
    SCharSkill* move = f.Give(party[1], step);
    ASSERT_EQ(party[1]->SetGridSkill(1, 3, move), S_OK);
    party[1]->SetSelectedSkill(move);
    Select(wolf, Kind(SKILL_TARGET_AREAS_AB));
    // Rows 0 and 1 are in reach, which would otherwise list 0 before 1. The fighter about to leave
    // its row still counts as a target, but it is put first and marked, while GetArea goes on
    // giving the old row.
    EXPECT_EQ(f.ctrl.GetTargets(wolf), party[1]);
    EXPECT_EQ(Targets(), (std::vector<LONG>{1, 0}));
    EXPECT_EQ(party[1]->GetArea(), 1);  // not moved
    EXPECT_EQ(f.ctrl.CountMarkedTargets(), 1u);

    Select(wolf, Kind(SKILL_TARGET_ALL));  // reaches row 2 too: the mark goes
    f.ctrl.GetTargets(wolf);
    EXPECT_EQ(Targets(), (std::vector<LONG>{0, 1, 2}));
    EXPECT_EQ(f.ctrl.CountMarkedTargets(), 0u);
}

TEST_F(BattleCtrlPartyTest, RowMarksShowHitAndReachableRows) {
    // A mark of 2 is a row the skill hits and 0 one it leaves alone; category 2 shows 3 where
    // categories 0 and 1 show 2. Kind 2 follows the row set by SetTargetSideRow, while the other
    // kinds are given -1 and mark fixed rows.
    const struct {
        DWORD kind;
        LONG chosenRow;
        DWORD category;
        std::array<LONG, 3> marks;
    } rows[] = {
        {2, 0, 0, {2, 0, 0}}, {2, 1, 0, {0, 2, 0}}, {2, 2, 1, {0, 0, 2}}, {3, -1, 0, {2, 0, 0}},
        {4, -1, 0, {2, 2, 0}}, {5, -1, 0, {2, 0, 2}}, {6, -1, 0, {0, 2, 0}}, {7, -1, 0, {0, 2, 2}},
        {8, -1, 0, {0, 0, 2}}, {9, -1, 0, {2, 2, 2}}, {1, -1, 0, {0, 0, 0}}, {9, -1, 2, {3, 3, 3}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " row " << row.chosenRow);
        TestSupport::SFighterSkill desc = Kind(row.kind);
        desc.category = row.category;
        Select(wolf, desc);
        wolf->SetTargetSideRow(0, row.chosenRow);
        std::array<LONG, 3> marks{};
        ASSERT_EQ(f.ctrl.GetRowMarks(wolf, marks.data(), nullptr), S_OK);
        EXPECT_EQ(marks, row.marks);
    }
    // Reach beyond the rows hit: one row on from the chosen row, and row 2 of an A-B skill.
    Select(wolf, Kind(SKILL_TARGET_SINGLE, SKILL_TARGET_ON));
    wolf->SetTargetSideRow(0, 0);
    std::array<LONG, 3> marks{};
    f.ctrl.GetRowMarks(wolf, marks.data(), nullptr);
    EXPECT_EQ(marks, (std::array<LONG, 3>{2, 1, 0}));
    Select(wolf, Kind(SKILL_TARGET_AREAS_AB, SKILL_TARGET_ON));
    f.ctrl.GetRowMarks(wolf, marks.data(), nullptr);
    EXPECT_EQ(marks, (std::array<LONG, 3>{2, 2, 1}));
}

TEST_F(BattleCtrlPartyTest, RowValuesShowAsThreeLevels) {
    TestSupport::SFighterSkill desc = Kind(SKILL_TARGET_SELF);
    // The two sets of values sit on the borders of the levels: 33 is still level 0, 34 to 66 is
    // level 1 and 67 to 100 is level 2. A value above 100, such as 101, falls back to 0.
    desc.guard = {33, 34, 101};
    Select(party[0], desc);
    std::array<LONG, 3> marks{}, levels{};
    ASSERT_EQ(f.ctrl.GetRowMarks(party[0], marks.data(), levels.data()), S_OK);
    EXPECT_EQ(levels, (std::array<LONG, 3>{0, 1, 0}));
    desc.guard = {66, 67, 100};
    Select(party[0], desc);
    f.ctrl.GetRowMarks(party[0], marks.data(), levels.data());
    EXPECT_EQ(levels, (std::array<LONG, 3>{1, 2, 2}));
}

TEST_F(BattleCtrlPartyTest, TheChainCountsToItsLimitsAndEndsWithoutASkill) {
    TestSupport::SFighterSkill desc;
    desc.chainBonus = 15;
    Select(party[0], desc);
    f.ctrl.SetTurn(party[0]);
    f.ctrl.UpdateChain();
    EXPECT_EQ(f.ctrl.GetChainCount(), 1);
    EXPECT_EQ(f.ctrl.GetChainRate(), 115);
    // One update is already counted, so the loop brings the calls to 10001, past the limit of 9999
    // that holds for the count and the rate alike. The best count has to be recorded before the
    // update without a skill puts the chain back to 0 and 100.
    for (int i = 0; i < 10000; ++i) f.ctrl.UpdateChain();
    EXPECT_EQ(f.ctrl.GetChainCount(), 9999);
    EXPECT_EQ(f.ctrl.GetChainRate(), 9999);
    f.ctrl.RecordStatistics();
    EXPECT_EQ(f.ctrl.GetBestChainCount(), 9999);
    party[0]->SetSelectedSkill(nullptr);
    f.ctrl.UpdateChain();
    EXPECT_EQ(f.ctrl.GetChainCount(), 0);
    EXPECT_EQ(f.ctrl.GetChainRate(), 100);
}

TEST_F(BattleCtrlPartyTest, TheAIRecordSeesTheFighterItsOpponentsAndTheTime) {
    // The record takes its time from the tick count, so 4 charged ticks are read back as time 4.
    // Opponents are numbered by their position on the other side, and a side beyond 1 gives no
    // record.
    f.ctrl.ChargeGauges(4, nullptr);
    CActionAIDecisionFactor* record = f.ctrl.PrepareAIRecord(1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetSelf(), wolf);
    EXPECT_EQ(record->GetRoutineId(), 1);
    EXPECT_EQ(record->GetOpponent(2), party[2]);
    EXPECT_EQ(record->GetBattleTime(), 4u);
    EXPECT_EQ(f.ctrl.PrepareAIRecord(2, 0), nullptr);
}

TEST_F(BattleCtrlPartyTest, TheFightersScriptCallStacksEmptyTogether) {
    CBattleScript* script = party[1]->GetScript();
    ASSERT_EQ(script->Call(u"WaitESO", u"InESO", nullptr), S_OK);
    EXPECT_EQ(script->GetFile().GetCallDepth(), 1u);
    f.ctrl.ResetCharacterScripts();
    EXPECT_EQ(script->GetFile().GetCallDepth(), 0u);
}

TEST(BattleCtrlTest, ASetUpFailureNamesTheSlot) {
    TestSupport::LogCapture log;
    TestSupport::CBattleFighters f;
    CCharData* hero = f.cast.Preset(u"灯_序章");
    // The two numbers in the log are side and position. A missing task or a side of 2 is an error,
    // but a null character is a valid way to leave a slot empty and returns S_OK.
    EXPECT_EQ(f.ctrl.SetupCharacter(nullptr, 0, 2, hero, 0), E_INVALIDARG);  // no task
    EXPECT_TRUE(log.HasRecord("Battle Char Setup Error. [0][2]"));
    EXPECT_EQ(f.ctrl.SetupCharacter(&f.cast.task, 2, 0, hero, 0), E_INVALIDARG);
    EXPECT_EQ(f.ctrl.SetupCharacter(&f.cast.task, 1, 1, nullptr, 0), S_OK);
    EXPECT_EQ(f.ctrl.GetCharacter(1, 1), nullptr);
    ASSERT_EQ(f.ctrl.SetupCharacter(&f.cast.task, 1, 1, hero, 7), S_OK);
    EXPECT_EQ(f.ctrl.GetCharacter(1, 1)->GetControl(), 7);
    EXPECT_EQ(f.ctrl.GetCharacter(1, 1)->GetArea(), 1);  // the position is its first row
    ResetExitErrorReport();
}

TEST(BattleCtrlTest, TheCommonScriptIsBtlComByDefaultAndAMissingLabelEndsItsSection) {
    TestSupport::CBattleScriptWorld w;
    w.Write("BtlCom", "Set l1, 3\nEndSection\n*turn\nSet l2, 9\nEndSection\n");
    CBattleCtrl ctrl;
    ASSERT_EQ(ctrl.LoadCommonScript(u""), S_OK);
    EXPECT_EQ(std::u16string(ctrl.GetCommonScriptName()), u"BtlCom");
    CTaskInfo task;
    EXPECT_EQ(ctrl.RunCommonScript(&task, &w.work, nullptr), S_OK);
    EXPECT_EQ(w.Local(1), 3u);
    EXPECT_EQ(ctrl.RunCommonScript(&task, &w.work, u"turn"), S_OK);
    EXPECT_EQ(w.Local(2), 9u);

    TestSupport::LogCapture log;
    ResetExitErrorReport();
    // Clearing the local first shows that a missing label runs nothing: falling back to the start
    // of the script would set it to 3 again. The skip is logged and the call still returns S_OK.
    w.Local(1) = 0;
    EXPECT_EQ(ctrl.RunCommonScript(&task, &w.work, u"none"), S_OK);
    EXPECT_TRUE(log.HasRecord("Jump Scene Is Skip. [none@BtlCom]"));
    EXPECT_EQ(w.Local(1), 0u);
    EXPECT_FALSE(HasExitError());
    EXPECT_EQ(ctrl.RunCommonScript(&task, nullptr, nullptr), E_INVALIDARG);

    EXPECT_TRUE(FAILED(ctrl.LoadCommonScript(u"BtlNone")));
    EXPECT_TRUE(log.HasRecord("Failed Load Common Script. [BtlNone]"));
    // A failed load leaves no name behind, not even that of the BtlCom script loaded before.
    EXPECT_EQ(ctrl.GetCommonScriptName()[0], 0);
    ResetExitErrorReport();
}

// The step that runs a section for the common script and for each fighter's own: the jump, a
// missing label counting as done and reported without an error, the run, and a failing run
// reported as fatal, each naming the label and the script.
TEST(BattleCtrlTest, AScriptSectionJumpsRunsAndReportsWhatFailed) {
    TestSupport::CBattleScriptWorld w;
    w.Write("BtlSec", "Set l1, 3\nEndSection\n*bad\nReturn\n");
    ASSERT_EQ(w.script.LoadAndStart(u"BtlSec"), S_OK);
    CTaskInfo task;
    TestSupport::LogCapture log;
    // The null label runs from the top and sets l1 to 3. The bad section is a Return with no call
    // open, which makes the run fail, and its error code is passed on to the caller.
    const struct {
        const WCHAR* label;
        HRESULT result;
        const char* logged;
        bool fatal;
    } rows[] = {
        {nullptr, S_OK, nullptr, false},
        {u"none", S_OK, "Jump Scene Is Skip. [none@BtlSec]", false},
        {u"bad", MakeHr(0x80070103), "Script Process Error. [bad@BtlSec]", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.logged ? row.logged : "from the start");
        ResetExitErrorReport();
        EXPECT_EQ(RunBattleScriptSection(&w.script, &task, &w.work, row.label, u"BtlSec"), row.result);
        if (row.logged) {
            EXPECT_TRUE(log.HasRecord(row.logged));
        }
        EXPECT_EQ(HasExitError(), row.fatal);
    }
    EXPECT_EQ(w.Local(1), 3u);
    EXPECT_EQ(RunBattleScriptSection(&w.script, &task, nullptr, nullptr, u"BtlSec"), E_INVALIDARG);
    ResetExitErrorReport();
}

}  // namespace
