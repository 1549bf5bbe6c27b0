/*
 * Checks that ReadFrameInput builds one frame's record from three global sources: the frame timer,
 * the input state and the mouse wheel. Since those globals outlive a test, the fixture resets the
 * engine state before and after each one, and the test resets it once more to see a still record.
 */
#include "Common/main/Frame.h"

#include <gtest/gtest.h>

#include "Common/UserInterface/InputObjects.h"
#include "Common/main/EngineState.h"
#include "Common/main/FrameTimer.h"
#include "Lib/dx/MouseWheel.h"

namespace {

class FrameTest : public ::testing::Test {
protected:
    FrameTest() { ResetEngineState(); }
    ~FrameTest() override { ResetEngineState(); }
};

// The record takes each field from its own source, and the engine's reset leaves a still one.
TEST_F(FrameTest, RecordReadsTheClockTheInputStateAndTheWheel) {
    g_FrameTimer.m_gameDelta = 42;
    // y goes in the high word and x in the low one, which gives the point (300, 400).
    g_InputPlus.SetMousePosition(static_cast<DWORD>(400) << 16 | 300);
    g_InputPlus.InjectActions(INPUT_DECIDE | INPUT_FAST_FORWARD, INPUT_DECIDE, INPUT_DECIDE | INPUT_NEXT,
                              INPUT_CANCEL);
    // The signed wheel delta sits in the high word: -240 is two steps of 120, so -2 notches.
    OnMouseWheel(static_cast<WPARAM>(static_cast<WORD>(-240)) << 16);

    const STaskFrameInput input = ReadFrameInput();
    EXPECT_EQ(input.gameDelta, 42u);
    EXPECT_EQ(input.held, INPUT_DECIDE | INPUT_FAST_FORWARD);
    EXPECT_EQ(input.pressed, INPUT_DECIDE);
    EXPECT_EQ(input.pressedOrRepeat, INPUT_DECIDE | INPUT_NEXT);
    EXPECT_EQ(input.released, INPUT_CANCEL);
    EXPECT_EQ(input.pointer.x, 300);
    EXPECT_EQ(input.pointer.y, 400);
    EXPECT_EQ(input.idleTime, 0u);  // the pointer just moved
    EXPECT_EQ(input.wheel.notches, -2);
    EXPECT_FALSE(input.cursorMoving);

    ResetEngineState();
    const STaskFrameInput still = ReadFrameInput();
    EXPECT_EQ(still.gameDelta, 0u);
    EXPECT_EQ(still.held | still.pressed | still.pressedOrRepeat | still.released, 0u);
    EXPECT_EQ(still.wheel.notches, 0);
}

}  // namespace
