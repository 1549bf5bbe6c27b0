#include "Game/battlepart/battleSubTask/BattleCharESO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/BattleMenuKit.h"
#include "tests/support/EsoKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/TaskKit.h"

namespace {

using TestSupport::SBattleNote;
using THits = std::vector<std::pair<LONG_PTR, LONG_PTR>>;

// A fighter of the sample with one motion of its file in its skill mode, stepped by its animation
// task under a task standing for the battle that keeps every note.
class BattleCharESOTest : public ::testing::Test {
protected:
    BattleCharESOTest() {
        battle = w.Make("battle");
        TestSupport::ScriptOf(battle)->onMessage = [this](CTaskInfo*, DWORD msg, DWORD_PTR arg) {
            const auto* note = reinterpret_cast<const SBattleNotify*>(arg);
            if (msg == 16 && note) notes.push_back({note->type, note->a, note->b});
            return 0;
        };
    }
    ~BattleCharESOTest() override { ResetExitErrorReport(); }

    // The fighter's skill mode holds the component; every mode is prepared, the task has found them
    // ready and plays the skill mode from its start.
    CBattleChar* Ready(const WCHAR* preset, DWORD side, const WCHAR* file, const WCHAR* component) {
        CBattleChar* c = f.Put(side, 0, 0, preset);
        if (!c || !TestSupport::QueueReadyMotion(c, BATTLE_MODE_SKILL, file, component, false))
            return nullptr;
        EXPECT_EQ(CreateCharESOTask(battle, c), S_OK);
        task = *c->GetAnimationTaskSlot();
        EXPECT_TRUE(
            TestSupport::StepUntil([&] { return task->GetMoveFunc() == TaskDoneFunc; }, [&] { Frame(16); }));
        Restart(c);
        return c;
    }
    void Restart(CBattleChar* c) {
        EXPECT_EQ(SetCharPlayMode(c, BATTLE_MODE_SKILL, true), S_OK);
        EXPECT_EQ(PlayCharESO(c), S_OK);
        notes.clear();
    }
    void Frame(DWORD ms, bool fast = false) {
        w.controller->Frame(STaskFrameInput{.gameDelta = ms, .held = fast ? INPUT_FAST_FORWARD : 0});
    }
    THits Hits() const {
        THits hits;
        for (const SBattleNote& n : notes)
            if (n.code == BATTLE_NOTE_HIT) hits.emplace_back(n.a, n.b);
        return hits;
    }
    // The game time of frames of ms each until the first hit note.
    DWORD MsToFirstHit(DWORD ms, bool fast) {
        DWORD elapsed = 0;
        EXPECT_TRUE(TestSupport::StepUntil([&] { return !Hits().empty(); },
                                           [&] {
                                               Frame(ms, fast);
                                               elapsed += ms;
                                           }));
        return elapsed;
    }

    TestSupport::CTaskWorld w;
    TestSupport::CBattleFighters f;
    TestSupport::CEsoWorld eso{f.cast.world.Dir().Path().string() + "/"};
    CTaskInfo* battle = nullptr;
    CTaskInfo* task = nullptr;
    std::vector<SBattleNote> notes;
};

TEST_F(BattleCharESOTest, EachHitIsOneNoteWithTheNextIndexAndTwoHitsOfOneStepAreTwoNotes) {
    CBattleChar* ren = Ready(u"蓮_序章", 0, u"Ren.eso", u"cast12");  // hits at 0.6 s and 0.8 s
    ASSERT_NE(ren, nullptr);
    EXPECT_EQ(std::u16string(task->GetName()), u"BattleCharESO00");
    EXPECT_EQ(task, GetBattleSubTask(BATTLE_SUBTASK_CHARA_FIRST));
    EXPECT_EQ(ren->GetAnimationMovePriority(), 5005u);
    EXPECT_EQ(ren->GetAnimationDrawPriority(), 5015u);
    INT total = 0;
    ASSERT_TRUE(TestSupport::StepUntil([&] { return ren->GetPlayingHitCounts(&total) == 2; },
                                       [&] {
                                           const INT before = ren->GetPlayingHitCounts(nullptr);
                                           const THits earlier = Hits();
                                           Frame(16);
                                           const THits now = Hits();
                                           EXPECT_EQ(static_cast<INT>(now.size() - earlier.size()),
                                                     ren->GetPlayingHitCounts(nullptr) - before);
                                       }));
    EXPECT_EQ(total, 2);
    EXPECT_EQ(Hits(), (THits{{0, 2}, {1, 2}}));
    // Marker 2 (before the hits) stored the one target point of the cast, 40 lower, and said so.
    EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                            [](const SBattleNote& n) { return n.code == BATTLE_NOTE_ANCHORS; }),
              1);
    EXPECT_EQ(f.ctrl.GetAnchor(0).x, 56);
    EXPECT_EQ(f.ctrl.GetAnchor(0).y, 200);
    EXPECT_EQ(f.ctrl.GetAnchor(1).x, 175);  // the default: the cast has no second point

    // The cache counts one hit a step: two steps between the count before and the report.
    ASSERT_EQ(HoldCharESO(ren), S_OK);
    ASSERT_EQ(SetCharPlayMode(ren, BATTLE_MODE_SKILL, true), S_OK);
    CWork_BattleCharESO* work = nullptr;
    ASSERT_EQ(GetTaskWorkAs(task, &work), S_OK);
    work->m_HitsBefore = ren->GetPlayingHitCounts(nullptr);
    ASSERT_EQ(work->m_HitsBefore, 0);
    ASSERT_TRUE(TestSupport::StepUntil([&] { return ren->GetPlayingHitCounts(nullptr) == 2; },
                                       [&] { ASSERT_EQ(ren->UpdatePlaying(16), S_OK); }));
    notes.clear();
    ASSERT_EQ(ReportCharESOEvents(task, work), S_OK);
    EXPECT_EQ(Hits(), (THits{{0, 2}, {1, 2}}));
    EXPECT_FALSE(HasExitError());
}

