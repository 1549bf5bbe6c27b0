/*
 * Checks the pair of name plates that opens, holds and then goes away by itself. The fixture
 * starts the task for two fighters and runs no frame, so each test begins at the very start of the
 * opening. Fades, heights and arrows are read from the task's work, which is used only while the
 * task is alive; its end shows as the slot turning null.
 */
#include "Game/battlepart/battleSubTask/BattleDrawSwitchCharName.h"

#include <gtest/gtest.h>

#include "Lib/app/ExitError.h"
#include "tests/support/BattleHudKit.h"
#include "tests/support/EventWait.h"

namespace {

using TestSupport::CBattleHudWorld;

// The names of 灯 and her partner 蓮, started as the battle starts them after an action.
class BattleDrawSwitchCharNameTest : public ::testing::Test {
protected:
    BattleDrawSwitchCharNameTest() {
        EXPECT_EQ(StartBattleSwitchCharName(w.battle, &slot, Akari(), Ren()), S_OK);
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
    }
    ~BattleDrawSwitchCharNameTest() override { ResetExitErrorReport(); }
    static CBattleChar* Akari() { return CBattleHudWorld::Fighter(0, 0); }
    static CBattleChar* Ren() { return CBattleHudWorld::Fighter(0, 1); }
    // The ramp keeps its value in 16.16 fixed point, so 255 << 16 reads as 255; the fraction is
    // dropped.
    static INT Fade(const SFixedRamp& ramp) { return ramp.value >> 16; }

    CBattleHudWorld w;
    CTaskInfo* slot = nullptr;
    CWork_DrawSwitchCharName* work = nullptr;
};

// Starting again on a filled slot returns S_OK but keeps the first pair, though the names are
// passed the other way round. A missing partner is refused, and the empty slot stays null.
TEST_F(BattleDrawSwitchCharNameTest, ItOpensHoldsAndEndsItselfAndASecondStartChangesNothing) {
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetMvPrio(), 5034u);
    EXPECT_EQ(slot->GetDrPrio(), 5044u);
    EXPECT_TRUE(slot->GetStateFlags() & TASK_SHOWN);
    EXPECT_EQ(StartBattleSwitchCharName(w.battle, &slot, Ren(), Akari()), S_OK);
    EXPECT_EQ(work->m_pLeft, Akari());
    EXPECT_EQ(std::u16string(work->m_Labels[1].GetText()), std::u16string(Ren()->GetDisplayName()));
    CTaskInfo* other = nullptr;
    EXPECT_EQ(StartBattleSwitchCharName(w.battle, &other, Akari(), nullptr), E_INVALIDARG);
    EXPECT_EQ(other, nullptr);
    ResetExitErrorReport();

    DWORD elapsed = 0;
    ASSERT_TRUE(TestSupport::StepUntil([&] { return slot == nullptr; }, [&] {
        w.Frame(10);
        elapsed += 10;
    }));
    EXPECT_NEAR(elapsed, 500 + 1200, 40) << "500 ms opening and 1.2 s of hold";
}

// The wait ends when the fade has nothing remaining, and the height must have reached full size by
// then too. The time itself isn't measured here.
TEST_F(BattleDrawSwitchCharNameTest, ThePlatesOpenAndFadeInOverHalfASecond) {
    EXPECT_EQ(Fade(work->m_PlateFade), 0);
    EXPECT_NEAR(work->m_PlateHeight.GetCurrent(), 0.1f, 1e-6);
    ASSERT_TRUE(TestSupport::StepUntil([&] { return !work->m_PlateFade.remaining; }, [&] { w.Frame(10); }));
    EXPECT_EQ(Fade(work->m_PlateFade), 255);
    EXPECT_FLOAT_EQ(work->m_PlateHeight.GetCurrent(), 1.0f);
}

// Arrow 0 runs 200 ms ahead of arrow 2 all through: what arrow 2 shows now, arrow 0 showed 200 ms
// before, in the opening and in the hold alike.
TEST_F(BattleDrawSwitchCharNameTest, TheArrowsBlinkThroughTheHoldTheFirstAheadOfTheThird) {
    w.Run(10);  // the task's first frame
    std::vector<INT> first;
    std::vector<INT> third;
    // 150 samples of 10 ms cover 1500 ms, which stays inside the task's life of about 1700. A
    // falling fade is stored as negative, so 100 on the way up and 100 on the way down can't pass
    // for the same moment.
    for (int i = 0; i < 150; ++i) {
        first.push_back(Fade(work->m_ArrowFades[0]) * (work->m_ArrowFalling[0] ? -1 : 1));
        third.push_back(Fade(work->m_ArrowFades[2]) * (work->m_ArrowFalling[2] ? -1 : 1));
        w.Frame(10);
    }
    // 20 samples are the 200 ms of lead: the third arrow's sample 20 is held against the first
    // arrow's sample 0.
    for (size_t i = 20; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(third[i], first[i - 20], 2);
    }
    INT lowest = 255, highest = 0;
    for (size_t i = 60; i < third.size(); ++i) {  // in the hold
        lowest = std::min(lowest, std::abs(third[i]));
        highest = std::max(highest, std::abs(third[i]));
    }
    EXPECT_LT(lowest, 20);
    EXPECT_GT(highest, 235);
}

// The plate starts at 74 and is 294 wide, so its middle is 74 + 147 = 221. A name 400 wide would
// start at 221 - 200 = 21, left of the plate, instead of being held at its edge.
TEST_F(BattleDrawSwitchCharNameTest, ALongNameStaysCentredOnItsPlateBeyondItsEdges) {
    ASSERT_EQ(work->m_Labels[0].SetText(u"とても長い名前のキャラクターですよ本当に"), S_OK);
    RECT bounds{};
    ASSERT_EQ(work->m_Labels[0].GetImageBounds(&bounds), S_OK);
    const LONG width = bounds.right - bounds.left;
    ASSERT_GT(width, 294);
    CBattleHudList list;
    ASSERT_EQ(work->Layout(&list), S_OK);
    const SHudItem* label = nullptr;
    for (const SHudItem& item : list.items)
        if (item.label == &work->m_Labels[0]) label = &item;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->quad.x, 74 + 147 - (width >> 1));
    EXPECT_LT(label->quad.x, 74);
}

}  // namespace
