#include "Game/battlepart/battlecommon/BattleCommon.h"

#include <gtest/gtest.h>

#include "Game/battlepart/battlecommon/BattleTween.h"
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

}  // namespace
