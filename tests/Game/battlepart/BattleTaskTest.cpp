/*
 * Exercises the battle task from its start to its end, together with what it rests on: the
 * sub-task table, the work record, report routing, the end code, the phase dispatcher and the
 * music. Some tests run a task world frame by frame, while others set state up by hand and call
 * one function on it. The running parameter block, the battle control object, the sub-task table
 * and the exit error report are reached without passing an object, so they are shared between
 * tests. Set-up and clean-up therefore matter as much as the checks: state left behind changes
 * what a later test reads.
 */
#include "Game/battlepart/BattleTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SoundControl/SndObject.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/datachar/CharDataManager.h"

#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battlecommon/BattleSubTask.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleRunKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GameDataKit.h"
#include "tests/support/RecordingSoundKit.h"
#include "tests/support/TaskKit.h"

namespace {

class BattleTaskTest : public ::testing::Test {
protected:
    // The error report is cleared before the test as well as after it, so that HasExitError
    // answers only for calls made here. EXPECT is used because the ASSERT macros return from the
    // function and cannot be used in a constructor.
    BattleTaskTest() {
        ResetExitErrorReport();
        caller = w.Make("caller");
        EXPECT_TRUE(w.controller->Frame());
    }
    ~BattleTaskTest() override { ResetExitErrorReport(); }

    TestSupport::CTaskWorld w;
    CTaskInfo* caller = nullptr;
    CTaskInfo* slot = nullptr;
    CBattleParam param;
};

// A battle whose time runs out at its first tick: the judge finds neither side down.
TEST(BattleTaskRunTest, TheBattleIsSubTaskZeroAndLeavesItsResultAndAnEmptyTableWhenItEnds) {
    // The world keeps the battle in its own pointer, w.battle, which becomes null when the task
    // ends. The local copy is used only for the checks made while the task is alive; afterwards
    // the test goes through w.battle, and so also checks that IsBattleRunning answers false for
    // null.
    TestSupport::CBattleRunWorld w;
    ASSERT_EQ(w.Start({.timeLimit = 1}), S_OK);
    CTaskInfo* battle = w.battle;
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_BATTLE), battle);
    EXPECT_EQ(GetRunningBattleParam(), &w.param);
    EXPECT_EQ(battle->GetParent(), w.caller);
    // Masking with both flags checks two things at once: TASK_FROZEN must be set and TASK_SHOWN
    // must be clear.
    EXPECT_EQ(battle->GetStateFlags() & (TASK_FROZEN | TASK_SHOWN), TASK_FROZEN) << "hidden, paused by a modal task";
    EXPECT_EQ(battle->GetDrawFunc(), TaskDoneFunc);
    EXPECT_TRUE(IsBattleRunning(battle));

    ASSERT_TRUE(w.RunPressing([&] { return w.battle == nullptr; }, {INPUT_DECIDE})) << w.LogText();
    EXPECT_EQ(GetBattleSubTask(BATTLE_SUBTASK_BATTLE), nullptr);
    EXPECT_EQ(GetRunningBattleParam(), nullptr);
    // Code 0 in the log below is the end code for neither side down, so running out of time leaves
    // BATTLE_END_NONE as the result.
    EXPECT_EQ(w.param.GetResult(), BATTLE_END_NONE);
    EXPECT_TRUE(AreBattleSubTasksReleased());
    EXPECT_FALSE(IsBattleRunning(w.battle));
    EXPECT_TRUE(w.Logged("battle : judged 2 (code 0) at tick 1"));
    EXPECT_FALSE(HasExitError()) << w.LogText();
}

