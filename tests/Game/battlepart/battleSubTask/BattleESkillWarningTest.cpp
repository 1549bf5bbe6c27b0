/*
 * Drives the battle warning banners through their task slots: opening, sliding and flashing,
 * reopening, closing, and taking a chain partner. The fixture holds four task pointers, and the
 * open and close calls work on these while the checks read the task's work behind them. Time moves
 * in two ways: a direct Step with milliseconds gives exact positions and alphas, while a UI frame
 * runs the tasks and draws, which pixel checks and the clearing of a slot depend on.
 */
#include "Game/battlepart/battleSubTask/BattleESkillWarning.h"

#include <gtest/gtest.h>

#include "Lib/app/ExitError.h"
#include "tests/support/BattleMenuKit.h"

namespace {

using TestSupport::CBattleMenuWorld;

class BattleESkillWarningTest : public ::testing::Test {
protected:
    // The exit error report is not a member of the fixture, so it is cleared here to keep a
    // refused call in one test from showing up in the next.
    ~BattleESkillWarningTest() override { ResetExitErrorReport(); }

    // Here slot is the sub-task number, from BATTLE_SUBTASK_WARNING_FIRST to three above it,
    // because it picks both the priorities and the array entry. The helpers below take the array
    // index instead: number FIRST + 1 is read back with Work(1).
    HRESULT Open(INT kind, DWORD slot = BATTLE_SUBTASK_WARNING_FIRST) {
        const SBattleSubTaskPriority priority = GetBattleSubTaskPriority(slot);
        return OpenBattleWarning(w.battle, &slots[slot - BATTLE_SUBTASK_WARNING_FIRST], priority.move,
                                 priority.draw, kind);
    }
    // The slot must hold an open task: a failed lookup is only recorded, and the null pointer
    // still goes back to the caller.
    CWork_BattleESkillWarning* Work(DWORD index = 0) {
        CWork_BattleESkillWarning* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(slots[index], &work), S_OK);
        return work;
    }
    INT X(DWORD index = 0) { return static_cast<INT>(Work(index)->m_X.GetCurrent()); }
    // The alpha carries 16 fractional bits, so the shift leaves the whole part, 0 to 255.
    INT Band(DWORD index = 0) { return Work(index)->m_BandAlpha.value >> 16; }

    CBattleMenuWorld w;
    CTaskInfo* slots[4] = {};
};

// The plate slides in over 200 ms while the band lights up, then the band goes dark in 400 ms
// while the plate stays; the left banner's band is red at the screen's left edge.
TEST_F(BattleESkillWarningTest, ABannerSlidesInWhileItsBandFlashesOnce) {
    ASSERT_EQ(Open(BATTLE_WARNING_ENEMY_SKILL), S_OK);
    EXPECT_EQ(CBattleMenuWorld::Heard(), std::vector<ESystemSe>{SYSTEM_SE_PLACED});
    CWork_BattleESkillWarning* work = Work();
    // The plate is 196 pixels wide, so at -196 it lies wholly left of the screen.
    EXPECT_EQ(X(), -196);
    EXPECT_EQ(work->Step(100), 1);
    EXPECT_GT(X(), -98) << "decelerating: past the middle at half time";
    EXPECT_LT(X(), 0);
    // Unlike the slide, the band rises evenly: 100 of 200 ms gives 255 / 2, about 127.
    EXPECT_NEAR(Band(), 127, 1);
    EXPECT_EQ(work->Step(100), 1);
    EXPECT_EQ(X(), 0);
    EXPECT_EQ(Band(), 255);
    w.ui.Frame();
    EXPECT_GT(w.LitPixels(0, 379, 196, 44), 196u * 44u / 2) << "the plate where it came to rest";
    const std::vector<DWORD> screen = w.ui.Screen();
    // Row 376, column 2 of an 800 pixel wide screen: three rows above the plate's top at 379,
    // where only the band can colour it.
    const DWORD edge = screen[(379 - 3) * 800 + 2];
    EXPECT_GT((edge >> 16) & 0xFF, 0x80u) << "red at the edge, above the plate";
    EXPECT_LT((edge >> 8) & 0xFF, 0x40u);
    EXPECT_EQ(work->Step(200), 1);
    EXPECT_NEAR(Band(), 127, 1) << "dark again in 400 ms";
    // Step returns 1 while something still moves and 0 on the step that finishes the last fade.
    EXPECT_EQ(work->Step(200), 0);
    EXPECT_EQ(Band(), 0);
    w.ui.Frame();
    EXPECT_NE(slots[0], nullptr) << "the plate stays";
    EXPECT_EQ(work->m_PlateAlpha.value >> 16, 255);
}

