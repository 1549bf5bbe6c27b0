#include "Game/battlepart/battleSubTask/BattleCharESODraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Common/eso/EsoObject.h"
#include "Common/eso/EsoPlayer.h"
#include "Game/battlepart/battleSubTask/BattleCharESO.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleFighterKit.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/EsoKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/TaskKit.h"

namespace {

bool Shown(const CTaskInfo* task) {
    return task && (task->GetStateFlags() & TASK_SHOWN);
}

// The draw task in the battle's slot 3 under a task standing for the battle, which answers the
// draw task's question with `keep`; the battle's player made as the battle starts.
class BattleCharESODrawTest : public ::testing::Test {
protected:
    BattleCharESODrawTest() {
        battle = w.Make("battle");
        TestSupport::ScriptOf(battle)->onMessage = [this](CTaskInfo*, DWORD msg, DWORD_PTR arg) {
            const auto* note = reinterpret_cast<const SBattleNotify*>(arg);
            if (msg == 16 && note && note->type == BATTLE_NOTE_KEEP_DRAWN) ++questions;
            return msg == 16 && note && note->type == BATTLE_NOTE_KEEP_DRAWN ? keep : 0;
        };
        EXPECT_EQ(f.ctrl.BattleStart(), S_OK);
        EXPECT_EQ(CreateCharESODrawTask(battle, slot), S_OK);
        task = *slot;
    }
    ~BattleCharESODrawTest() override {
        EndCharESODrawTask(task);
        EXPECT_TRUE(TestSupport::StepUntil([&] { return *slot == nullptr; }, [&] { Frame(); }));
        EXPECT_FALSE(HasExitError());
        ResetExitErrorReport();
    }
    void Frame() { w.controller->Frame(STaskFrameInput{.gameDelta = 16}); }

    TestSupport::CTaskWorld w;
    TestSupport::CBattleFighters f;
    TestSupport::CEsoWorld eso{f.cast.world.Dir().Path().string() + "/"};
    CTaskInfo* battle = nullptr;
    CTaskInfo** slot = GetBattleSubTaskSlot(BATTLE_SUBTASK_CHARA_DRAW);
    CTaskInfo* task = nullptr;
    int keep = 0;
    int questions = 0;
};

TEST_F(BattleCharESODrawTest, ItStaysShownWhileTheBattleAsksUnlessTheBattleHidesItsTasks) {
    ASSERT_NE(task, nullptr);
    Frame();  // the task joins the tree
    EXPECT_FALSE(Shown(task));
    questions = 0;
    keep = 1;
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_TRUE(Shown(task));
    }
    EXPECT_EQ(questions, 3);
    keep = 0;
    Frame();
    EXPECT_FALSE(Shown(task));

    keep = 1;
    Frame();
    HideBattleSubTasks();  // the status window opens over the battle
    Frame();
    EXPECT_FALSE(Shown(task));
    ShowHiddenBattleSubTasks();
    Frame();
    EXPECT_TRUE(Shown(task));
    EXPECT_EQ(ShowCharESODraw(task, false), S_OK);
    EXPECT_FALSE(Shown(task));
    EXPECT_EQ(ShowCharESODraw(nullptr, true), E_INVALIDARG);
    ResetExitErrorReport();
}

TEST_F(BattleCharESODrawTest, AnExtraAnimationShowsTheTaskWhileItPlaysAndIsClearedAtItsEnd) {
    TestSupport::CDebugCapture debug;
    ASSERT_EQ(PlayBattleEso(task, u"Akari.eso", u"entrance", nullptr, u""), S_OK);  // 0.5 s
    CTestESOPlay* player = f.ctrl.GetEsoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsLoaded());
    ASSERT_TRUE(TestSupport::StepUntil([&] { return Shown(task); }, [&] { Frame(); }));
    EXPECT_NE(debug.Text().find("\tCBattleESODraw Finish Handle : "), std::string::npos);
    DWORD shownMs = 0;
    ASSERT_TRUE(TestSupport::StepUntil([&] { return !Shown(task); },
                                       [&] {
                                           Frame();
                                           shownMs += 16;
                                       }));
    EXPECT_GE(shownMs, 400u);
    EXPECT_LE(shownMs, 600u);
    EXPECT_FALSE(player->IsLoaded());
    Frame();
    EXPECT_FALSE(Shown(task));  // nothing plays and the battle does not ask
}

