/*
 * Checks helpers a battle rests on: error reporting, handing a training party its state back, the
 * CTween ramp, the input test for skipping, and wide-string copies bounded in bytes. Most tests
 * walk a table of rows, with SCOPED_TRACE naming the row that fails. The exit error report
 * outlasts a call, so the error test clears it before each row and at the end. The training test
 * takes a whole battle from StartBattle to an emptied task slot.
 */
#include "Game/battlepart/battlecommon/BattleCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/BattleTaskStates.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTween.h"
#include "Lib/dx/InputActions.h"
#include "Lib/app/ExitError.h"
#include "tests/support/BattleKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TaskKit.h"

namespace {

TEST(BattleReportErrorTest, LevelZeroIsFatalLevelOneOnlyLogsAndTheTextIsLoggedAsFormatted) {
    TestSupport::LogCapture log;
    const struct {
        DWORD level;
        bool fatal;
    } rows[] = {{1, false}, {0, true}};
    // The order of the rows matters after the loop: level 1 reports first and fills the front of
    // the log, level 0 comes last and must leave LOG_ERROR at the back.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        ResetExitErrorReport();
        EXPECT_EQ(BattleReportError(SRC_LOC, row.level, E_FAIL, u"", u"label %s at 100%%", u"%d"), E_FAIL);
        EXPECT_EQ(HasExitError(), row.fatal);
    }
    ResetExitErrorReport();
    // The text is formatted once: %% has become a single %, while the %d that came in as an
    // argument stays plain text.
    EXPECT_TRUE(log.HasRecord(" - label %d at 100%"));
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, LOG_ERROR);
    EXPECT_EQ(lines.front().level, LOG_REPORT);
}

