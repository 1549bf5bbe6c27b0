/*
 * Drives a CBtlButtonSelect frame by frame with made-up key and mouse input and checks which
 * button it hovers, captures or decides and which system sound goes with it. The fixture shows
 * four buttons and hides the rest; Keys() and Mouse() build the input of one frame, Step() hands
 * it to Update() and returns the decided value. Hover, capture and sounds last from one step to
 * the next, so a test calls Heard() to drop earlier sounds before the step whose sound it
 * compares.
 */
#include "Game/battlepart/battleSubTask/BtlButtonSelect.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"
#include "tests/support/BattleMenuKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/SoundKit.h"

namespace {

// Four 100 x 40 buttons on a cross (0 left, 1 right, 2 top, 3 bottom) with the system sounds, a
// sound played staying on until Heard() stops it.
class BtlButtonSelectTest : public ::testing::Test {
protected:
    BtlButtonSelectTest() {
        EXPECT_TRUE(TestSupport::StartTestSystemSounds(world.dir.Path()));
        // Button 0 covers x 0 to 100 and y 100 to 140, so the tests point at (50, 120) for it, at
        // (250, 120) for button 1 and at (150, 20) for button 2.
        static const POINT places[4] = {{0, 100}, {200, 100}, {100, 0}, {100, 200}};
        for (DWORD i = 0; i < 4; ++i) {
            SBattleRectItem looks[BTL_BUTTON_LOOKS];
            for (SBattleRectItem& look : looks)
                look = {0, 0, 100, 40, {0, 0, 100, 40}, 0xFFFFFF, 255};
            EXPECT_EQ(select.SetButton(i, places[i].x, places[i].y, looks), S_OK);
        }
        // Hidden buttons can still be reached through the neighbour table; the ring test lands on
        // 5 and 6 that way.
        for (DWORD i = 4; i < BTL_BUTTON_COUNT; ++i)
            select.SetHidden(i);
        Neighbours({2, 3, 0, 1});
    }
    ~BtlButtonSelectTest() override {
        // Runs before the members are destroyed, so the sounds stop while the world they were
        // started from still exists.
        TestSupport::StopTestSystemSounds();
        ResetExitErrorReport();
    }

    // Every entry the same {up, down, left, right}.
    void Neighbours(std::vector<SHORT> row) {
        // The row needs at least four values, because the vector is indexed without a check.
        SHORT table[BTL_NEIGHBOUR_ENTRIES][4];
        for (auto& entry : table)
            for (DWORD d = 0; d < 4; ++d)
                entry[d] = row[d];
        select.SetNeighbours(table);
    }
    // An idle time of 500 keeps the mouse from counting as moved, and (700, 500) lies off the four
    // buttons, so only the keys can move the cursor.
    static STaskFrameInput Keys(ULONGLONG pressed, ULONGLONG held = 0) {
        STaskFrameInput input;
        input.pressed = input.pressedOrRepeat = pressed;
        input.held = held | pressed;
        input.idleTime = 500;
        input.pointer = {700, 500};
        return input;
    }
    // The pointer at (x, y), moved this frame, with the clicks pressed, held or released.
    static STaskFrameInput Mouse(INT x, INT y, ULONGLONG held = 0, ULONGLONG released = 0) {
        // No pressed bit is set: a click that lands on a button is taken from held alone.
        STaskFrameInput input;
        input.held = held;
        input.released = released;
        input.pointer = {x, y};
        return input;
    }
    DWORD Step(const STaskFrameInput& input) {
        // The start value 7 is neither 0 nor 1, so a step that left the result unwritten would
        // fail the comparisons.
        DWORD decided = 7;
        EXPECT_EQ(select.Update(&decided, &input), S_OK);
        return decided;
    }
    static std::vector<ESystemSe> Heard() { return TestSupport::CBattleMenuWorld::Heard(); }

