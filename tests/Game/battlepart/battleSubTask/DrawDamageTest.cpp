#include "Game/battlepart/battleSubTask/DrawDamage.h"

#include <gtest/gtest.h>

#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleMenuKit.h"

namespace {

using TestSupport::CBattleMenuWorld;

class DrawDamageTest : public ::testing::Test {
protected:
    ~DrawDamageTest() override { ResetExitErrorReport(); }

    // The number, and a frame without time in which its new task joins the tree.
    HRESULT Start(INT kind, LONG value, INT x = 400, INT y = 300, DWORD color = 0xFFFFFF) {
        const HRESULT hr = StartDamagePopup(w.battle, &slot, 5022, 5032, kind, x, y, value, color);
        w.ui.Frame(0);
        return hr;
    }
    CWork_DrawDamage* Work() {
        CWork_DrawDamage* work = nullptr;
        EXPECT_EQ(GetTaskWorkAs(slot, &work), S_OK);
        return work;
    }
    // Frames of ms each until the predicate holds; the game time that took, -1 when it never did.
    template <class F>
    INT MsUntil(F done, DWORD ms, INT limitMs = 5000) {
        for (INT t = 0; t <= limitMs; t += static_cast<INT>(ms)) {
            if (done()) return t;
            w.ui.Frame(ms);
        }
        return -1;
    }

