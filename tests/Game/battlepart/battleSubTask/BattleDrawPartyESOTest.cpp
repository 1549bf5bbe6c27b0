/*
 * Drives the task that arranges both sides' fighters: formation, area change, focus on an actor,
 * line-up and end poses. Start puts the fighters in their rows and steps the task until its first
 * move is over; the cases then call the BattleParty functions on it, run frames while a slide
 * lasts, and read positions and play modes back from the fighters. The parent task collects the
 * drift notes sent during a focus. Cases that look at the motions themselves must also call
 * Prepare, which loads real ones.
 */
#include "Game/battlepart/battleSubTask/BattleDrawPartyESO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Common/eso/EsoObject.h"
#include "Common/eso/EsoPlayer.h"

#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/EsoKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TaskKit.h"

namespace {

struct SAt {
    INT x, y, z;
    friend bool operator==(const SAt&, const SAt&) = default;
};
// GoogleTest uses this to print a position when a comparison fails.
std::ostream& operator<<(std::ostream& os, const SAt& a) {
    return os << "(" << a.x << ", " << a.y << ", " << a.z << ")";
}

// The position belongs to the mode being played, not to the fighter; without such a mode the
// result stays (0, 0, 0).
SAt Where(CBattleChar* c) {
    SAt at{};
    if (const CBattleESOCash* mode = c->GetMode(c->GetPlayMode())) mode->GetPosition(&at.x, &at.y, &at.z);
    return at;
}

class BattleDrawPartyESOTest : public ::testing::Test {
protected:
    BattleDrawPartyESOTest() {
        battle = w.Make("battle");
        TestSupport::ScriptOf(battle)->onMessage = [this](CTaskInfo*, DWORD msg, DWORD_PTR arg) {
            const auto* note = reinterpret_cast<const SBattleNotify*>(arg);
            // Other messages and note types are dropped. The cast to LONG restores the sign, since
            // a drift to smaller x is negative.
            if (msg == 16 && note && note->type == 1) drifts.push_back(static_cast<LONG>(note->a));
            return 0;
        };
    }
    ~BattleDrawPartyESOTest() override { ResetExitErrorReport(); }

    // Fighters put in the rows given for side 0's slots (-1: none), an enemy in slot 0 at row 2,
    // and the task started: its first move has them all waiting in formation.
    void Start(std::vector<LONG> rows) {
        // A slot given as -1 keeps its null pointer, so loops over the party have to skip nulls.
        for (DWORD slot = 0; slot < rows.size(); ++slot)
            if (rows[slot] >= 0) party[slot] = f.Put(0, slot, rows[slot]);
        enemy = f.Put(1, 0, 2, u"影狼_戦闘");
        ASSERT_NE(enemy, nullptr);
        ASSERT_EQ(StartBattleDrawPartyESO(battle, &task), S_OK);
        ASSERT_NE(task, nullptr);
        ASSERT_TRUE(TestSupport::StepUntil([&] { return task->GetMoveFunc() == TaskDoneFunc; },
                                           [&] { Frame(16, false); }));
    }
    void Frame(DWORD ms, bool fast) {
        w.controller->Frame(STaskFrameInput{.gameDelta = ms, .held = fast ? INPUT_FAST_FORWARD : 0});
    }
    // Every fighter waits in the sample's looping wait motion, loaded, so that it hangs in the scene.
    void Prepare() {
        // For each fighter the order matters: choose the mode to edit, queue the motion into it,
        // then prepare the modes and wait. The wait polls with short sleeps and runs no task
        // frames, so the arrangement does not move on meanwhile.
        for (CBattleChar* c : {party[0], party[1], party[2], enemy}) {
            if (!c) continue;
            SBattleEsoRequest wait;
            wait.fileName = c == enemy ? u"Wolf.eso" : u"Akari.eso";
            wait.componentName = u"wait";
            wait.loop = true;
            c->SetEditMode(BATTLE_MODE_WAIT);
            ASSERT_EQ(c->QueueMotion(&wait, nullptr), S_OK);
            HRESULT error = S_OK;
            ASSERT_EQ(c->PrepareModes(true), S_OK);
            ASSERT_TRUE(TestSupport::StepUntil([&] { return c->AreModesReady(&error, BATTLE_CHAR_ALL_MODES) == 1; },
                                               [] { Sleep(1); }));
            ASSERT_EQ(error, S_OK);
        }
    }
    // Null while the mode has no current motion; the fighter must already have a playing mode.
    static const CTest3DObject* Root(CBattleChar* c) {
        const CBattleESO* playing = c->GetMode(c->GetPlayMode())->GetCurrentMain();
        return playing ? playing->GetPlayer().GetRootObject() : nullptr;
    }
    // The frame time of 1 ms frames until the slide is done.
    DWORD RunSlide(bool (*done)(CTaskInfo*), bool fast) {
        // With frames of 1 ms the number of frames is also the elapsed time in ms.
        DWORD elapsed = 0;
        EXPECT_TRUE(TestSupport::StepUntil([&] { return done(task); }, [&] {
            Frame(1, fast);
            ++elapsed;
        }));
        return elapsed;
    }

