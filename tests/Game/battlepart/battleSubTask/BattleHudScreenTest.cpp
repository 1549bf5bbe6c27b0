// The battle's head-up displays drawn together by their tasks on the headless device, over the
// sample's fighters and pictures, checked by regions.
#include <gtest/gtest.h>

#include <vector>

#include "Game/battlepart/battleSubTask/BattleDrawRader.h"
#include "Game/battlepart/battleSubTask/BattleDrawStatus.h"
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"

namespace {

using TestSupport::CBattleHudWorld;

struct SRegion {
    const char* what;
    int x0, y0, x1, y1;
};

TEST(BattleHudScreenTest, ThePanelTheTimeLineAndTheMapStandWhereThePlayerLooks) {
    CBattleHudWorld w;
    CTaskInfo* status = nullptr;
    CTaskInfo* timeLine = nullptr;
    CTaskInfo* rader = nullptr;
    ASSERT_EQ(StartBattleStatus(w.battle, &status), S_OK);
    ASSERT_EQ(CreateBattleTimeLine(w.battle, &timeLine), S_OK);
    ASSERT_EQ(StartBattleDrawRader(w.battle, &rader), S_OK);
    for (CTaskInfo* task : {status, timeLine, rader})
        SetBattleSubTaskShown(task, true);
    CBattleHudWorld::Fighter(0, 1)->SetHp(CBattleHudWorld::Fighter(0, 1)->GetMaxHp() / 2);
    for (DWORD i = 0; i < 5; ++i) {
        CBattleChar* c = CBattleHudWorld::Fighter(i / 3, i % 3);
        c->SetGaugeRemaining(100);
        c->AddGaugeRemaining(-20 * static_cast<LONG>(i + 1));
    }
    ASSERT_EQ(ArrangeBattleTimeLine(timeLine), S_OK);
    ASSERT_EQ(SetBattleTimeLineChar(timeLine, CBattleHudWorld::Fighter(0, 0)), S_OK);
    ASSERT_EQ(BattleRaderRefresh(rader, false), S_OK);
    CWork_BattleDrawStatus* work = nullptr;
    ASSERT_EQ(GetTaskWorkAs(status, &work), S_OK);
    ASSERT_TRUE(TestSupport::StepUntil([&] { return work->m_Entries[0].character != nullptr; }, [&] { w.Frame(0); }));
    CWork_BattleDrawTimeLine* line = nullptr;
    ASSERT_EQ(GetTaskWorkAs(timeLine, &line), S_OK);
    ASSERT_TRUE(TestSupport::StepUntil([&] { return !line->m_pOrder[3]->position.IsRunning(); }, [&] { w.Frame(10); }));

    TestSupport::CTestFrame frame(w.sample.world.gfx, RGB(0, 0, 0), false);
    for (CTaskInfo* task : {rader, timeLine, status})  // by draw priority
        ASSERT_EQ(task->RunDraw(), TASK_DONE);
    const std::vector<DWORD> pixels = frame.End();
    const auto lit = [&](const SRegion& r) {
        int n = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                if (pixels[y * 800 + x] & 0xFFFFFF) ++n;
        return static_cast<double>(n) / ((r.x1 - r.x0) * (r.y1 - r.y0));
    };
    const auto green = [&](int x, int y) {
        const DWORD p = pixels[y * 800 + x];
        return (p >> 8 & 0xFF) > 2 * (p >> 16 & 0xFF) && (p >> 8 & 0xFF) > 2 * (p & 0xFF);
    };
    for (const SRegion& r : {SRegion{"the bottom bar", 0, 476, 130, 600}, SRegion{"the time line", 492, 10, 770, 30},
                             SRegion{"the map", 2, 2, 100, 180}, SRegion{"the row strips", 140, 510, 780, 530}}) {
        SCOPED_TRACE(r.what);
        EXPECT_GT(lit(r), 0.9);
    }
    EXPECT_LT(lit({"between the map and the bottom bar", 200, 250, 600, 450}), 0.01);
    // The map's background pieces leave the screen right of its panel bare: no plate under the
    // time line's panels.
    EXPECT_LT(lit({"right of the map, below the time line's panels", 200, 130, 500, 185}), 0.01);
    for (const int x : {88, 150, 208, 265}) {  // the icons hang below the time line's strip
        SCOPED_TRACE(x);
        EXPECT_GT(lit({"an icon", 482 + x + 16, 44, 482 + x + 48, 60}), 0.5);
    }
    EXPECT_LT(lit({"right of the map, left of the ready marks", 515, 44, 540, 60}), 0.01);
    // Full HP bars are green on the rows of 灯 and 朔; 蓮's half bar is yellow and ends halfway.
    EXPECT_TRUE(green(134 + 181 + 100, 508 + 23));
    EXPECT_TRUE(green(134 + 181 + 100, 564 + 23));
    EXPECT_FALSE(green(134 + 181 + 50, 536 + 23));
    EXPECT_GT(lit({"蓮's bar", 134 + 182, 536 + 21, 134 + 181 + 100, 536 + 25}), 0.9);
    EXPECT_FALSE(HasExitError());
}

}  // namespace