// The battle's six fighters in a row, each stepped by its animation task, drawn in one pass
// of the draw task under the shared camera: each fighter's figure is part of the picture, side 0
// to one side of side 1, and nothing stands outside the fighters' boxes.
TEST_F(BattleCharESODrawTest, OnePassDrawsAllSixFightersUnderTheSharedCamera) {
    const struct {
        const WCHAR* preset;
        const WCHAR* file;
    } cast[2][3] = {
        {{u"灯_序章", u"Akari.eso"}, {u"蓮_序章", u"Ren.eso"}, {u"朔_序章", u"Saku.eso"}},
        {{u"影狼_戦闘", u"Wolf.eso"}, {u"霧の番人_戦闘", u"Warden.eso"}, {u"影狼_戦闘", u"Wolf.eso"}}};
    std::vector<CBattleChar*> fighters;
    for (DWORD side = 0; side < 2; ++side)
        for (DWORD p = 0; p < 3; ++p) {
            CBattleChar* c = f.Put(side, p, static_cast<LONG>(p), cast[side][p].preset);
            ASSERT_NE(c, nullptr);
            ASSERT_TRUE(
                TestSupport::QueueReadyMotion(c, BATTLE_MODE_WAIT, cast[side][p].file, u"wait", true));
            ASSERT_EQ(CreateCharESOTask(battle, c), S_OK);
            fighters.push_back(c);
        }
    ASSERT_TRUE(TestSupport::StepUntil(
        [&] {
            for (CBattleChar* c : fighters)
                if ((*c->GetAnimationTaskSlot())->GetMoveFunc() != TaskDoneFunc) return false;
            return true;
        },
        [&] { Frame(); }));
    // Side 0 to the right of the centre, side 1 to the left, each a step apart.
    for (size_t i = 0; i < fighters.size(); ++i) {
        const INT step = static_cast<INT>(i % 3 + 1) * 150;
        ASSERT_EQ(SetCharPlayMode(fighters[i], BATTLE_MODE_WAIT, true), S_OK);
        ASSERT_EQ(fighters[i]->SetPlayingPosition(i < 3 ? step : -step, 0, 500, nullptr), S_OK);
        ASSERT_EQ(PlayCharESO(fighters[i]), S_OK);
    }
    keep = 1;
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_TRUE(Shown(task));

    const auto draw = [&] {
        TestSupport::CTestFrame frame(eso.world.gfx, RGB(0, 0, 0), false);
        EXPECT_EQ(task->RunDraw(), TASK_DONE);
        return frame.End();
    };
    const std::vector<DWORD> all = draw();
    // Each fighter's box: where the picture changes when its figure alone is hidden.
    std::vector<RECT> boxes;
    for (size_t i = 0; i < fighters.size(); ++i) {
        SCOPED_TRACE(i);
        const CTestESOPlay& player = fighters[i]->GetMode(BATTLE_MODE_WAIT)->GetCurrentMain()->GetPlayer();
        CTest3DObject* root = player.GetRootObject();
        ASSERT_NE(root, nullptr);
        root->SetAlpha(0.0f);
        EsoUpdateTree(EsoGetSceneRoot());
        const std::vector<DWORD> without = draw();
        root->SetAlpha(1.0f);
        EsoUpdateTree(EsoGetSceneRoot());
        std::vector<DWORD> changed(all.size());
        for (size_t k = 0; k < all.size(); ++k) changed[k] = all[k] != without[k];
        const RECT box = TestSupport::PixelBounds(changed, {0, 0, 800, 600}, [](DWORD d) { return d != 0; });
        // The figure stands around its own point, on its side of the centre.
        const POINT at = player.GetRootScreenPos();
        EXPECT_LT(box.left, at.x);
        EXPECT_GT(box.right, at.x);
        EXPECT_LT(box.top, at.y);
        EXPECT_GT(box.bottom, at.y);
        if (i < 3) {
            EXPECT_GT(box.left, 400);
        } else {
            EXPECT_LT(box.right, 400);
        }
        boxes.push_back(box);
    }
    LONG litOutside = 0;
    for (LONG y = 0; y < 600; ++y)
        for (LONG x = 0; x < 800; ++x) {
            const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const RECT& r) {
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            if (!inside && (all[y * 800 + x] & 0xFFFFFF)) ++litOutside;
        }
    EXPECT_EQ(litOutside, 0);
}

}  // namespace