    TestSupport::CImageLoadWorld world;
    TestSupport::CSoundWorld sound{false};
    CBtlButtonSelect select;
};

TEST_F(BtlButtonSelectTest, FromNoSelectionADirectionTakesItsFirstEntryAtOnce) {
    Neighbours({2, 3, 0, 1});
    const struct {
        ULONGLONG key;
        LONG hovered;
    } rows[] = {{INPUT_UP, 2}, {INPUT_DOWN, 3}, {INPUT_LEFT, 0}, {INPUT_RIGHT, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hovered);
        // Without this the second row would start from button 2 and no longer test the way in from
        // no selection.
        select.ClearHover();
        EXPECT_EQ(Step(Keys(row.key)), 0u);
        EXPECT_EQ(select.GetHovered(), row.hovered);
        EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_FOCUS});
        EXPECT_FALSE(select.IsMouseMode());
    }
}

// The cursor sound plays on every landing press, also in place; a step onto a hidden button steps
// on in the same direction, and stays there when the next step would be the same button.
TEST_F(BtlButtonSelectTest, KeysPassOverHiddenButtonsAndSoundEveryLanding) {
    // Entry 0 serves no selection and entry n + 1 serves button n; the columns are up, down, left,
    // right. So button 1 leads right to 3, and button 3 leads right to itself.
    SHORT table[BTL_NEIGHBOUR_ENTRIES][4] = {
        {2, 3, 0, 1}, {2, 3, 0, 1}, {2, 3, 0, 3}, {2, 3, 0, 1}, {2, 3, 0, 3},
        {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
    select.SetNeighbours(table);
    Step(Keys(INPUT_UP));
    ASSERT_EQ(select.GetHovered(), 2);
    Heard();
    Step(Keys(INPUT_UP));
    EXPECT_EQ(select.GetHovered(), 2) << "up from the top is the top";
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_FOCUS}) << "heard also in place";

    select.SetHidden(1);
    // Left goes to button 0 first, whose right neighbour is the hidden 1; the step then goes on by
    // the entry of button 1.
    Step(Keys(INPUT_LEFT));
    Step(Keys(INPUT_RIGHT));
    EXPECT_EQ(select.GetHovered(), 3) << "past hidden 1 to its own right neighbour";
    select.SetHidden(3);
    Step(Keys(INPUT_LEFT));
    Step(Keys(INPUT_RIGHT));
    EXPECT_EQ(select.GetHovered(), 3) << "hidden 3 leads right to itself: the cursor stays on it";
    Heard();

    // A ring of hidden buttons ends rather than spinning.
    SHORT ring[BTL_NEIGHBOUR_ENTRIES][4] = {{5, 3, 0, 1}, {2, 3, 0, 1}, {2, 3, 0, 1}, {2, 3, 0, 1},
                                            {2, 3, 0, 1}, {2, 3, 0, 1}, {6, 0, 0, 0}, {5, 0, 0, 0}};
    // Up from no selection gives 5, entry 6 leads from 5 to 6 and entry 7 from 6 back to 5, both
    // hidden.
    select.SetNeighbours(ring);
    select.ClearHover();
    Step(Keys(INPUT_UP));
    EXPECT_TRUE(select.GetHovered() == 5 || select.GetHovered() == 6);
}

TEST_F(BtlButtonSelectTest, ADisabledButtonRefusesTheDecideKeyAndAReleasedClick) {
    ASSERT_EQ(select.SetDisabled(0, true), S_OK);
    Step(Keys(INPUT_LEFT));
    Heard();
    EXPECT_EQ(Step(Keys(INPUT_DECIDE)), 0u);
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_REFUSED});
    EXPECT_EQ(select.GetFlags(0) & BTL_BUTTON_DECIDED, 0u);

    // The press captures a disabled button as it would an enabled one; the refusal comes with the
    // release.
    Step(Mouse(50, 120, INPUT_LEFT_CLICK));
    EXPECT_EQ(select.GetCaptured(), 0);
    Heard();
    EXPECT_EQ(Step(Mouse(50, 120, 0, INPUT_LEFT_CLICK)), 0u);
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_REFUSED});
    EXPECT_EQ(select.GetFlags(0) & (BTL_BUTTON_DECIDED | BTL_BUTTON_PRESSED), 0u);

    ASSERT_EQ(select.SetDisabled(0, false), S_OK);
    Step(Keys(INPUT_LEFT));
    Heard();
    EXPECT_EQ(Step(Keys(INPUT_DECIDE)), 1u);
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_DECIDE});
    EXPECT_NE(select.GetFlags(0) & BTL_BUTTON_DECIDED, 0u);
}

