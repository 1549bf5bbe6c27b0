#include "Game/battlepart/battleSubTask/BattleMenuCommand.h"

#include <gtest/gtest.h>

#include "Game/battlepart/battleSubTask/BattleSkillInfo.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleMenuKit.h"

namespace {

using TestSupport::CBattleMenuWorld;
using TestSupport::SBattleNote;

// The sample's party in row 0 (Akari, Ren, Saku) against the wolf, the warden and a second wolf,
// with the menu opened for the turn's head.
class BattleMenuCommandTest : public ::testing::Test {
protected:
    BattleMenuCommandTest() {
        akari = w.Fighter(0, 0, u"灯_序章");
        // Akari's cross as the cases read it: 照らす光 (cost 50) up and 灯籠結界 (80) down, in the
        // place of her cheap move skill.
        EXPECT_EQ(akari->SetGridSkill(0, 2, akari->GetGridSkill(2, 0)), S_OK);
        EXPECT_EQ(akari->SetGridSkill(0, 3, akari->GetGridSkill(2, 1)), S_OK);
        ren = w.Fighter(0, 1, u"蓮_序章");
        saku = w.Fighter(0, 2, u"朔_序章");
        wolf = w.Fighter(1, 0, u"影狼_戦闘");
        w.Fighter(1, 1, u"霧の番人_戦闘");
        w.Fighter(1, 2, u"影狼_戦闘");
    }
    ~BattleMenuCommandTest() override { ResetExitErrorReport(); }

    // The command menu for the head, once its opening has run; the sounds and reports of the
    // opening are heard.
    CWork_BattleMenuCommand* Open(CBattleChar* head, bool chain = false) {
        EXPECT_EQ(g_BattleCtrl.SetTurnOrNone(head), S_OK);
        if (chain)
            EXPECT_EQ(OpenBattleChainMenu(w.battle, &menu, nullptr), S_OK);
        else
            EXPECT_EQ(OpenBattleCommandMenu(w.battle, &menu, nullptr, &result), S_OK);
        EXPECT_TRUE(w.ui.FrameUntil([&] { return !menu || (Work() && Work()->GetShown()); }));
        return Work();
    }
    CWork_BattleMenuCommand* Work() {
        CWork_BattleMenuCommand* work = nullptr;
        if (menu) GetTaskWorkAs(menu, &work);
        return work;
    }
    // One frame with the actions pressed (and released in the next).
    void Press(ULONGLONG actions) {
        w.ui.Press(actions);
        w.ui.Frame();
        w.ui.Frame();
    }
    void Quiet() {
        w.Notes();
        CBattleMenuWorld::Heard();
    }

    CBattleMenuWorld w;
    CBattleChar* akari = nullptr;
    CBattleChar* ren = nullptr;
    CBattleChar* saku = nullptr;
    CBattleChar* wolf = nullptr;
    CTaskInfo* menu = nullptr;
    LONG result = -1;
};

TEST_F(BattleMenuCommandTest, FromNoSelectionEachDirectionTakesItsSkillAndThePanelFollows) {
    CWork_BattleMenuCommand* work = Open(akari);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(menu->GetMvPrio(), 5036u);
    EXPECT_EQ(menu->GetDrPrio(), 5046u);
    const struct {
        ULONGLONG key;
        INT cursor;
        INT x, y;
    } rows[] = {{INPUT_UP, 2, 270, 114}, {INPUT_DOWN, 3, 270, 298}, {INPUT_LEFT, 0, 38, 204}, {INPUT_RIGHT, 1, 500, 204}};
    const auto panelAt = [&](INT cursor, INT x, INT y) {
        CWork_BattleSkillInfo* info = nullptr;
        ASSERT_EQ(GetTaskWorkAs(work->m_pSkillInfo, &info), S_OK);
        EXPECT_EQ(info->m_pSkill, akari->GetGridSkill(0, static_cast<DWORD>(cursor)));
        EXPECT_EQ(info->m_X, x);
        EXPECT_EQ(info->m_Y, y);
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cursor);
        work->m_Buttons.ClearHover();
        w.ui.Frame();
        Press(row.key);
        EXPECT_EQ(work->m_Cursor, row.cursor);
        panelAt(row.cursor, row.x, row.y);
    }
    // From button to button: the one panel, moved and pointed at the new skill.
    CTaskInfo* panel = work->m_pSkillInfo;
    Press(INPUT_LEFT);
    EXPECT_EQ(work->m_Cursor, 0);
    EXPECT_EQ(work->m_pSkillInfo, panel);
    panelAt(0, 38, 204);
}