TEST_F(BattleTaskTest, AFilledSlotStartsNothingAndAMissingArgumentIsAFatalReport) {
    // The task is made straight into slot, so StartBattle finds it occupied. That counts as
    // success, but nothing may change: the slot keeps its task and param does not become the
    // running block.
    CTaskInfo* other = w.Make("other", caller, {}, true, &slot);
    EXPECT_EQ(StartBattle(&slot, caller, &param), S_OK);
    EXPECT_EQ(slot, other);
    EXPECT_EQ(GetRunningBattleParam(), nullptr);
    // This has to be checked before the calls below, because they raise the report on purpose and
    // it stays raised until the fixture resets it.
    EXPECT_FALSE(HasExitError());

    CTaskInfo* empty = nullptr;
    EXPECT_EQ(StartBattle(&empty, nullptr, &param), E_INVALIDARG);
    EXPECT_EQ(StartBattle(&empty, caller, nullptr), E_INVALIDARG);
    EXPECT_EQ(empty, nullptr);
    EXPECT_TRUE(HasExitError());
    EXPECT_TRUE(w.Logged(" - Invalid Argument."));
}

TEST(BattleSubTaskTableTest, SlotsAboveTheTableAreNullAndPrioritiesFollowTheTable) {
    // The table holds slots 0 to 44, so 44 is the last with an address and 45 the first without. A
    // priority of 0, 0 does not by itself mean out of range: slot 34 lies inside the table and has
    // it too.
    EXPECT_EQ(GetBattleSubTaskSlot(45), nullptr);
    EXPECT_EQ(GetBattleSubTask(45), nullptr);
    EXPECT_NE(GetBattleSubTaskSlot(44), nullptr);
    const struct {
        DWORD slot, move, draw;
    } rows[] = {{0, 5000, 5010},  {1, 5014, 5011},  {2, 5002, 5012},  {13, 5003, 5013}, {14, 5015, 5025},
                {34, 0, 0},       {36, 5036, 5046}, {38, 5039, 5049}, {39, 5045, 5055}, {44, 5044, 5054},
                {45, 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slot);
        EXPECT_EQ(GetBattleSubTaskPriority(row.slot).move, row.move);
        EXPECT_EQ(GetBattleSubTaskPriority(row.slot).draw, row.draw);
    }
}

TEST(BattleWorkTest, AFreshWorkWaitsForNoMemberAndKeepsLabelsOfUpTo256Characters) {
    CWork_Battle work;
    EXPECT_EQ(work.m_StatusMemberIndex, -1);
    EXPECT_EQ(work.m_MenuValue, 2);
    EXPECT_EQ(work.m_MenuResult, 0);
    EXPECT_EQ(work.m_Flags, 0u);
    const std::u16string label(300, u'L');
    work.SetScriptLabel(label.c_str(), 3);
    // Building the string from the array reads up to the terminator, so equality also shows that
    // the cut label is terminated after its 256 characters.
    EXPECT_EQ(std::u16string(work.m_ScriptLabel), label.substr(0, 256));
    EXPECT_EQ(work.m_ScriptRunValue, 3);
    work.SetScriptLabel(nullptr, 0);
    EXPECT_EQ(work.m_ScriptLabel[0], 0);
    // The wait is given in milliseconds and stepped in seconds: 0.6 s of 1200 ms puts the value
    // halfway from 0 to 1, at 0.5. Step answers 1 while time remains and 0 once the second 0.6 s
    // uses it up.
    work.StartWait(1200, 0, 1);
    EXPECT_EQ(work.m_Tween.Step(0.6f), 1);
    EXPECT_FLOAT_EQ(work.m_Tween.GetCurrent(), 0.5f);
    EXPECT_EQ(work.m_Tween.Step(0.6f), 0);
}

}  // namespace

