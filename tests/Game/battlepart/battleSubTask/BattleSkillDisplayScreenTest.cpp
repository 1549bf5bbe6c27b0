// The skill name and skill effect displays drawn by their tasks on the headless device, over the
// sample's fighters and pictures, checked by regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Game/battlepart/battleSubTask/BattleDrawSkillEffect.h"
#include "Game/battlepart/battleSubTask/BattleDrawSkillName.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/ScreenKit.h"

namespace {

using TestSupport::CBattleHudWorld;

struct SRegion {
    const char* what;
    RECT r;
};

// Both displays are started, run until their animations rest, then drawn into one frame whose
// regions are measured. Positions are only meaningful at rest, so the waiting has to come before
// the drawing.
TEST(BattleSkillDisplayScreenTest, TheSkillsNamesAndEffectsStandWhereThePlayerLooks) {
    CBattleHudWorld w;
    CBattleChar* akari = CBattleHudWorld::Fighter(0, 0);
    CBattleChar* saku = CBattleHudWorld::Fighter(0, 2);
    CTaskInfo* name = nullptr;
    CTaskInfo* effect = nullptr;
    SCharSkill* used = akari->FindOwnedSkill(u"灯火の一撃");
    ASSERT_NE(used, nullptr);
    // Four units copy the three letters and the terminator.
    std::copy_n(u"ABC", 4, used->current.shortName);  // a name the test's box font draws
    ASSERT_EQ(StartBattleSkillName(w.battle, &name, akari, used), S_OK);
    ASSERT_EQ(SetBattleSkillNameNext(name, saku, saku->FindOwnedSkill(u"癒しの香")), S_OK);
    // The targets are set before the effect display starts; two of them give the two plates
    // checked below.
    g_BattleCtrl.SetTargetMode(1);
    g_BattleCtrl.SetTarget(0, akari);
    g_BattleCtrl.SetTarget(1, CBattleHudWorld::Fighter(0, 1));
    ASSERT_EQ(StartBattleSkillEffect(w.battle, &effect, 0, saku->FindOwnedSkill(u"癒しの香")), S_OK);
    CWork_BattleDrawSkillName* names = nullptr;
    CWork_BattleDrawSkillEffect* plates = nullptr;
    ASSERT_EQ(GetTaskWorkAs(name, &names), S_OK);
    ASSERT_EQ(GetTaskWorkAs(effect, &plates), S_OK);
    // A step of 0 ms asks whether anything still moves without advancing it; the frames of 10 ms
    // do the advancing, until both displays are at rest.
    ASSERT_TRUE(TestSupport::StepUntil([&] { return !names->Step(0) && !plates->StepPlates(0); },
                                       [&] { w.Frame(10); }));

    TestSupport::CTestFrame frame(w.sample.world.gfx, RGB(0, 0, 0), false);
    for (CTaskInfo* task : {effect, name})  // by draw priority
        ASSERT_EQ(task->RunDraw(), TASK_DONE);
    const std::vector<DWORD> pixels = frame.End();
    using TestSupport::CountPixels;
    using TestSupport::LitShare;
    // More than nine tenths of each region must be lit. The emblem's 16 by 14 pixels are 224, so
    // at least 202 of them.
    for (const SRegion& r : {SRegion{"the type plate", {240, 150, 494, 170}},
                             SRegion{"the current slot", {265, 178, 557, 198}},
                             SRegion{"the next slot", {285, 199, 577, 225}},
                             SRegion{"the emblem", {236, 150, 252, 164}},
                             SRegion{"the first effect plate", {525, 177, 799, 222}},
                             SRegion{"the second effect plate", {525, 224, 799, 270}},
                             SRegion{"灯's face on a plate", {552, 184, 610, 240}}}) {
        SCOPED_TRACE(r.what);
        EXPECT_GT(LitShare(pixels, r.r), 0.9);
    }
    // The bare regions tolerate under one percent: 220 by 180 is 39600 pixels, so fewer than 396
    // may be lit.
    EXPECT_LT(LitShare(pixels, {0, 120, 220, 300}), 0.01) << "left of the names, on the enemy side";
    EXPECT_LT(LitShare(pixels, {0, 0, 800, 110}), 0.01) << "above the names";
    // The name is white with a black edge on the blue slot; the healed amount is green.
    const RECT label{291, 175, 400, 197};
    // The mask keeps the high four bits of each channel, so a pixel counts as white when red,
    // green and blue are all at least 240.
    EXPECT_GT(CountPixels(pixels, label, [](DWORD p) { return (p & 0xF0F0F0) == 0xF0F0F0; }), 3);
    // Blue may go slightly higher than red and green here, up to 0x17 against 0x0F.
    EXPECT_GT(CountPixels(pixels, label,
                          [](DWORD p) { return (p >> 16 & 0xFF) < 0x10 && (p >> 8 & 0xFF) < 0x10 && (p & 0xFF) < 0x18; }),
              3);
    // Green must exceed 192 while red and blue stay below 160, which keeps white pixels out of the
    // count.
    EXPECT_GT(CountPixels(pixels, {708, 189, 780, 209},
                          [](DWORD p) { return (p >> 8 & 0xFF) > 0xC0 && (p >> 16 & 0xFF) < 0xA0 && (p & 0xFF) < 0xA0; }),
              20)
        << "the healed amount";
    EXPECT_FALSE(HasExitError());
}

}  // namespace
