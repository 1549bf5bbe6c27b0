#include "Game/battlepart/battlecommon/BattleCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/battlepart/battlecommon/BattleTween.h"
#include "Lib/dx/InputActions.h"
#include "Lib/app/ExitError.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(BattleReportErrorTest, LevelZeroIsFatalLevelOneOnlyLogsAndTheTextIsLoggedAsFormatted) {
    TestSupport::LogCapture log;
    const struct {
        DWORD level;
        bool fatal;
    } rows[] = {{1, false}, {0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        ResetExitErrorReport();
        EXPECT_EQ(BattleReportError(SRC_LOC, row.level, E_FAIL, u"", u"label %s at 100%%", u"%d"), E_FAIL);
        EXPECT_EQ(HasExitError(), row.fatal);
    }
    ResetExitErrorReport();
    EXPECT_TRUE(log.HasRecord(" - label %d at 100%"));
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, LOG_ERROR);
    EXPECT_EQ(lines.front().level, LOG_REPORT);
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
    tween.Step(0.1f);
    EXPECT_FLOAT_EQ(tween.GetCurrent(), 2);
}

TEST(BattleSkipInputTest, OnlyAHeldFastForwardSkipsUnderRestriction) {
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
    WCHAR untouched = u'#';
    EXPECT_EQ(CopyWideByBytes(&untouched, 1, u"A"), 0u);
    EXPECT_EQ(untouched, u'#');
}

}  // namespace