TEST_F(BattleESkillWarningTest, ReopeningRestartsTheSlideAndTheSound) {
    ASSERT_EQ(Open(1, BATTLE_SUBTASK_WARNING_FIRST + 1), S_OK);
    Work(1)->Step(200);
    // At rest on the right the plate ends at the screen's edge: 800 - 196 = 604.
    ASSERT_EQ(X(1), 604);
    CTaskInfo* task = slots[1];
    // Drops the first opening's sound, so the comparison below hears the second one alone.
    CBattleMenuWorld::Heard();
    ASSERT_EQ(Open(3, BATTLE_SUBTASK_WARNING_FIRST + 1), S_OK);
    EXPECT_EQ(slots[1], task) << "the same task";
    EXPECT_EQ(Work(1)->m_Kind, 3);
    EXPECT_EQ(X(1), 800);
    EXPECT_EQ(Band(1), 0);
    EXPECT_EQ(CBattleMenuWorld::Heard(), std::vector<ESystemSe>{SYSTEM_SE_POPUP});
    EXPECT_EQ(task->GetMvPrio(), 5029u);
    EXPECT_EQ(task->GetDrPrio(), 5039u);
}

TEST_F(BattleESkillWarningTest, ClosingEndsAtOnceOrAfterTheFades) {
    ASSERT_EQ(Open(0), S_OK);
    w.ui.Frame();
    EXPECT_EQ(CloseBattleWarning(slots[0], false), S_OK);
    w.ui.Frame();
    EXPECT_EQ(slots[0], nullptr) << "without animation: gone in that frame";
    // Closing an empty slot counts as success.
    EXPECT_EQ(CloseBattleWarning(nullptr, true), S_OK);

    ASSERT_EQ(Open(0), S_OK);
    Work()->Step(100);
    ASSERT_EQ(CloseBattleWarning(slots[0], true), S_OK);
    // Taken before the next step, since the closing fade starts from this value and not from 255;
    // after 100 of its 200 ms half of it is left.
    const INT band = Band();
    EXPECT_GT(band, 0);
    EXPECT_EQ(Work()->Step(100), 1);
    EXPECT_NEAR(Band(), band / 2, 2) << "from where it was to dark in 200 ms";
    EXPECT_EQ(Work()->m_PlateAlpha.value >> 16, 0) << "the plate faded in 100 ms";
    ASSERT_TRUE(w.ui.FrameUntil([&] { return slots[0] == nullptr; }));
}

TEST_F(BattleESkillWarningTest, APartnerOutsideTheThreeOrNoneIsRefused) {
    ASSERT_EQ(Open(BATTLE_WARNING_CHAIN_PARTNERS, BATTLE_SUBTASK_WARNING_FIRST + 2), S_OK);
    CBattleChar* saku = w.Fighter(0, 2, u"朔_序章");
    EXPECT_EQ(SetBattleWarningPartner(slots[2], 1, saku), S_OK);
    EXPECT_EQ(Work(2)->m_Partners[1], saku);
    // Partner places run from 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(SetBattleWarningPartner(slots[2], 3, saku), E_INVALIDARG);
    EXPECT_EQ(SetBattleWarningPartner(slots[2], 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(SetBattleWarningPartner(nullptr, 0, saku), E_INVALIDARG);
    EXPECT_EQ(Work(2)->m_Partners[0], nullptr);
    EXPECT_EQ(Work(2)->m_Partners[2], nullptr);

    // Her face at rest on the plate once it is loaded; a partner without one is passed over.
    Work(2)->Step(200);
    Work(2)->Step(400);  // the band has flashed: the frames differ by the face alone
    w.ui.Frame();
    // The partner is already set but her textures are not loaded, which makes this the picture
    // without a face.
    const std::vector<DWORD> plain = w.ui.Screen();
    ASSERT_EQ(saku->LoadTextures(u"btg.arc", u"ic.vyk"), S_OK);
    w.ui.Frame();
    const std::vector<DWORD> faced = w.ui.Screen();
    DWORD inside = 0, outside = 0;
    for (INT y = 379; y < 379 + 44; ++y)
        for (INT x = 604; x < 800; ++x) {
            const size_t i = static_cast<size_t>(y) * 800 + x;
            if (plain[i] == faced[i]) continue;
            // The face may change columns 646 to 709 from row 381 down; a changed pixel elsewhere
            // on the plate counts as outside.
            const bool face = x >= 604 + 42 && x < 604 + 42 + 64 && y >= 379 + 2;
            ++(face ? inside : outside);
        }
    EXPECT_GT(inside, 500u) << "the face at partner 1's place";
    EXPECT_EQ(outside, 0u);
}

// The battle's warning of an action without a target: from the right with its own plate and the
// refusal sound.
TEST_F(BattleESkillWarningTest, TheNoTargetWarningComesFromTheRight) {
    ASSERT_EQ(Open(BATTLE_WARNING_NO_TARGET, BATTLE_SUBTASK_WARNING_FIRST + 3), S_OK);
    EXPECT_EQ(CBattleMenuWorld::Heard(), std::vector<ESystemSe>{SYSTEM_SE_REFUSED});
    Work(3)->Step(200);
    EXPECT_EQ(X(3), 604);
    w.ui.Frame();
    EXPECT_GT(w.LitPixels(604, 379, 196, 44), 196u * 44u / 2);
    // An unknown kind is refused even though the first slot is still free.
    EXPECT_EQ(Open(5), E_INVALIDARG);
}

}  // namespace