TEST_F(BattleCharESOTest, APauseHoldsTheMotionForItsTimeOrAnEighthOfItWithFastForward) {
    CBattleChar* akari = Ready(u"灯_序章", 0, u"Akari.eso", u"cast1");  // a hit at 0.6 s
    ASSERT_NE(akari, nullptr);
    const struct {
        bool fast;
        DWORD low, high;
    } rows[] = {{false, 195, 200}, {true, 20, 25}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fast);
        Restart(akari);
        const DWORD plain = MsToFirstHit(5, row.fast);
        Restart(akari);
        ASSERT_EQ(PauseCharESO(akari, 200), S_OK);
        const DWORD paused = MsToFirstHit(5, row.fast);
        EXPECT_GE(paused - plain, row.low);
        EXPECT_LE(paused - plain, row.high);
    }
}

TEST_F(BattleCharESOTest, WhileTheSkillPanelIsOpenTheTimersRunAndTheMotionStands) {
    CBattleChar* akari = Ready(u"灯_序章", 0, u"Akari.eso", u"cast1");
    ASSERT_NE(akari, nullptr);
    f.ctrl.SetFlag(BATTLE_CTRL_SKILL_INFO_OPEN, true);
    akari->StartShake(150);
    DWORD elapsed = 0;
    // Longer than the shake and than the way to the hit.
    ASSERT_TRUE(TestSupport::StepUntil([&] { return akari->GetShakeValue() == 0 && elapsed >= 1000; },
                                       [&] {
                                           Frame(16);
                                           elapsed += 16;
                                       }));
    EXPECT_EQ(akari->GetPlayingHitCounts(nullptr), 0);
    EXPECT_TRUE(notes.empty());
    f.ctrl.SetFlag(BATTLE_CTRL_SKILL_INFO_OPEN, false);
    EXPECT_LE(MsToFirstHit(16, false), 700u);
}

TEST_F(BattleCharESOTest, HoldingStopsTheMotionAndEndingClearsTheBinding) {
    CBattleChar* akari = Ready(u"灯_序章", 0, u"Akari.eso", u"cast1");
    ASSERT_NE(akari, nullptr);
    ASSERT_EQ(HoldCharESO(akari), S_OK);
    for (DWORD ms = 0; ms < 1000; ms += 100)
        Frame(100);
    EXPECT_EQ(akari->GetPlayingHitCounts(nullptr), 0);
    // Without a playing mode it plays at once, with nothing to step.
    ASSERT_EQ(SetCharPlayMode(akari, BATTLE_CHAR_MODES, false), S_OK);
    EXPECT_EQ(akari->GetPlayMode(), BATTLE_CHAR_NO_MODE);
    const TaskFunc held = task->GetMoveFunc();
    ASSERT_EQ(PlayCharESO(akari), S_OK);
    EXPECT_NE(task->GetMoveFunc(), held);
    Frame(16);
    EXPECT_FALSE(HasExitError());
    ASSERT_EQ(EndCharESOTask(akari), S_OK);
    EXPECT_EQ(akari->GetAnimationTaskSlot(), nullptr);
    EXPECT_EQ(akari->GetAnimationMovePriority(), 0u);
    ASSERT_TRUE(TestSupport::StepUntil([] { return GetBattleSubTask(BATTLE_SUBTASK_CHARA_FIRST) == nullptr; },
                                       [&] { Frame(16); }));
    // Without a task a fighter counts as ready; a null one is refused.
    HRESULT error = S_OK;
    EXPECT_TRUE(IsCharESOReady(akari, &error, nullptr, BATTLE_MODE_SKILL));
    EXPECT_FALSE(IsCharESOReady(nullptr, &error, nullptr, BATTLE_MODE_SKILL));
    EXPECT_EQ(error, E_INVALIDARG);
    EXPECT_EQ(PauseCharESO(nullptr, 200), E_INVALIDARG);
}

}  // namespace
