#include "Game/battlepart/battleSubTask/BattleSkillInfo.h"

#include <gtest/gtest.h>

#include "Lib/app/ExitError.h"
#include "tests/support/BattleMenuKit.h"

namespace {

using TestSupport::CBattleMenuWorld;

constexpr INT kX = 100;
constexpr INT kY = 200;

// A panel at (100, 200) over a copy of Akari's "灯火の一撃" that each case changes.
class BattleSkillInfoTest : public ::testing::Test {
protected:
    BattleSkillInfoTest() {
        CBattleChar* akari = w.Fighter(0, 0, u"灯_序章");
        skill = *akari->GetGridSkill(0, 0);
        skill.current.effects[0] = {0, 0};
        skill.current.effects[1] = {0, 0};
    }
    ~BattleSkillInfoTest() override { ResetExitErrorReport(); }

    void Show() {
        ASSERT_EQ(ShowBattleSkillInfo(w.battle, &panel, &skill, kX, kY), S_OK);
        w.ui.Frame();
    }
    // Marked pixels of the panel's rows from y to y + height, between x and x + width.
    DWORD Marked(INT x, INT y, INT width, INT height) { return w.MarkedPixels(kX + x, kY + y, width, height); }

    CBattleMenuWorld w;
    SCharSkill skill{};
    CTaskInfo* panel = nullptr;
};

// The power's place holds the dash's thin stroke for a negative power, a number's full height
// otherwise.
TEST_F(BattleSkillInfoTest, ANegativePowerShowsTheDash) {
    for (const LONG power : {-1, 88}) {
        SCOPED_TRACE(power);
        skill.current.attack = power;
        Show();
        const DWORD strokeRows = Marked(62, 13 + 6, 20, 5);
        const DWORD otherRows = Marked(62, 13, 20, 6) + Marked(62, 13 + 11, 20, 2);  // a rule line below
        EXPECT_GT(strokeRows, 0u);
        if (power < 0)
            EXPECT_EQ(otherRows, 0u) << "only the dash";
        else
            EXPECT_GT(otherRows, 0u) << "the digits' full height";
    }
}

TEST_F(BattleSkillInfoTest, TheReloadBarFillsAsTheCounterRunsDown) {
    const struct {
        LONG time, counter;
        INT width;
    } rows[] = {
        {300, 300, 0}, {300, 150, 29}, {300, 0, 58}, {0, 0, 0}, {0, 5, 0}, {300, 400, 0}, {300, -20, 58},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.time << " " << row.counter);
        EXPECT_EQ(GetBattleReloadFillWidth(row.time, row.counter), row.width);
    }
    skill.uses = 0;
    skill.current.reloadTime = 300;
    for (const SHORT counter : {300, 0}) {
        SCOPED_TRACE(counter);
        skill.reload = counter;
        Show();
        const DWORD fill = Marked(172, 15, 14, 10);  // left of the centred counter
        if (counter)
            EXPECT_EQ(fill, 0u) << "empty at the reload's start";
        else
            EXPECT_GE(fill, 100u) << "full at its end";
    }
}

// At effect 0's place (82, 81): kind 8 its label alone, kind 9 the suffix alone 33 px past its
// empty label, any other kind three dashes.
TEST_F(BattleSkillInfoTest, EffectKindsEightAndNineShowOnePieceAndOthersTheDashes) {
    const INT y = 81;
    const auto strokes = [&](INT x, INT width) { return Marked(x, y + 6, width, 5); };
    const auto aboveAndBelow = [&](INT x, INT width) { return Marked(x, y, width, 6) + Marked(x, y + 11, width, 3); };
    skill.current.effects[0] = {8, 20};
    Show();
    EXPECT_GT(aboveAndBelow(82, 104), 0u) << "the label";
    EXPECT_EQ(Marked(186, y, 54, 14), 0u) << "nothing after it";

    skill.current.effects[0] = {9, 20};
    Show();
    EXPECT_GT(Marked(115, y, 16, 14), 0u) << "the suffix";
    EXPECT_EQ(Marked(82, y, 33, 14) + Marked(131, y, 109, 14), 0u) << "alone";

    for (const DWORD kind : {0u, 10u}) {
        SCOPED_TRACE(kind);
        skill.current.effects[0] = {kind, 20};
        Show();
        EXPECT_GT(strokes(82, 48), 0u);
        EXPECT_EQ(aboveAndBelow(82, 158), 0u) << "the dashes' strokes only";
    }
}

}  // namespace