TEST_F(BtlButtonSelectTest, AMovedMouseTakesOverEvenInAFrameWithAKey) {
    STaskFrameInput both = Keys(INPUT_RIGHT);
    both.idleTime = 0;
    both.pointer = {150, 20};
    Step(both);
    EXPECT_TRUE(select.IsMouseMode());
    EXPECT_EQ(select.GetHovered(), 2) << "the pointer's button, not the key's";
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_FOCUS});

    Step(Keys(INPUT_DOWN));
    EXPECT_FALSE(select.IsMouseMode()) << "a key press takes it back";
    EXPECT_EQ(select.GetHovered(), 3);
}

// While a click is held only the pressed button reacts: it loses its press outside and gets it
// back inside; a release over another button, or outside, decides nothing.
TEST_F(BtlButtonSelectTest, AHeldClickKeepsToTheButtonItPressed) {
    Step(Mouse(250, 120, INPUT_LEFT_CLICK));
    ASSERT_EQ(select.GetCaptured(), 1);
    EXPECT_EQ(select.GetFlags(1) & (BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED), BTL_BUTTON_HOVER | BTL_BUTTON_PRESSED);

    Step(Mouse(50, 120, INPUT_LEFT_CLICK));
    EXPECT_EQ(select.GetFlags(1) & BTL_BUTTON_PRESSED, 0u) << "outside: no press look";
    EXPECT_EQ(select.GetFlags(0) & BTL_BUTTON_HOVER, 0u) << "the other button is not tested";
    Step(Mouse(250, 120, INPUT_LEFT_CLICK));
    EXPECT_NE(select.GetFlags(1) & BTL_BUTTON_PRESSED, 0u) << "inside again";
    Step(Mouse(50, 120, INPUT_LEFT_CLICK));
    Heard();
    EXPECT_EQ(Step(Mouse(50, 120, 0, INPUT_LEFT_CLICK)), 0u) << "released over button 0";
    EXPECT_EQ(select.GetCaptured(), -1);
    EXPECT_EQ(select.GetFlags(0) & BTL_BUTTON_DECIDED, 0u);
    EXPECT_EQ(select.GetFlags(1) & BTL_BUTTON_DECIDED, 0u);
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{});

    // The release above ended the capture, so a new press has to take the button before it can be
    // decided.
    Step(Mouse(250, 120, INPUT_LEFT_CLICK));
    EXPECT_EQ(Step(Mouse(250, 120, 0, INPUT_LEFT_CLICK)), 1u) << "released over the pressed button";
    EXPECT_EQ(select.GetHovered(), 1);
    EXPECT_EQ(Heard(), std::vector<ESystemSe>{SYSTEM_SE_DECIDE});
}

// An index out of range reads as disabled and hidden, so a caller that asks first passes over it.
TEST_F(BtlButtonSelectTest, BadIndexesAreRefusedAndQueriesAnswerTrue) {
    EXPECT_EQ(select.SetButton(7, 0, 0, nullptr), E_INVALIDARG);
    EXPECT_TRUE(select.IsDisabled(7));
    EXPECT_TRUE(select.IsHidden(9));
    EXPECT_FALSE(select.IsHidden(0));
    EXPECT_EQ(select.UpdateKeys(nullptr), E_INVALIDARG);
}

}  // namespace
