#include "Common/main/FrameTimer.h"

#include <gtest/gtest.h>

#include "Platform/win/WinTime.h"

namespace {

class FrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetTimeSource([this] { return m_now; });
    }
    void TearDown() override { Platform::SetTimeSource(nullptr); }

    // One frame as the loop runs it: the tick at its start, the end stamp after `length` ms.
    void Frame(SFrameTimer& timer, DWORD length, bool zeroDelta = false) {
        if (zeroDelta) timer.m_zeroDeltaRequest = 1;
        timer.Tick();
        m_now += length;
        timer.MarkFrameEnd();
    }

    DWORD m_now = 0;
};

TEST_F(FrameTimerTest, FirstTicksMeasureNothingThenThePreviousFrame) {
    m_now = 0x7000000;  // far from zero, as a real clock is
    SFrameTimer timer;
    Frame(timer, 16);
    EXPECT_EQ(timer.m_rawDelta, 0u);
    EXPECT_EQ(timer.m_gameDelta, 0u);
    Frame(timer, 20);
    EXPECT_EQ(timer.m_rawDelta, 16u);  // not the clock's absolute value
    EXPECT_EQ(timer.m_gameDelta, 16u);
    Frame(timer, 5);
    EXPECT_EQ(timer.m_rawDelta, 20u);
    EXPECT_EQ(timer.m_totalRawTime, 36u);
    EXPECT_EQ(timer.m_totalGameTime, 36u);
}

TEST_F(FrameTimerTest, DeltasFollowTheFrameLengths) {
    struct SCase {
        DWORD length;
        bool zeroDelta;  // requested before the tick that measures the previous frame
        DWORD raw, game;
    };
    // Each row's deltas describe the previous row's length.
    const SCase cases[] = {
        {16, false, 0, 0},      // first frame: reset
        {250, false, 16, 16},   //
        {16, false, 250, 100},  // long frame: capped game delta, real raw delta
        {101, true, 16, 0},     // zero-delta request
        {30, false, 101, 100}, {0, false, 30, 30}, {10, false, 0, 0},  // nothing elapsed
    };
    SFrameTimer timer;
    DWORD totalRaw = 0, totalGame = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Frame(timer, cases[i].length, cases[i].zeroDelta);
        EXPECT_EQ(timer.m_rawDelta, cases[i].raw) << i;
        EXPECT_EQ(timer.m_gameDelta, cases[i].game) << i;
        totalRaw += cases[i].raw;
        totalGame += cases[i].game;
    }
    EXPECT_EQ(timer.m_totalRawTime, totalRaw);
    EXPECT_EQ(timer.m_totalGameTime, totalGame);
    EXPECT_EQ(timer.m_zeroDeltaRequest, 0u);
}

TEST_F(FrameTimerTest, ResetRequestRestartsTheMeasurement) {
    SFrameTimer timer;
    Frame(timer, 40);
    Frame(timer, 40);
    timer.m_resetRequest = 1;
    m_now += 5000;  // a long gap the reset must not count
    Frame(timer, 16);
    EXPECT_EQ(timer.m_rawDelta, 0u);
    Frame(timer, 16);
    EXPECT_EQ(timer.m_rawDelta, 16u);
    EXPECT_EQ(timer.m_totalRawTime, 56u);
}

TEST_F(FrameTimerTest, ClockWrapStillMeasuresTheFrame) {
    m_now = 0xFFFFFFF0u;
    SFrameTimer timer;
    Frame(timer, 32);
    Frame(timer, 16);
    EXPECT_EQ(timer.m_rawDelta, 32u);
    EXPECT_EQ(timer.m_gameDelta, 32u);
}

TEST_F(FrameTimerTest, FpsCounterUpdatesOncePerSecond) {
    SFpsCounter fps;
    fps.Reset();
    m_now = 1000;
    for (int i = 0; i < 59; ++i) {
        fps.Tick();
        m_now += 16;
    }
    // The first tick at 1000 ms already covers a second since 0.
    EXPECT_EQ(fps.m_value, 1u);
    m_now = 2000;
    fps.Tick();
    EXPECT_EQ(fps.m_value, 59u);  // 59 frames since the update at 1000
    EXPECT_EQ(fps.m_lastUpdate, 2000u);
}

}  // namespace