// A skill with no uses left or too dear for the gauge refuses the decision: the refusal sound, the
// menu stays and the result and the character's choice stay as they were.
TEST_F(BattleMenuCommandTest, ADisabledSkillIsRefusedAndChoosesNothing) {
    akari->GetGridSkill(0, 0)->uses = 0;
    akari->SetActiveGauge(45);  // 照らす光 (2) costs 50
    CWork_BattleMenuCommand* work = Open(akari);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->m_Slots[0].noUses, 1);
    EXPECT_EQ(work->m_Slots[2].lowGauge, 1);
    EXPECT_FALSE(work->m_Buttons.IsDisabled(1));
    result = 99;
    for (const ULONGLONG key : {INPUT_LEFT, INPUT_UP}) {
        SCOPED_TRACE(key);
        Press(key);
        Quiet();
        Press(INPUT_DECIDE);
        EXPECT_EQ(CBattleMenuWorld::Heard(), std::vector<ESystemSe>{SYSTEM_SE_REFUSED});
        EXPECT_NE(menu, nullptr);
        EXPECT_EQ(result, 99);
        EXPECT_EQ(akari->GetSelectedSkill(), nullptr);
    }
    Press(INPUT_RIGHT);
    Press(INPUT_DECIDE);
    ASSERT_TRUE(w.ui.FrameUntil([&] { return menu == nullptr; }));
    EXPECT_EQ(result, MENU_RESULT_OWN_SKILL);
    EXPECT_EQ(akari->GetSelectedSkill(), akari->GetGridSkill(0, 1));
}

// With all four skills out of reach the command menu still opens, and its extra button halves the
// gauge and chooses no skill; the chain menu in the same state closes at once.
TEST_F(BattleMenuCommandTest, WithEverySkillDisabledOnlyTheExtraButtonActs) {
    akari->SetActiveGauge(20);
    CWork_BattleMenuCommand* work = Open(akari);
    ASSERT_NE(work, nullptr);
    for (DWORD i = 0; i < MENU_SKILL_BUTTONS; ++i)
        EXPECT_TRUE(work->m_Buttons.IsDisabled(i));
    Press(INPUT_RIGHT);
    Press(INPUT_RIGHT);
    EXPECT_EQ(work->m_Cursor, static_cast<INT>(MENU_EXTRA_BUTTON));
    Press(INPUT_DECIDE);
    ASSERT_TRUE(w.ui.FrameUntil([&] { return menu == nullptr; }));
    EXPECT_EQ(result, MENU_RESULT_OWN_SKILL);
    EXPECT_EQ(akari->GetSelectedSkill(), nullptr);
    LONG gauge = 0;
    akari->GetActiveGaugeRatio(&gauge, nullptr);
    EXPECT_EQ(gauge, 10);

    w.Notes();
    Open(akari, true);
    ASSERT_TRUE(w.ui.FrameUntil([&] { return menu == nullptr; }));
    EXPECT_EQ(w.Codes(), (std::vector<DWORD>{20, 22, 24, 13})) << "closed without opening";
}