// 灯 fights with the first two skills of row 0 swapped, while her member lost HP and the uses of
// every skill; a training battle gives the member the fighter's grid, full HP and full uses.
TEST(RestoreTrainingPartyTest, ATrainingBattleGivesThePartyItsGridsBackWithFullHpAndUses) {
    const struct {
        LONG mode;
        bool restored;
    } rows[] = {{1, true}, {0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        TestSupport::CBattleCharCast cast;
        TestSupport::CTaskWorld w;
        CTaskInfo* caller = w.Make("caller");
        CBattleParam param;
        ASSERT_EQ(param.SetMode(row.mode, -1), S_OK);
        CCharData* akari = cast.Preset(u"灯_序章");
        ASSERT_NE(akari, nullptr);
        ASSERT_EQ(param.SetMember(0, 0, akari), S_OK);
        const WORD first = akari->GetGridSkill(0, 0)->current.id;
        const WORD second = akari->GetGridSkill(0, 1)->current.id;
        EXPECT_EQ(RestoreTrainingParty(), S_OK) << "no battle runs";

        CTaskInfo* slot = nullptr;
        ASSERT_EQ(StartBattle(&slot, caller, &param), S_OK);
        CBattleChar* fighter = g_BattleCtrl.GetCharacterSlot(0, 0);
        ASSERT_EQ(fighter->Setup(&cast.task, 0, 0, akari), S_OK);
        SCharSkill* a = fighter->GetGridSkill(0, 0);
        SCharSkill* b = fighter->GetGridSkill(0, 1);
        // Both pointers are taken before the first write. Reading a after slot 0 is overwritten
        // would give b twice, and there would be no swap to hand back.
        ASSERT_EQ(fighter->SetGridSkill(0, 0, b), S_OK);
        ASSERT_EQ(fighter->SetGridSkill(0, 1, a), S_OK);
        // The member is worn down after the fighter's Setup, so full HP and uses at the end can
        // only come from the release.
        akari->SetHp(1);
        akari->ScaleSkillUses(0);
        ASSERT_EQ(BattleRelease(slot), TASK_DONE);
        ASSERT_TRUE(TestSupport::StepUntil([&] { return slot == nullptr; }, [&] { w.controller->Frame(); }));

        EXPECT_EQ(akari->GetGridSkill(0, 0)->current.id, row.restored ? second : first);
        EXPECT_EQ(akari->GetGridSkill(0, 1)->current.id, row.restored ? first : second);
        EXPECT_EQ(akari->GetHp() == akari->GetMaxHp(), row.restored);
        EXPECT_EQ(akari->GetGridSkill(0, 0)->uses == akari->GetGridSkill(0, 0)->current.maxUses, row.restored);
        EXPECT_FALSE(HasExitError());
    }
}

TEST(TweenTest, ModesRampFromStartToEnd) {
    const struct {
        const char* what;
        int mode;
        float half;  // after 0.5 s of 1 s from 0 to 100
    } rows[] = {{"linear", 0, 50}, {"accelerating", 1, 25}, {"decelerating", -1, 75}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CTween tween;
        tween.Start(1.0f, 0, 100, row.mode);
        EXPECT_TRUE(tween.IsRunning());
        // Step answers 1 while the ramp goes on and 0 on the step that reaches the end. At half
        // time the value is 100 * 0.5 when linear, 100 * 0.5 * 0.5 = 25 when accelerating, and 100
        // - 25 = 75 when decelerating.
        EXPECT_EQ(tween.Step(0.5f), 1);
        EXPECT_FLOAT_EQ(tween.GetCurrent(), row.half);
        EXPECT_FLOAT_EQ(tween.GetPrevious(), 0);
        EXPECT_EQ(tween.Step(0.5f), 0);
        EXPECT_FLOAT_EQ(tween.GetCurrent(), 100);
        EXPECT_FALSE(tween.IsRunning());
    }
}

TEST(TweenTest, NoDurationOrNoDistanceEndsAtOnceAndStaysAtTheEnd) {
    const struct {
        const char* what;
        float duration, from, to;
        int mode;
    } rows[] = {{"duration 0", 0, 10, 20, 0},
                {"duration 1e-7 after an accelerating ramp", 1e-7f, 10, 20, 1},
                {"equal ends, decelerating", 2, 20, 20, -1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CTween tween;
        // A ramp left at a quarter of its time gives the tween old values and a running state,
        // which the next Start has to replace completely.
        tween.Start(1.0f, 0, 100, 1);
        tween.Step(0.25f);
        tween.Start(row.duration, row.from, row.to, row.mode);
        EXPECT_FLOAT_EQ(tween.GetCurrent(), row.to);
        EXPECT_FALSE(tween.IsRunning());
        EXPECT_EQ(tween.Step(0), 0);
        EXPECT_FLOAT_EQ(tween.GetCurrent(), row.to);
    }
}

TEST(TweenTest, MillisecondsAreThousandthsOfTheDuration) {
    CTween tween;
    tween.StartMs(400, 0, 8, 0);
    EXPECT_FLOAT_EQ(tween.GetDuration(), 0.4f);
    // 0.1 s is a quarter of 0.4 s, so the linear value is a quarter of 8.
    tween.Step(0.1f);
    EXPECT_FLOAT_EQ(tween.GetCurrent(), 2);
}

TEST(BattleSkipInputTest, OnlyAHeldFastForwardSkipsUnderRestriction) {
    // Decide and cancel count on the press, left and right clicks on the release: a decide that is
    // only held does nothing, nor does a left click until it comes up. Fast-forward works by being
    // held, and of these inputs it alone passes when the first argument is true.
    const struct {
        const char* what;
        ULONGLONG held, pressed, released;
        bool skips, skipsRestricted;
    } rows[] = {
        {"nothing", 0, 0, 0, false, false},
        {"fast-forward held", INPUT_FAST_FORWARD, 0, 0, true, true},
        {"decide pressed", INPUT_DECIDE, INPUT_DECIDE, 0, true, false},
        {"cancel pressed", 0, INPUT_CANCEL, 0, true, false},
        {"decide only held", INPUT_DECIDE, 0, 0, false, false},
        {"left click released", 0, 0, INPUT_LEFT_CLICK, true, false},
        {"right click released", 0, 0, INPUT_RIGHT_CLICK, true, false},
        {"left click pressed", INPUT_LEFT_CLICK, INPUT_LEFT_CLICK, 0, false, false},
        {"middle click released", 0, 0, INPUT_MIDDLE_CLICK, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        STaskFrameInput input;
        input.held = row.held;
        input.pressed = row.pressed;
        input.released = row.released;
        EXPECT_EQ(IsBattleSkipInput(false, input), row.skips);
        EXPECT_EQ(IsBattleSkipInput(true, input), row.skipsRestricted);
    }
}

TEST(WideByBytesTest, CopiesAndFormatsStopAtHalfTheBytes) {
    // A size in bytes gives bytes / 2 characters, one of them the terminator: 10 bytes make 5, so
    // 4 letters fit, and the odd byte of 11 adds none. The return value counts the letters
    // written, not the length wanted.
    const struct {
        const char* what;
        size_t bytes;
        std::u16string copied, formatted;
    } rows[] = {
        {"room to spare", 32, u"ABCDEF", u"7-ABCDEF"},
        {"cut to 4 characters", 10, u"ABCD", u"7-AB"},
        {"an odd byte count", 11, u"ABCD", u"7-AB"},
        {"room for the terminator only", 2, u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WCHAR out[24];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(CopyWideByBytes(out, row.bytes, u"ABCDEF"), row.copied.size());
        EXPECT_EQ(std::u16string(out), row.copied);
        EXPECT_EQ(out[row.bytes / 2], u'#') << "nothing past the size";
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(FormatWideByBytes(out, row.bytes, u"%d-%s", 7, u"ABCDEF"), row.formatted.size());
        EXPECT_EQ(std::u16string(out), row.formatted);
        EXPECT_EQ(out[row.bytes / 2], u'#');
    }
    // One byte holds no whole character, not even a terminator, so the copy returns 0 and must
    // leave the buffer alone.
    WCHAR untouched = u'#';
    EXPECT_EQ(CopyWideByBytes(&untouched, 1, u"A"), 0u);
    EXPECT_EQ(untouched, u'#');
}

}  // namespace