namespace {

using TestSupport::CBattleRunWorld;

// Before the first frame of the battle every player fighter is ready and the computer has chosen.
TEST(BattleTaskRunTest, ThePartyStartsReadyAndTheEnemyHasChosen) {
    CBattleRunWorld w;
    ASSERT_EQ(w.Start(TestSupport::SBattleRunSpec{}), S_OK);
    // The set-up's first state binds the fighters and primes the gauges in the battle's first move.
    ASSERT_TRUE(w.RunUntil([] { return CBattleRunWorld::Fighter(1, 0)->GetDefine() != nullptr; }));
    for (DWORD i = 0; i < 3; ++i) EXPECT_TRUE(CBattleRunWorld::Fighter(0, i)->IsGaugeReady()) << i;
    EXPECT_NE(CBattleRunWorld::Fighter(1, 0)->GetSelectedSkill(), nullptr);
}

// Reports from a task in no routed slot are answered 0; the menu's known types 1.
TEST(BattleTaskRunTest, ReportsAreRoutedByTheSendersSlot) {
    TestSupport::CTaskWorld w;
    CTaskInfo* battle = w.Make("battle");
    CTaskInfo* stranger = w.Make("stranger", battle);
    // The menu is made into the shared table's own slot, because a report is recognised by where
    // its sender sits: type 24 gets 1 from the menu but 0 from the stranger, although both are
    // children of the battle. The slot is emptied at the end since the table outlives this world
    // and its tasks.
    CTaskInfo** menuSlot = GetBattleSubTaskSlot(BATTLE_SUBTASK_COMMAND_MENU);
    CTaskInfo* menu = w.Make("menu", battle, {}, true, menuSlot);
    const struct {
        CTaskInfo* sender;
        DWORD type;
        int answer;
    } rows[] = {{stranger, 24, 0}, {nullptr, 24, 0}, {menu, 24, 1}, {menu, 99, 0}, {menu, 22, 1}};
    for (const auto& row : rows) {
        SBattleNotify note{row.sender, row.type, 0, 0};
        EXPECT_EQ(BattleTaskMessage(battle, TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&note)), row.answer)
            << row.type;
    }
    EXPECT_EQ(BattleTaskMessage(battle, TASKMSG_SHOW, 1), 0);
    *menuSlot = nullptr;
}

}  // namespace

namespace {

// Two fighters of the small cast a side: 灯 on side 0, and on side 1 灯 or the guest 影 (definition
// flag 2), under a parameter block of the mode (-1: none set).
class BattleEndCodeTest : public ::testing::Test {
protected:
    BattleEndCodeTest() {
        data.WriteCast();
        EXPECT_EQ(data.Boot(), S_OK);
        SetRunningBattleParam(&param);
    }
    // The running block points at a member of this fixture, so it has to be withdrawn before param
    // is destroyed.
    ~BattleEndCodeTest() override {
        SetRunningBattleParam(nullptr);
        g_BattleCtrl.ResetAll();
        ResetExitErrorReport();
    }
    // Sets the field afresh for one row, so that no hit points, step or mode carry over from the
    // row before. A negative mode leaves the block as Reset made it. The function returns void
    // because the ASSERT macros need that.
    void Field(LONG mode, bool guest) {
        g_BattleCtrl.ResetAll();
        param.Reset();
        if (mode >= 0) {
            ASSERT_EQ(param.SetMode(mode, -1), S_OK);
        }
        CCharData* fighter = nullptr;
        ASSERT_EQ(GetCharacterData(u"灯", &fighter), S_OK);
        ASSERT_EQ(g_BattleCtrl.GetCharacterSlot(0, 0)->CopyFrom(fighter), S_OK);
        ASSERT_EQ(GetCharacterData(guest ? u"影" : u"灯", &fighter), S_OK);
        // Side 1 may hold the same character as side 0. The two are still separate fighters:
        // setting the hit points of one to 0 leaves the other standing, which the rows with one
        // side down depend on.
        ASSERT_EQ(g_BattleCtrl.GetCharacterSlot(1, 0)->CopyFrom(fighter), S_OK);
    }