// Outside battle kind 1 the system commands have no top one: up from nothing takes the bottom and
// never leaves the other three; deciding one writes its result.
TEST_F(BattleMenuCommandTest, TheSystemCommandsOutsideTrainingHaveNoTop) {
    CWork_BattleMenuCommand* work = Open(akari);
    ASSERT_NE(work, nullptr);
    Quiet();
    w.ui.Hold(INPUT_CANCEL);
    w.ui.Frame();
    w.ui.Frame();
    EXPECT_EQ(CBattleMenuWorld::Heard(), std::vector<ESystemSe>{SYSTEM_SE_POPUP});
    ASSERT_TRUE(w.ui.FrameUntil([&] { return work->m_System && !work->IsSquashing(); }));
    EXPECT_TRUE(work->m_Buttons.IsHidden(2));
    Press(INPUT_UP);
    EXPECT_EQ(work->m_Cursor, 3);
    for (const ULONGLONG key : {INPUT_LEFT, INPUT_UP, INPUT_RIGHT, INPUT_UP, INPUT_DOWN, INPUT_UP}) {
        Press(key);
        EXPECT_NE(work->m_Cursor, 2);
        EXPECT_GE(work->m_Cursor, 0);
    }
    Press(INPUT_RIGHT);
    Press(INPUT_DECIDE);
    ASSERT_TRUE(w.ui.FrameUntil([&] { return menu == nullptr; }));
    EXPECT_EQ(result, MENU_RESULT_STATUS);
}

// Ren's chain after "一閃" with Saku ready: the switch key jumps to her plate, cancel on Ren's own
// skills does nothing, deciding her plate shows her chain skills (only the chain-allowed one
// enabled), cancel goes back, and her skill chosen makes her the chain's character.
TEST_F(BattleMenuCommandTest, TheChainMenuHandsTheChainToAPartner) {
    ren->SetSelectedSkill(ren->GetGridSkill(0, 0));
    saku->AddBattleFlags(0x200);
    saku->GetGridSkill(0, 0)->flags |= SKILL_FLAG_ACTIVE_ROW;  // the battle marks 癒しの香 chain-ready
    CWork_BattleMenuCommand* work = Open(ren, true);
    ASSERT_NE(work, nullptr);
    const std::vector<SBattleNote> opened = w.Notes();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], (SBattleNote{19, 0, 0}));
    EXPECT_EQ(opened[1], (SBattleNote{25, 0, reinterpret_cast<LONG_PTR>(saku)}));
    EXPECT_EQ(opened[2], (SBattleNote{14, 0, 0}));
    EXPECT_TRUE(work->m_Buttons.IsHidden(MENU_PARTNER_FIRST + 1));

    Press(INPUT_NEXT);
    EXPECT_EQ(work->m_Cursor, -1) << "no partner on the right";
    Press(INPUT_PREVIOUS);
    EXPECT_EQ(work->m_Cursor, static_cast<INT>(MENU_PARTNER_FIRST));
    Quiet();
    Press(INPUT_CANCEL);
    EXPECT_EQ(work->GetShown(), ren);
    EXPECT_EQ(CBattleMenuWorld::Heard(), std::vector<ESystemSe>{});

    Press(INPUT_DECIDE);
    EXPECT_EQ(work->GetShown(), saku);
    EXPECT_EQ(work->m_Partner, 1u);
    EXPECT_FALSE(work->m_Buttons.IsDisabled(0)) << "癒しの香 allows a chain";
    EXPECT_TRUE(work->m_Buttons.IsDisabled(1)) << "薬草の露 does not";
    EXPECT_TRUE(work->m_Buttons.IsHidden(MENU_EXTRA_BUTTON));
    const std::vector<DWORD> codes = w.Codes();
    EXPECT_EQ(codes.back(), 24u);

    Quiet();
    Press(INPUT_CANCEL);
    EXPECT_EQ(work->GetShown(), ren);
    EXPECT_EQ(CBattleMenuWorld::Heard(), std::vector<ESystemSe>{SYSTEM_SE_CANCEL});
    EXPECT_EQ(w.Notes().back(), (SBattleNote{24, 0, 0}));

    Press(INPUT_PREVIOUS);
    Press(INPUT_DECIDE);
    Press(INPUT_LEFT);
    Quiet();
    Press(INPUT_DECIDE);
    ASSERT_TRUE(w.ui.FrameUntil([&] { return menu == nullptr; }));
    EXPECT_EQ(saku->GetQueuedSkill(), saku->GetGridSkill(0, 0));
    EXPECT_EQ(g_BattleCtrl.GetChainCharacter(), saku);
    const std::vector<DWORD> closing = w.Codes();
    ASSERT_GE(closing.size(), 4u);
    EXPECT_EQ(std::vector<DWORD>(closing.end() - 4, closing.end()), (std::vector<DWORD>{20, 22, 24, 13}));
}

