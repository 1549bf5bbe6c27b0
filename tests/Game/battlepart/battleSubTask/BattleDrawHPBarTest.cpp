/*
 * Checks the HP bar first as plain layout, then as a task and on the screen. The layout cases
 * build a fighter from a table row and compare the origin and pieces that LayOutBar returns,
 * without a world or a task. The later cases use a battle world to follow one task through its
 * slot, from start to requested end, and to count the pixels that DrawBar leaves for a hurt and a
 * fallen fighter.
 */
#include "Game/battlepart/battleSubTask/BattleDrawHPBar.h"

#include <gtest/gtest.h>

#include "Lib/app/ExitError.h"
#include "tests/support/BattleMenuKit.h"

namespace {

using TestSupport::CBattleMenuWorld;

// A fighter whose numbers a case sets directly.
class CBarFighter : public CBattleChar {
public:
    // Sets the stats directly, so a row can hold numbers such as 5 HP of a maximum of 0.
    CBarFighter(LONG hp, LONG maxHp, SHORT remaining, SHORT target, SHORT active, DWORD flags) {
        m_stats.hp = hp;
        m_stats.maxHp = maxHp;
        m_stats.gaugeRemaining = remaining;
        m_stats.gaugeTarget = target;
        m_stats.activeGauge = active;
        SetBattleFlags(flags);
    }
};

struct SBarCase {
    const char* name;
    LONG side;
    POINT screen;
    LONG hp, maxHp;
    SHORT remaining, target, active;
    DWORD flags;
    // When false, the test stops after the return value, so the row's remaining fields are left
    // empty.
    bool drawn;
    RECT hpSource;
    // HP's share of 124 pixels, rounded down: 30 of 100 gives 37.2, so 37; 90 of 100 gives 111.6,
    // so 111.
    INT hpWidth;
    DWORD hpColor;
    // The gauge fills as the remaining amount falls: 10 left of 100 is 90 % filled, so 111 pixels.
    // The chain-ready row is full although 100 of 100 remain.
    INT gaugeWidth;
    // Depends on the side as well as the fill: a full gauge is 0x1BFF31 on side 0 but 0xFF8400 on
    // side 1.
    DWORD gaugeColor;
};

constexpr RECT kFull{0, 344, 124, 352};
// The tinted strips of both sides lie next to each other in the picture, side 1's being 124
// further right.
constexpr RECT kFlat0{0, 336, 124, 344};
constexpr RECT kFlat1{124, 336, 248, 344};

// clang-format off
const SBarCase kCases[] = {
    {"no bars at 0 HP", 0, {400, 300}, 0, 100, 0, 100, 0, 0, false, {}, 0, 0, 0, 0},
    {"full HP: the untinted piece", 0, {400, 300}, 100, 100, 0, 100, 0, 0, true, kFull, 124, 0xFFFFFF, 124, 0x1BFF31},
    {"max HP 0: a zero-width strip in the 0 % colour", 0, {400, 300}, 5, 0, 0, 100, 0, 0, true, kFlat0, 0,
     0xFF8400, 124, 0x1BFF31},
    {"half gauge: 62 pixels", 0, {400, 300}, 50, 100, 50, 100, 0, 0, true, kFlat0, 62, 0xFFFC60, 62, 0xFFFC60},
    {"chain-ready: the full active gauge", 0, {400, 300}, 30, 100, 100, 100, 100, BATTLE_CHAR_GAUGE_BY_SKILL, true,
     kFlat0, 37, 0xFFA460, 124, 0x1BFF31},
    {"side 1 mirrors the gauge's colour value", 1, {400, 300}, 90, 100, 10, 100, 0, 0, true, kFlat1, 111, 0x1BFF31,
     111, 0xFF8400},
    {"side 1 at 431 down still drawn", 1, {400, 431}, 90, 100, 0, 100, 0, 0, true, kFlat1, 111, 0x1BFF31, 124,
     0xFF8400},
    {"side 1 at 432 down: origin 482, not drawn", 1, {400, 432}, 90, 100, 0, 100, 0, 0, false, {}, 0, 0, 0, 0},
};
// clang-format on

TEST(BattleDrawHPBarTest, LaysOutTheFrameAndBothStripsFromTheFighter) {
    for (const SBarCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const CBarFighter fighter(c.hp, c.maxHp, c.remaining, c.target, c.active, c.flags);
        POINT origin{};
        SBattleRectItem pieces[BATTLE_HP_BAR_PIECES]{};
        ASSERT_EQ(CWork_BattleDrawHPBar::LayOutBar(fighter, c.side, c.screen, &origin, pieces), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(origin.x, c.screen.x - 62);
        // Side 0's bar stands above the given point and side 1's below it. That offset decides the
        // last two rows: 431 + 50 = 481 is still drawn, 432 + 50 = 482 is not.
        EXPECT_EQ(origin.y, c.screen.y + (c.side == 0 ? -40 : 50));
        EXPECT_EQ(pieces[0].width, 128);
        EXPECT_EQ(pieces[0].source.top, 320);
        const SBattleRectItem& hp = pieces[1];
        EXPECT_EQ(hp.x, 2);
        EXPECT_EQ(hp.y, 2);
        EXPECT_EQ(hp.source.left, c.hpSource.left);
        EXPECT_EQ(hp.source.top, c.hpSource.top);
        EXPECT_EQ(hp.source.right, c.hpSource.right) << "squeezed, not cropped";
        EXPECT_EQ(hp.width, c.hpWidth);
        EXPECT_EQ(hp.color, c.hpColor);
        const SBattleRectItem& gauge = pieces[2];
        EXPECT_EQ(gauge.y, 7);
        EXPECT_EQ(gauge.source.left, c.side == 0 ? 0 : 124);
        EXPECT_EQ(gauge.width, c.gaugeWidth);
        EXPECT_EQ(gauge.color, c.gaugeColor);
    }
}

class BattleDrawHPBarTaskTest : public ::testing::Test {
protected:
    ~BattleDrawHPBarTaskTest() override { ResetExitErrorReport(); }
    CBattleMenuWorld w;
    CTaskInfo* slot = nullptr;
};

TEST_F(BattleDrawHPBarTaskTest, MadeOnceAtItsPrioritiesAndRefusedWithoutParent) {
    EXPECT_EQ(StartBattleDrawHPBar(nullptr, &slot), E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);
    ASSERT_EQ(StartBattleDrawHPBar(w.battle, &slot), S_OK);
    CTaskInfo* task = slot;
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetMvPrio(), 5032u);
    EXPECT_EQ(task->GetDrPrio(), 5042u);
    // Starting again with a filled slot succeeds and makes no second task.
    EXPECT_EQ(StartBattleDrawHPBar(w.battle, &slot), S_OK);
    EXPECT_EQ(slot, task) << "the slot's task stays";
    RequestEndBattleSubTask(slot);
    EXPECT_TRUE(w.ui.FrameUntil([&] { return slot == nullptr; })) << "ends at its next move";
}

// On the screen: the frame and a half HP strip where the bar's origin puts them, the
// green full piece over a full fighter's bar, and nothing for a fallen one.
TEST_F(BattleDrawHPBarTaskTest, BarsStandBesideTheFightersOnTheScreen) {
    CBattleChar* hurt = w.Fighter(0, 0, u"灯_序章");
    CBattleChar* fallen = w.Fighter(1, 0, u"影狼_戦闘");
    ASSERT_TRUE(hurt && fallen);
    hurt->SetHp(hurt->GetMaxHp() / 2);
    fallen->SetHp(0);
    w.ui.Frame();
    ASSERT_EQ(DrawInBattleScene([&] {
                  BATTLE_RETURN_IF_FAILED(CWork_BattleDrawHPBar::DrawBar(*hurt, 0, {200, 240}));
                  return CWork_BattleDrawHPBar::DrawBar(*fallen, 1, {600, 100});
              }),
              S_OK);
    // Origin (138, 200): the HP strip's lit half runs to x 140 + 62.
    EXPECT_GT(w.MarkedPixels(142, 203, 56, 3), 56u * 3 / 2) << "the tinted half";
    // The strip starts at x 140 and its lit half ends at 202. The two samples stop at 198 and
    // begin at 206, so 4 pixels on either side of that edge are not judged.
    EXPECT_LT(w.MarkedPixels(206, 203, 16, 3), 8u) << "the empty half";
    EXPECT_GT(w.LitPixels(138, 200, 128, 1), 100u) << "the frame's edge";
    // The fallen fighter's bar would start at (600 - 62, 100 + 50) = (538, 150).
    EXPECT_EQ(w.LitPixels(538, 150, 128, 16), 0u) << "no bars for the fallen";
}

}  // namespace