    TestSupport::CTaskWorld w;
    TestSupport::CBattleFighters f;
    CTaskInfo* battle = nullptr;
    CTaskInfo* task = nullptr;
    CBattleChar* party[BATTLE_SIDE_SLOTS] = {};
    CBattleChar* enemy = nullptr;
    std::vector<LONG> drifts;
};

TEST_F(BattleDrawPartyESOTest, TheFormationPlacesSideZeroByAreaAndIndexAndEnemiesAtOnePoint) {
    Start({1, 0, 1});
    CBattleChar* second = f.Put(1, 1, 0, u"影狼_戦闘");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(BattlePartyWaitAll(task), S_OK);
    // The row chooses the base point: area 1 is (250, 500), area 0 is (400, 1000). A second
    // fighter in the same area stands 130 further right, hence 250 + 130 = 380 for slot 2.
    EXPECT_EQ(Where(party[0]), (SAt{250, 0, 500}));
    EXPECT_EQ(Where(party[1]), (SAt{400, 0, 1000}));
    EXPECT_EQ(Where(party[2]), (SAt{380, 0, 500}));
    EXPECT_EQ(party[2]->GetAreaIndex(), 1);
    EXPECT_EQ(party[1]->GetAreaIndex(), 0);
    // The enemies were put in rows 2 and 0, yet share one point: the row does not spread them.
    for (CBattleChar* e : {enemy, second}) {
        EXPECT_EQ(Where(e), (SAt{-650, 0, 1000}));
        EXPECT_EQ(e->GetPlayMode(), BATTLE_MODE_WAIT);
    }
    EXPECT_EQ(party[0]->GetPlayMode(), BATTLE_MODE_WAIT);
    EXPECT_FALSE(HasExitError());
}

TEST_F(BattleDrawPartyESOTest, NearerFightersAreAttachedLaterAndStoppedOnesAreThoseNotConcerned) {
    TestSupport::CEsoWorld eso(f.cast.world.Dir().Path().string() + "/");
    Start({2, 0, 1});  // z 0, 1000 and 500
    Prepare();
    ASSERT_EQ(BattlePartyWaitAll(task), S_OK);
    // The latest attached heads the scene's draw list: side 0 nearest first, side 1 last.
    std::vector<const CTest3DObject*> expected{Root(party[0]), Root(party[2]), Root(party[1]), Root(enemy)};
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_NE(expected[i], nullptr) << i;
    std::vector<const CTest3DObject*> order;
    // The scene's list may hold other objects, so only the four fighters' roots are kept, in list
    // order.
    for (const CTreeObjectLink* l = EsoGetSceneRoot()->m_DrawLink.m_pFirstChild; l; l = l->m_pNext)
        if (std::find(expected.begin(), expected.end(), l->m_pOwner) != expected.end()) order.push_back(l->m_pOwner);
    EXPECT_EQ(order, expected);

    const auto stopped = [](CBattleChar* c) { return c->GetMode(c->GetPlayMode())->GetCurrentMain()->IsStopped(); };
    f.ctrl.UpdateAllCharacters(16);
    // The motions must be seen running first, or finding them stopped later would prove nothing.
    for (CBattleChar* c : {party[0], party[1], party[2], enemy}) ASSERT_FALSE(stopped(c));
    // Without the flag: differing from the given one (side 0, area 0) both in side and in area.
    ASSERT_EQ(BattlePartyStopMotions(task, party[1], false), S_OK);
    EXPECT_TRUE(stopped(enemy));  // side 1, area 2
    // On the same side as party[1] but in area 2: one difference is not enough to be stopped.
    EXPECT_FALSE(stopped(party[0]));
    ASSERT_EQ(BattlePartyWaitAll(task), S_OK);
    f.ctrl.UpdateAllCharacters(16);
    ASSERT_EQ(BattlePartyLineUpArea(task, party[2]), S_OK);  // the acting one
    f.ctrl.UpdateAllCharacters(16);
    ASSERT_EQ(BattlePartyStopMotions(task, nullptr, true), S_OK);
    // With the flag and no fighter given, the one named in the last line-up is spared and the rest
    // stop.
    EXPECT_FALSE(stopped(party[2]));
    for (CBattleChar* c : {party[0], party[1], enemy}) EXPECT_TRUE(stopped(c));
}

TEST_F(BattleDrawPartyESOTest, AnAreaChangeRunsOnlyTheFightersThatMoveAndEndsInAnEighthOfTheTimeWithFastForward) {
    Start({2, 1, 0});  // x 100, 250 and 400
    // The fighter already carries its new area when the change is called; the slide still begins
    // at the old place.
    party[0]->SetArea(0);
    ASSERT_EQ(BattlePartyChangeArea(task, party[0], 0), S_OK);
    EXPECT_FALSE(BattlePartyIsAreaChangeDone(task));
    EXPECT_EQ(party[0]->GetPlayMode(), BATTLE_MODE_OUT2);  // to larger x
    // Its area is unchanged, but the newcomer in slot 0 takes the first place at x 400 and pushes
    // it to the second, 400 + 130 = 530.
    EXPECT_EQ(party[2]->GetPlayMode(), BATTLE_MODE_OUT2);
    EXPECT_EQ(party[1]->GetPlayMode(), BATTLE_MODE_WAIT);  // stays at x 250
    EXPECT_EQ(Where(party[0]), (SAt{100, 0, 0}));            // the run starts where it stood
    EXPECT_EQ(enemy->GetPlayMode(), BATTLE_MODE_WAIT);

    const DWORD fast = RunSlide(BattlePartyIsAreaChangeDone, true);
    // The slide takes 500 ms; at eight times the speed that is 62.5 frames of 1 ms.
    EXPECT_GE(fast, 62u);
    EXPECT_LE(fast, 64u);
    EXPECT_EQ(Where(party[0]), (SAt{400, 0, 1000}));
    EXPECT_EQ(Where(party[2]), (SAt{530, 0, 1000}));

    party[1]->SetArea(2);
    ASSERT_EQ(BattlePartyChangeArea(task, party[1], 2), S_OK);
    EXPECT_EQ(party[1]->GetPlayMode(), BATTLE_MODE_IN2);  // 250 to 100: to smaller x
    const DWORD plain = RunSlide(BattlePartyIsAreaChangeDone, false);
    EXPECT_GE(plain, 499u);
    EXPECT_LE(plain, 501u);
    EXPECT_EQ(Where(party[1]), (SAt{100, 0, 0}));

    // Areas run from 0 to 2. A refused change starts no slide, so the task still reports done.
    EXPECT_EQ(BattlePartyChangeArea(task, party[1], 3), E_INVALIDARG);
    EXPECT_TRUE(BattlePartyIsAreaChangeDone(task));
}

TEST_F(BattleDrawPartyESOTest, TheFocusSlidesTheActorToTheFrontReportingItsDriftAndSendsTheOthersBack) {
    Start({1, 0});
    ASSERT_EQ(BattlePartyFocusActor(task, party[0]), S_OK);
    EXPECT_FALSE(BattlePartyIsFocusDone(task));
    EXPECT_EQ(party[1]->GetPlayMode(), BATTLE_MODE_OUT);
    EXPECT_EQ(enemy->GetPlayMode(), BATTLE_MODE_OUT);
    // The actor keeps its wait motion while it slides; only the others play a leaving one.
    EXPECT_EQ(party[0]->GetPlayMode(), BATTLE_MODE_WAIT);
    RunSlide(BattlePartyIsFocusDone, true);
    EXPECT_EQ(Where(party[0]), (SAt{0, 0, 0}));
    ASSERT_GT(drifts.size(), 1u);
    LONG total = 0;
    // Each note carries one step of the slide, not a position, so the steps add up to the whole
    // way.
    for (LONG d : drifts) {
        EXPECT_LT(d, 0);
        total += d;
    }
    EXPECT_EQ(total, -250);  // from the formation's x 250 in area 1
}

TEST_F(BattleDrawPartyESOTest, EndPosesStandTheFightersAtTheFrontBySlot) {
    const struct {
        std::vector<LONG> rows;
        bool hurt;
        // Depends on how many are present: two stand at -100 and 100, while three put slot 0 in
        // the middle, slot 1 left and slot 2 right. The rows play no part.
        std::vector<SAt> at;  // per slot, in slot order of the present ones
        LONG pose;
    } cases[] = {
        {{0, -1, 2}, false, {{-100, 0, 0}, {100, 0, 0}}, BATTLE_MODE_WIN},
        {{0, 1, 2}, false, {{0, 0, 0}, {-250, 0, 0}, {250, 0, 0}}, BATTLE_MODE_WIN},
        {{0, 1, 2}, true, {{0, 0, 0}, {-250, 0, 0}, {250, 0, 0}}, BATTLE_MODE_DAMAGE},
    };
    for (const auto& c : cases) {
        f.ctrl.ResetAll();
        // Start fills only the slots that have a row, so pointers from the previous case must go
        // first.
        std::fill(std::begin(party), std::end(party), nullptr);
        Start(c.rows);
        ASSERT_EQ(BattlePartySetEndPoses(task, c.hurt), S_OK);
        size_t n = 0;
        for (CBattleChar* p : party) {
            if (!p) continue;
            ASSERT_LT(n, c.at.size());
            EXPECT_EQ(Where(p), c.at[n++]);
            EXPECT_EQ(p->GetPlayMode(), c.pose);
        }
        EXPECT_EQ(n, c.at.size());
        EndTask(task);
        // The slot empties only as frames run, and the next case starts its task in the same slot.
        ASSERT_TRUE(TestSupport::StepUntil([&] { return task == nullptr; }, [&] { Frame(16, false); }));
    }
}

TEST_F(BattleDrawPartyESOTest, ADeadFighterTakesAPlaceInTheLineUpWithoutShiftingItsStart) {
    Start({0, 0, 0});
    party[0]->SetHp(0);
    const LONG deadMode = party[0]->GetPlayMode();
    ASSERT_EQ(BattlePartyLineUpArea(task, party[2]), S_OK);
    // The dead fighter still counts: three places 200 apart, centred on x 0, with the first left
    // to it.
    EXPECT_EQ(Where(party[0]), (SAt{-200, 0, 0}));
    EXPECT_EQ(Where(party[1]), (SAt{0, 0, 0}));
    EXPECT_EQ(Where(party[2]), (SAt{200, 0, 0}));
    EXPECT_EQ(party[2]->GetAreaIndex(), 2);
    // It is placed but given no new motion.
    EXPECT_EQ(party[0]->GetPlayMode(), deadMode);
    EXPECT_EQ(Where(enemy), (SAt{-650, 0, 1000}));  // another side
}

TEST(BattleDrawPartyESOCallsTest, AMissingTaskDoesNothingAndAMissingParentIsRefused) {
    TestSupport::LogCapture log;
    EXPECT_EQ(BattlePartyWaitAll(nullptr), S_OK);
    // Without a task even area 7 and a null fighter pass, as the arguments are not judged.
    EXPECT_EQ(BattlePartyChangeArea(nullptr, nullptr, 7), S_OK);
    EXPECT_TRUE(BattlePartyIsFocusDone(nullptr));
    EXPECT_TRUE(BattlePartyIsAreaChangeDone(nullptr));
    CTaskInfo* slot = nullptr;
    EXPECT_EQ(StartBattleDrawPartyESO(nullptr, &slot), E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);
    EXPECT_TRUE(log.HasRecord("Invalid Argument."));
    // This test has no fixture whose destructor would reset the report for the tests after it.
    ResetExitErrorReport();
}

}  // namespace