// The cursor's reports: the enemy's warning by whether the skill's effective cost reaches its
// remaining gauge, the gauge previews of all six fighters, and the closing reports.
TEST_F(BattleMenuCommandTest, TheCursorReportsWarningsAndGaugePreviews) {
    wolf->SetSelectedSkill(wolf->GetGridSkill(0, 0));
    wolf->SetGaugeRemaining(45);
    Open(akari);
    w.Notes();
    const auto previews = [&](LONG own, LONG others) {
        std::vector<SBattleNote> notes;
        for (DWORD side = 0; side < 2; ++side)
            for (DWORD slot = 0; slot < 3; ++slot) {
                CBattleChar* c = g_BattleCtrl.GetCharacter(side, slot);
                notes.push_back({23, reinterpret_cast<LONG_PTR>(c), c == akari ? own : others});
            }
        return notes;
    };
    const struct {
        ULONGLONG key;
        DWORD warning;
        LONG own, others;
    } rows[] = {
        {INPUT_LEFT, 16, -30, 36},  // 灯火 30, first column 120 %: below 45
        {INPUT_UP, 15, -50, 60},    // 照光 50, also in row 2's first column: 60 reaches it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.warning);
        Press(row.key);
        std::vector<SBattleNote> expected = {{22, 0, 0}, {row.warning, 0, 0}};
        for (const SBattleNote& note : previews(row.own, row.others))
            expected.push_back(note);
        EXPECT_EQ(w.Notes(), expected);
    }
    Press(INPUT_DECIDE);
    ASSERT_TRUE(w.ui.FrameUntil([&] { return menu == nullptr; }));
    std::vector<SBattleNote> expected = previews(0, 0);
    for (const DWORD code : {20u, 22u, 24u})
        expected.push_back({code, 0, 0});
    EXPECT_EQ(w.Notes(), expected);
}

// Headless screenshots: the cross with its four skill names and the panel beside the focused one;
// the chain's two partner plates.
TEST_F(BattleMenuCommandTest, TheCrossAndTheChainLayoutAsDrawn) {
    CWork_BattleMenuCommand* work = Open(akari);
    ASSERT_NE(work, nullptr);
    Press(INPUT_UP);
    static constexpr POINT names[4] = {{38, 319}, {500, 319}, {270, 229}, {270, 413}};
    for (const POINT& at : names)
        EXPECT_GT(w.MarkedPixels(at.x + 51, at.y + 9, 64, 18), 20u) << at.x << ", " << at.y;
    EXPECT_GT(w.MarkedPixels(270, 114, 244, 110), 500u) << "the panel above the top skill";
    EXPECT_EQ(w.MarkedPixels(38, 114, 200, 80), 0u) << "and nowhere else";
    work->m_pResult = nullptr;
    EndBattleSubTask(menu);

    akari->AddBattleFlags(0x200);
    akari->GetGridSkill(0, 0)->flags |= SKILL_FLAG_ACTIVE_ROW;
    saku->AddBattleFlags(0x200);
    saku->GetGridSkill(0, 0)->flags |= SKILL_FLAG_ACTIVE_ROW;
    work = Open(ren, true);
    ASSERT_NE(work, nullptr);
    w.ui.Frame();
    for (const POINT& plate : {POINT{304, 407}, POINT{676, 407}})
        EXPECT_GT(w.MarkedPixels(plate.x, plate.y - 5, 120, 40), 300u) << plate.x;
}

}  // namespace
