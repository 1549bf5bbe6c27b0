/*
 * Runs the DebugPartSign script command and follows it from the scenario's wait work to the sign
 * task and on to the battle banner that task displays. Wait() and Sign() walk that chain with
 * checked casts, and the script offset shows whether the command has stepped. The tests cover the
 * display's length, a refused kind, the clean-up when the wait work is replaced, and the display's
 * own argument checks.
 */
#include "Game/AdvPart/DebugPartSign.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScriptUtility.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Game/battlepart/BattleDrawMode.h"
#include "tests/support/AdvScriptTest.h"
#include "tests/support/AdventureKit.h"

namespace {

using namespace AdvPart;

class DebugPartSignTest : public TestSupport::CAdvScriptTest {
protected:
    CQavWork_DebugPartSign* Wait() const {
        return dynamic_cast<CQavWork_DebugPartSign*>(world.Scenario() ? world.Scenario()->GetWork() : nullptr);
    }
    CTWork_DebugPartSign* Sign() const {
        CQavWork_DebugPartSign* wait = Wait();
        return wait && wait->sign ? dynamic_cast<CTWork_DebugPartSign*>(wait->sign->GetWork()) : nullptr;
    }
};

// The banners' pictures come from the sample's battle archive. Modes 4 and 3 take 600 ms to come
// in, mode 2 800 ms; then each holds 1.2 s and fades out in 800 ms, with no idle frames between.
TEST_F(DebugPartSignTest, KindsStartTheirDisplaysAndTheScriptWaitsUntilTheDisplayHasEnded) {
    ASSERT_TRUE(world.ui.CopySampleArchive("btg.arc"));
    Load("DebugPartSign 0\nDebugPartSign 1\nDebugPartSign 2\n");
    const DWORD modes[] = {4, 3, 2};
    const int intros[] = {600, 600, 800};
    for (DWORD kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        At(1 + kind);
        world.Frame();  // the command and the sign's task
        world.Frame();  // its first phase starts the display
        ASSERT_NE(Sign(), nullptr);
        CTaskInfo* display = Sign()->m_pDisplay;
        ASSERT_NE(display, nullptr);
        const auto* banner = dynamic_cast<CWork_BattleDrawMode*>(display->GetWork());
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->m_Mode, modes[kind]);
        int frames = 0;
        // The cap of 400 frames ends the loop if the command never steps; the offset check below
        // then fails.
        while (Offset() == offsets[1 + kind] && frames < 400) {
            world.Frame();
            ++frames;
        }
        EXPECT_EQ(Offset(), offsets[2 + kind]) << "the command and its parameter record passed";
        // For kind 0 this is 600 + 1200 + 800 = 2600 ms, so 161 to 168 frames of 16 ms pass. The
        // 32 ms allowed below equal the two frames run before counting began.
        const int shown = intros[kind] + static_cast<int>(BATTLE_DRAW_MODE_HOLD_MS + BATTLE_DRAW_MODE_OUT_MS);
        EXPECT_GE(frames * 16, shown - 32) << "the display ran to its end";
        EXPECT_LE(frames * 16, shown + 6 * 16) << "no idle time beyond its phases";
    }
}

TEST_F(DebugPartSignTest, KindFiveFailsTheCommand) {
    Load("DebugPartSign 5\n");
    At(1);
    world.Frame();
    world.Frame();
    EXPECT_EQ(world.CountLog("part sign kind 5"), 1);
    EXPECT_GE(world.CountLog("0x80070057"), 1) << "the command answers E_INVALIDARG";
    EXPECT_EQ(Offset(), offsets[1]) << "no step";
    EXPECT_EQ(Wait()->sign, nullptr) << "no sign";
}

TEST_F(DebugPartSignTest, AStepElsewhereKillsTheSignAndItsDisplay) {
    Load("DebugPartSign 0\n");
    At(1);
    world.Frame();
    world.Frame();
    ASSERT_NE(Sign(), nullptr);
    // Both pointers are taken now, because once the wait work is gone Wait() and Sign() return
    // null.
    CTaskInfo* sign = Wait()->sign;
    CTaskInfo* display = Sign()->m_pDisplay;
    ASSERT_TRUE(IsTaskAlive(display));
    At(0);
    world.Scenario()->SetWork(nullptr);  // what the step does with the wait work
    // No frame runs between SetWork and these checks, so both tasks must die within that call.
    EXPECT_FALSE(IsTaskAlive(sign));
    EXPECT_FALSE(IsTaskAlive(display));
    world.Frame();
    EXPECT_EQ(Offset(), offsets[0]);
}

TEST_F(DebugPartSignTest, TheDisplayRefusesAModeOfSixOrMoreAndNoParent) {
    Load("");
    CTaskInfo* slot = nullptr;
    EXPECT_EQ(StartBattleDrawMode(world.adventure, &slot, 0, 0, 6), E_INVALIDARG);
    EXPECT_EQ(StartBattleDrawMode(nullptr, &slot, 0, 0, 0), E_INVALIDARG);
    // A refused call leaves the caller's slot untouched.
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