    CBattleMenuWorld w;
    CTaskInfo* slot = nullptr;
};

TEST_F(DrawDamageTest, RefusesAMissingParentOrAnUnknownKind) {
    EXPECT_EQ(StartDamagePopup(nullptr, &slot, 5022, 5032, 0, 0, 0, 5, 0xFFFFFF), E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Start(5, 10), E_INVALIDARG);
    EXPECT_EQ(SetDamageValue(nullptr, 3), E_INVALIDARG);
}

// Digits right to left around x, their glyphs from the kind's set and texture; 0 is one digit.
TEST_F(DrawDamageTest, LaysTheDigitsOutAroundThePosition) {
    struct SCase {
        INT kind;
        LONG value;
        DWORD count;
        DWORD texture;
        RECT rightmost;
    } const cases[] = {
        {0, 0, 1, BATTLE_TEXTURE_DIGIT, {0, 360, 32, 402}},
        {0, 1234, 4, BATTLE_TEXTURE_DIGIT, {144, 360, 176, 402}},
        {2, 56, 2, BATTLE_TEXTURE_BASE2, {192 + 32 * 6, 470, 224 + 32 * 6, 512}},
        {3, 7, 1, BATTLE_TEXTURE_DIGIT, {252, 416, 284, 458}},
        {4, 90, 2, BATTLE_TEXTURE_DIGIT, {0, 416, 32, 458}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        CWork_DrawDamage work;
        ASSERT_EQ(work.Set(c.kind, c.value, 400, 300, GetDamageMotionRow(c.kind), false, 0xFF0000), S_OK);
        ASSERT_EQ(work.m_DigitCount, c.count);
        const SDamageDigit& right = work.m_Records[0];
        EXPECT_EQ(right.texture, c.texture);
        EXPECT_EQ(right.source.left, c.rightmost.left);
        EXPECT_EQ(right.source.top, c.rightmost.top);
        EXPECT_EQ(right.source.right, c.rightmost.right);
        EXPECT_EQ(right.x, 400 + static_cast<INT>(c.count) * 28 / 2);
        EXPECT_EQ(right.y, 300 - 21);
        EXPECT_EQ(work.m_Records[c.count - 1].x, right.x - 28 * static_cast<INT>(c.count - 1));
        EXPECT_EQ(right.color, 0xFF0000u);
        EXPECT_FALSE(right.drawn) << "not drawn before its release";
    }
    CWork_DrawDamage work;
    EXPECT_EQ(work.Set(0, 1, 0, 0, nullptr, false, 0), E_INVALIDARG);
}

// 1234 of kind 0: the digits start 60 ms apart from the right; each hops three times, 20, 9 and
// 4 pixels high, rising and falling 120, 59 and 29 ms, a frame between the rise and the fall.
TEST_F(DrawDamageTest, DigitsAreReleasedFromTheRightAndBounceThreeTimes) {
    CWork_DrawDamage work;
    ASSERT_EQ(work.Set(0, 1234, 400, 300, GetDamageMotionRow(0), false, 0xFFFFFF), S_OK);
    INT releasedAt[4] = {-1, -1, -1, -1};
    INT finishedAt = -1;
    std::vector<INT> peaks;
    INT lift = 0;
    for (INT t = 1; t <= 1000 && finishedAt < 0; ++t) {
        if (work.StepMain(1)) finishedAt = t;
        for (INT j = 0; j < 4; ++j)
            if (releasedAt[j] < 0 && work.m_Records[j].drawn) releasedAt[j] = t;
        const INT dy = work.m_Records[0].dy;
        if (dy < lift) lift = dy;
        if (dy == 0 && lift < 0 && !work.m_Records[0].finished) {
            peaks.push_back(-lift);
            lift = 0;
        }
        if (work.m_Records[0].finished && lift < 0) {
            peaks.push_back(-lift);
            lift = 0;
        }
    }
    EXPECT_EQ(releasedAt[0], 1);
    for (INT j = 1; j < 4; ++j)
        EXPECT_NEAR(releasedAt[j], 60 * j, 2) << j;
    EXPECT_EQ(peaks, (std::vector<INT>{20, 9, 4}));
    // The last digit starts at 180 ms; its hops take 2 × (120 + 59 + 29) ms and a frame at each turn.
    EXPECT_NEAR(finishedAt, 180 + 2 * (120 + 59 + 29) + 4, 2);
}

// Kind 4's digits shrink from twice their size while they fade in over 400 ms.
TEST_F(DrawDamageTest, PoppedDigitsShrinkInWhileTheyAppear) {
    CWork_DrawDamage work;
    ASSERT_EQ(work.Set(4, 7, 0, 0, GetDamageMotionRow(4), false, 0xFFFFFF), S_OK);
    work.StepMain(0);
    const SDamageDigit& d = work.m_Records[0];
    EXPECT_EQ(d.alpha, 0);
    EXPECT_FLOAT_EQ(d.scaleX, 2.0f);
    work.StepMain(200);
    EXPECT_NEAR(d.alpha, 127, 1);
    EXPECT_NEAR(d.scaleY, 1.5f, 0.01f);
    EXPECT_FALSE(d.finished);
    work.StepMain(200);
    EXPECT_EQ(d.alpha, 255);
    EXPECT_FLOAT_EQ(d.scaleX, 1.0f);
    EXPECT_TRUE(d.finished);
}

// After the bounce the number holds 1.2 s, fades out over 200 ms and its task ends.
TEST_F(DrawDamageTest, KindZeroHoldsThenFadesAndEnds) {
    ASSERT_EQ(Start(0, 1234), S_OK);
    const INT faded = MsUntil([&] { return Work()->m_OutroStarted; }, 10);
    // Each turn of a hop and each change of phase takes one 10 ms frame of its own.
    EXPECT_NEAR(faded, 180 + 416 + 1200 + 50, 20);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Work()->m_Records[3].alpha, 255);
    const INT ended = MsUntil([&] { return slot == nullptr; }, 10);
    EXPECT_NEAR(ended, 200, 30);
}

// The total: the panel slides from x -300 to 0 at y 416 in 0.5 s, decelerating; the digits sit
// in it and everything stays.
TEST_F(DrawDamageTest, TheTotalPanelSlidesInAndStays) {
    ASSERT_EQ(Start(1, 42), S_OK);
    CWork_DrawDamage* work = Work();
    EXPECT_TRUE(work->m_OverlayOn);
    EXPECT_FLOAT_EQ(work->m_OverlayX.GetCurrent(), -300);
    w.ui.Frame(250);
    EXPECT_GT(work->m_OverlayX.GetCurrent(), -150) << "past the middle at half time";
    EXPECT_LT(work->m_OverlayX.GetCurrent(), 0);
    w.ui.Frame(250);
    EXPECT_FLOAT_EQ(work->m_OverlayX.GetCurrent(), 0);
    EXPECT_FLOAT_EQ(work->m_OverlayY.GetCurrent(), 416);
    EXPECT_EQ(work->m_Records[0].x, 187 + 28);
    EXPECT_EQ(work->m_Records[0].y, 416 + 47 - 21);
    EXPECT_NEAR(MsUntil([&] { return work->m_Done; }, 100), 1300, 100) << "after a hold of 1.2 s";
    for (int i = 0; i < 20; ++i)
        w.ui.Frame(100);
    EXPECT_NE(slot, nullptr) << "a total stays until the battle ends it";
    EXPECT_EQ(work->m_Records[1].alpha, 255);
    EXPECT_EQ(work->m_OverlayAlpha.value >> 16, 255);
    EXPECT_GT(w.LitPixels(0, 416, 332, 60), 1500u) << "the panel at rest";
    EXPECT_GT(w.MarkedPixels(187 - 28, 416 + 47 - 21, 56, 42), 150u) << "its digits";
}

TEST_F(DrawDamageTest, CountsOnToANewValueInHalfASecond) {
    ASSERT_EQ(Start(0, 300), S_OK);
    ASSERT_EQ(SetDamageValue(slot, 1200), S_OK);
    w.ui.Frame(250);
    EXPECT_NEAR(Work()->m_Value, 750, 5);
    EXPECT_EQ(Work()->m_DigitCount, 3u);
    w.ui.Frame(250);
    EXPECT_EQ(Work()->m_Value, 1200);
    EXPECT_EQ(Work()->m_DigitCount, 4u);
    EXPECT_EQ(Work()->m_Records[3].digit, 1);
}

// Fast-forward runs the number eight times as fast: the panel is in after four 16 ms frames.
TEST_F(DrawDamageTest, FastForwardRunsEightTimesAsFast) {
    ASSERT_EQ(Start(1, 42), S_OK);
    for (int i = 0; i < 4; ++i)
        w.ui.Frame(16);
    EXPECT_LT(Work()->m_OverlayX.GetCurrent(), 0);
    ASSERT_EQ(Start(1, 42), S_OK);  // the same task starts again
    for (int i = 0; i < 4; ++i) {
        w.ui.Hold(INPUT_FAST_FORWARD);
        w.ui.Frame(16);
    }
    EXPECT_FLOAT_EQ(Work()->m_OverlayX.GetCurrent(), 0);
}

// Numbers over a target stand 40 pixels higher while a command menu task lives; the total does not.
TEST_F(DrawDamageTest, NumbersStandHigherWhileACommandMenuIsOpen) {
    CWork_DrawDamage target;
    CWork_DrawDamage total;
    ASSERT_EQ(total.Set(1, 5, 0, 0, GetDamageMotionRow(1), false, 0xFFFFFF), S_OK);
    EXPECT_EQ(target.GetDrawOffset(), 0);
    for (DWORD menu : {BATTLE_SUBTASK_COMMAND_MENU, BATTLE_SUBTASK_SKILL_INFO}) {
        *GetBattleSubTaskSlot(menu) = w.battle;
        EXPECT_EQ(target.GetDrawOffset(), -40) << menu;
        EXPECT_EQ(total.GetDrawOffset(), 0) << menu;
        *GetBattleSubTaskSlot(menu) = nullptr;
    }
}

// On the screen: the released digits of a number over a fighter, nothing above them.
TEST_F(DrawDamageTest, DigitsShowOverTheTarget) {
    ASSERT_EQ(Start(0, 1234, 400, 300, 0xFFFFFF), S_OK);
    EXPECT_EQ(w.MarkedPixels(356, 290, 116, 60), 0u);
    ASSERT_GE(MsUntil([&] { return Work()->m_Records[3].drawn; }, 20), 0);
    // Digit centres 372..456 at y 319 before a hop lifts them at most 20 pixels.
    EXPECT_GT(w.MarkedPixels(356, 278, 116, 64), 200u);
    EXPECT_EQ(w.MarkedPixels(356, 200, 116, 70), 0u);
}

}  // namespace
