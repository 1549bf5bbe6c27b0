#include "Common/main/FramePacing.h"

#include <gtest/gtest.h>

#include "Common/SystemOption/SystemInf.h"

namespace {

TEST(FramePacingTest, SleepForEachFrameRateChoiceAndCase) {
    struct SCase {
        DWORD choice;
        DWORD elapsed;
        bool skip;
        ULONGLONG held;
        bool vsync;
        bool zeroDelta;
        bool busy;
        DWORD override;
        DWORD sleep;
    };
    const SCase cases[] = {
        {0, 2, false, 0, false, false, false, 0, 64},       // 15 fps
        {1, 2, false, 0, false, false, false, 0, 31},       // 30 fps
        {2, 2, false, 0, false, false, false, 0, 14},       // 60 fps: frames 16 ms apart
        {3, 0, false, 0, false, false, false, 0, 4},        // unlimited: still 4 ms
        {7, 0, false, 0, false, false, false, 0, 4},        // out of range: 1 ms interval
        {2, 14, false, 0, false, false, false, 0, 4},       // 2 ms left: at least 4
        {2, 16, false, 0, false, false, false, 0, 4},       // on time
        {2, 40, false, 0, false, false, false, 0, 4},       // late
        {2, 2, true, 0, false, false, false, 0, 4},         // skip mode
        {2, 2, false, 0x1000, false, false, false, 0, 4},   // fast-forward held
        {2, 2, false, 0x0FFF, false, false, false, 0, 14},  // other actions held
        {2, 2, false, 0, true, false, false, 0, 4},         // VSync
        {2, 2, false, 0, false, true, false, 0, 4},         // zero-delta request pending
        {2, 2, false, 0, false, false, true, 0, 31},        // job running: at least 33 ms
        {0, 2, false, 0, false, false, true, 0, 64},        // job running, slower choice kept
        {2, 2, true, 0x1000, false, true, true, 0, 31},     // job running overrides skip and fast-forward
        {2, 2, false, 0, true, false, true, 0, 4},          // job running with VSync
        {2, 40, false, 0, false, false, true, 0, 4},        // job running, late
        {2, 2, false, 0, false, false, false, 100, 98},     // interval override
        {2, 2, false, 0, false, false, true, 10, 31},       // override below 33 while busy
    };
    CSystemInf settings;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        DWORD interval = 1;
        if (c.choice <= 4) {
            ASSERT_TRUE(settings.SetFrameRateIndex(c.choice));
            interval = settings.GetFrameInterval();
        }
        const SFramePacing pacing{c.elapsed, interval, c.override,  c.skip,
                                  c.held,    c.vsync,  c.zeroDelta, c.busy};
        EXPECT_EQ(CalcFrameSleep(pacing), c.sleep) << "case " << i;
    }
}

TEST(FramePacingTest, KeepAwakeSendsAtEachPressAndEverySecondWhileHeld) {
    CKeepAwake keep;
    // Hold an action for three seconds at 16 ms frames, pressed in the first frame.
    std::vector<DWORD> sentAt;
    DWORD time = 0;
    for (int frame = 0; frame < 3000 / 16; ++frame) {
        if (keep.Step(16, true, 0x1, frame == 0 ? 0x1 : 0)) sentAt.push_back(time);
        time += 16;
    }
    ASSERT_EQ(sentAt.size(), 3u);
    EXPECT_EQ(sentAt[0], 0u);
    EXPECT_EQ(sentAt[1], 1008u);  // first frame after the countdown ran out
    EXPECT_EQ(sentAt[2], 2016u);
    // A new press sends at once, even with the countdown running.
    EXPECT_TRUE(keep.Step(16, true, 0x1, 0x2));
    EXPECT_EQ(keep.GetCountdown(), 1000);
}

TEST(FramePacingTest, KeepAwakeNeverSendsFromTheBackground) {
    CKeepAwake keep;
    for (int frame = 0; frame < 200; ++frame)
        EXPECT_FALSE(keep.Step(16, false, 0x1, 0x1)) << frame;
    EXPECT_EQ(keep.GetCountdown(), 0);  // held at zero, not below
    // Back in front, the held action sends at the first frame.
    EXPECT_TRUE(keep.Step(16, true, 0x1, 0));
    // Nothing held: no key, however long.
    EXPECT_FALSE(keep.Step(5000, true, 0, 0));
}

TEST(FramePacingTest, WhenAFrameMayRun) {
    struct SCase {
        bool active, stopWhenInactive, keepRunning;
        DWORD flags;
        bool minimised;
        bool runs;
    };
    const SCase cases[] = {
        {true, true, false, APPSTATE_ALL, false, true},
        {false, true, false, APPSTATE_ALL, false, false},  // inactive and stopping
        {false, true, true, APPSTATE_ALL, false, true},    // quit confirmation keeps it running
        {false, false, false, APPSTATE_ALL, false, true},  // setting off: runs in the background
        {true, true, false, APPSTATE_ALL & ~APPSTATE_LOOP_ENTERED, false, false},
        {true, true, false, APPSTATE_ALL & ~APPSTATE_DISPLAY_USABLE, false, false},
        {true, true, false, APPSTATE_ALL & ~APPSTATE_NO_MODE_SWITCH, false, false},
        {true, true, false, APPSTATE_ALL & ~APPSTATE_RESTORED, false, false},
        {true, false, true, APPSTATE_ALL, true, false},  // minimised
        {false, false, false, 0xFFFFFFFF, false, true},  // other bits do not matter
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        EXPECT_EQ(CanRunFrameWith({c.active, c.stopWhenInactive, c.keepRunning, c.flags, c.minimised}),
                  c.runs)
            << "case " << i;
    }
}

}  // namespace