    TestSupport::CGameDataWorld data;
    CBattleParam param;
};

TEST_F(BattleEndCodeTest, ASideIsDownWhenAFighterOfItFellAndTheModeDecidesADraw) {
    // With a mode set, the code reads as a sum: 1 for side 1 down, 2 for side 0 down, 3 for both.
    // With no mode set, both down gives 2 instead of 3. The last row has the guest at 0 hit points
    // and still expects 0, so the guest's fall does not end the battle.
    const struct {
        LONG mode;
        bool side0Down, side1Down, guest;
        LONG code;
    } rows[] = {
        {0, false, false, false, 0}, {0, false, true, false, 1}, {0, true, false, false, 2},
        {0, true, true, false, 3},   {1, true, true, false, 3},  {-1, true, true, false, 2},
        {-1, false, true, false, 1}, {0, false, true, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " down " << row.side0Down << row.side1Down
                                        << " guest " << row.guest);
        Field(row.mode, row.guest);
        if (row.side0Down) g_BattleCtrl.GetCharacter(0, 0)->SetHp(0);
        if (row.side1Down) g_BattleCtrl.GetCharacter(1, 0)->SetHp(0);
        EXPECT_EQ(GetBattleEndCode(), row.code);
    }
}

// The dispatcher steps the phase table once a pass: first side 0 runs 0, 1, -1, first side 1
// runs 1, 0, -1, each then round again, and the first side stays.
TEST_F(BattleEndCodeTest, TheDispatcherStepsThePhaseTableByTheFirstSide) {
    const struct {
        LONG first;
        LONG steps[4];
    } rows[] = {{0, {0, 1, -1, 0}}, {1, {1, 0, -1, 1}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        Field(0, false);
        ASSERT_EQ(param.SetActiveSide(row.first), S_OK);
        EXPECT_EQ(g_BattleCtrl.GetStep(), -1);
        // One task serves all four passes, but the position lies in g_BattleCtrl, not in the task.
        // BattlePhaseStart is only set as the next move and never run here, so each change of step
        // comes from the dispatcher alone.
        CTaskInfo task;
        for (LONG expected : row.steps) {
            EXPECT_EQ(BattlePhaseDispatch(&task).code, TASK_AGAIN.code);
            EXPECT_EQ(task.GetMoveFunc(), BattlePhaseStart);
            EXPECT_EQ(g_BattleCtrl.GetStep(), expected);
            EXPECT_EQ(param.GetActiveSide(), row.first);
        }
    }
    // A decided battle goes to the judge rather than idling.
    Field(0, false);
    ASSERT_EQ(param.SetActiveSide(0), S_OK);
    g_BattleCtrl.GetCharacter(1, 0)->SetHp(0);
    CTaskInfo task;
    BattlePhaseDispatch(&task);
    EXPECT_EQ(task.GetMoveFunc(), BattleEndJudge);
    // The step is still -1 after the pass, so the end is noticed before the phase table is
    // stepped.
    EXPECT_EQ(g_BattleCtrl.GetStep(), -1);
}

// Battle music: 0 stops every BGM over 500 ms; the number playing plays on untouched; another
// plays looped at once and every other number of 1..39 stops over 500 ms.
TEST(BattleMusicTest, TheNumberPlayingGoesOnAndAnotherStopsTheRest) {
    // The 39 requests for number 5 are one play and 38 stops, one for each of 1 to 39 except 5
    // itself.
    const struct {
        const char* what;
        LONG number;
        size_t requests;
    } rows[] = {{"stop", 0, 1}, {"playing", 3, 0}, {"another", 5, 39}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::CRecordingSoundManager sound;
        ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
        // Number 3 is started first so that there is something to keep or stop. Its own play
        // request is then dropped, or it would be counted among those of PlayBattleBgm.
        sound.requests.clear();
        EXPECT_EQ(PlayBattleBgm(row.number), S_OK);
        const std::vector<SSoundRequest> bgm = sound.Of(AdvSound::SND_BANK_BGM);
        ASSERT_EQ(bgm.size(), row.requests);
        for (size_t i = 0; i < bgm.size(); ++i) {
            const bool play = row.number > 0 && i == 0;
            EXPECT_EQ(bgm[i].op, play ? SOUND_OP_PLAY : SOUND_OP_STOP) << i;
            EXPECT_EQ(bgm[i].fade, play ? 0 : 500) << i;
            if (play) {
                EXPECT_TRUE(bgm[i].loop);
                EXPECT_EQ(bgm[i].number, row.number);
            } else if (row.number > 0) {
                // The play request comes first, so a later stop naming the same number would
                // silence the music just started.
                EXPECT_NE(bgm[i].number, row.number) << i;
            }
        }
        EXPECT_EQ(sound.Playing(AdvSound::SND_BANK_BGM, 3), row.number == 3);
    }
}

}  // namespace
