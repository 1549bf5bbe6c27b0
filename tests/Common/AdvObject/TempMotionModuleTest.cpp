// The temporary motions: the shake's swing and peaks, its endless form and its ends, the vibration's
// stepped path and scale, and both refusing what they can't run.
#include "Common/AdvObject/TempMotionModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/VibrateNoise.h"
#include "Platform/win/Random.h"
#include "tests/support/ObjectKit.h"

namespace {

using namespace AdvObject;
using TestSupport::CObjectWorld;

SShakeParams Shake(DWORD mode, INT rangeX, DWORD time, DWORD cycles, DWORD option = 0) {
    return SShakeParams{option, mode, 0, rangeX, 0, time, cycles, 0};
}

// A module made by the manager, attached under key 7 and started, as the key-frame commands do.
template <class P>
CModule* Attach(CManager& manager, CObject* object, DWORD kind, const P& params) {
    CModule* module = manager.CreateModule(kind);
    if (!module) return nullptr;
    EXPECT_TRUE(module->SetParams(&params, sizeof params));
    EXPECT_TRUE(object->AddModule(7, module));
    EXPECT_EQ(module->Start(), S_OK);
    return module;
}

class TempMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        object = w.Blank(1, 32, 32);
        ASSERT_NE(object, nullptr);
        object->SetPosition(400, 300);
    }
    // One move step of the object; the swing's offset from its place.
    POINT Step(DWORD ms) {
        EXPECT_EQ(object->Update(ms), S_OK);
        const SObjectDrawParams params = object->GetDrawParams();
        return {params.x - 400, params.y - 300};
    }

    CObjectWorld w;
    CObject* object = nullptr;
};

// The frame that passes a peak lands on it: a triangle of range 1000 shows exactly +-1000 once in
// each of its four half swings, whatever the frames; frames that meet 100 ms show it at 100, 300,
// 500 and 700 ms.
TEST_F(TempMotionTest, AShakeReachesEachPeakExactlyForAnyFrames) {
    const struct {
        std::vector<DWORD> frames;
        bool onTime;
    } cases[] = {{{10}, true},  {{25, 25, 50}, true}, {{16}, false},
                 {{33}, false}, {{7, 50, 13}, false}, {{1, 97}, false}};
    for (const auto& c : cases) {
        object->RemoveAndReleaseModule(7);
        CModule* shake = Attach(w.manager, object, MODULE_KIND_TEMP_SHAKE, Shake(0, 1000, 400, 4));
        ASSERT_NE(shake, nullptr);
        std::vector<std::pair<DWORD, INT>> peaks;
        DWORD now = 0;
        for (size_t i = 0; shake->IsRunning() && i < 2000; ++i) {
            const DWORD ms = c.frames[i % c.frames.size()];
            now += ms;
            const INT x = Step(ms).x;
            ASSERT_LE(std::abs(x), 1000) << now;
            if (std::abs(x) == 1000) peaks.emplace_back(now, x);
        }
        ASSERT_EQ(peaks.size(), 4u) << c.frames[0];
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(peaks[i].second, i % 2 == 0 ? 1000 : -1000) << c.frames[0];
            if (c.onTime) {
                EXPECT_EQ(peaks[i].first, 100 + 200 * i) << c.frames[0];
            }
        }
        EXPECT_FALSE(shake->IsRunning());
        EXPECT_EQ(Step(16).x, 0) << "at rest once run out";
    }
}

TEST_F(TempMotionTest, AfterAQuarterSwingATriangleIsAtItsRangeAndASineAtMinusIt) {
    CModule* triangle = Attach(w.manager, object, MODULE_KIND_TEMP_SHAKE, Shake(0, 10, 400, 4));
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(Step(100).x, 10);
    object->RemoveAndReleaseModule(7);
    ASSERT_NE(Attach(w.manager, object, MODULE_KIND_TEMP_SHAKE, Shake(1, 10, 400, 4)), nullptr);
    EXPECT_EQ(Step(100).x, -10);
}

TEST_F(TempMotionTest, EndlessCyclesNeverRunOutAndShowAsInfinity) {
    CModule* shake = Attach(w.manager, object, MODULE_KIND_TEMP_SHAKE, Shake(0, 10, 40, TEMP_SHAKE_INFINITE));
    ASSERT_NE(shake, nullptr);
    for (int i = 0; i < 3000; ++i)
        shake->Update(33);
    EXPECT_TRUE(shake->IsRunning());
    std::u16string text;
    ASSERT_TRUE(shake->GetDebugText(&text));
    EXPECT_EQ(
        text,
        u"Option=0x00000000, Mode=0, Interval=0, RangeX=10, RangeY=0, Time=40, Cycle=infinity, +Half=no");
    object->RemoveAndReleaseModule(7);
    shake = Attach(w.manager, object, MODULE_KIND_TEMP_SHAKE, Shake(1, 10, 40, 4, TEMP_MOTION_REMOVE));
    ASSERT_TRUE(shake->GetDebugText(&text));
    EXPECT_NE(text.find(u"Option=0x20000000, Mode=1"), std::u16string::npos);
    EXPECT_NE(text.find(u"Cycle=4,"), std::u16string::npos);
}

// Run out, the option bits end the object's task or remove the module; without them it stays.
TEST_F(TempMotionTest, TheOptionBitsEndTheObjectOrRemoveTheModuleWhenTheMotionRunsOut) {
    SVibrateParams vibrate{TEMP_MOTION_REMOVE, 100, 10, 100, 5, 5, 0, 0, 0, 5, 5, 0, 0, 0};
    const struct {
        const char* name;
        DWORD kind;
        SShakeParams shake;
        bool objectStays, moduleStays;
    } cases[] = {
        {"shake, none", MODULE_KIND_TEMP_SHAKE, Shake(0, 10, 100, 2), true, true},
        {"shake, remove", MODULE_KIND_TEMP_SHAKE, Shake(0, 10, 100, 2, TEMP_MOTION_REMOVE), true, false},
        {"shake, end task", MODULE_KIND_TEMP_SHAKE, Shake(0, 10, 100, 2, TEMP_MOTION_END_TASK), false, true},
        {"vibrate, remove", MODULE_KIND_TEMP_VIBRATE, {}, true, false},
    };
    for (const auto& c : cases) {
        if (!object) object = w.Blank(1, 32, 32);
        CModule* module = c.kind == MODULE_KIND_TEMP_SHAKE ? Attach(w.manager, object, c.kind, c.shake)
                                                           : Attach(w.manager, object, c.kind, vibrate);
        ASSERT_NE(module, nullptr) << c.name;
        Step(10);
        EXPECT_TRUE(module->IsRunning()) << c.name;
        for (int i = 0; i < 30; ++i)
            Step(10);
        w.Frame();  // ended tasks go at the end of a frame
        CObject* after = w.manager.FindObject(1);
        EXPECT_EQ(after != nullptr, c.objectStays) << c.name;
        if (after) {
            EXPECT_EQ(after->FindModule(7) != nullptr, c.moduleStays) << c.name;
            after->RemoveAndReleaseModule(7);
        }
        object = after;
    }
}

// A save can carry values that can't run: the module is refused at start and does nothing.
TEST_F(TempMotionTest, MotionsThatCantRunAreRefusedAtStartAndDoNothing) {
    const SVibrateParams vibrate{0, 100, 0, 100, 5, 5, 0, 0, 0, 5, 5, 0, 0, 0};
    const struct {
        const char* name;
        DWORD kind;
        SShakeParams shake;
        const char* logged;
    } cases[] = {
        {"shake time 1", MODULE_KIND_TEMP_SHAKE, Shake(0, 10, 1, 4), "shake time 1 ms"},
        {"shake time 0", MODULE_KIND_TEMP_SHAKE, Shake(1, 10, 0, 4), "shake time 0 ms"},
        {"shake mode 2", MODULE_KIND_TEMP_SHAKE, Shake(2, 10, 400, 4), "shake mode 2"},
        {"vibrate interval 0", MODULE_KIND_TEMP_VIBRATE, {}, "interval 0"},
    };
    for (const auto& c : cases) {
        CModule* module = c.kind == MODULE_KIND_TEMP_SHAKE ? Attach(w.manager, object, c.kind, c.shake)
                                                           : Attach(w.manager, object, c.kind, vibrate);
        ASSERT_NE(module, nullptr) << c.name;
        EXPECT_TRUE(w.Logged(c.logged)) << c.name;
        for (DWORD ms : {0u, 1u, 16u, 100u}) {
            const POINT offset = Step(ms);
            EXPECT_EQ(offset.x, 0) << c.name;
            EXPECT_EQ(offset.y, 0) << c.name;
        }
        EXPECT_FALSE(module->IsRunning()) << c.name;
        object->RemoveAndReleaseModule(7);
    }
}

// A restored shake starts again from its beginning: its first quarter swing is the first peak.
TEST_F(TempMotionTest, ARestoredShakeStartsAgain) {
    ASSERT_TRUE(w.Settle());
    ASSERT_NE(Attach(w.manager, object, MODULE_KIND_TEMP_SHAKE, Shake(0, 10, 400, 4)), nullptr);
    Step(100);
    Step(100);
    EXPECT_EQ(Step(100).x, -10);  // the second half swing's peak
    std::vector<BYTE> bytes;
    ASSERT_EQ(w.manager.SaveSnapshot(&bytes), S_OK);
    ASSERT_EQ(w.manager.LoadSnapshot(&bytes), S_OK);
    ASSERT_EQ(w.manager.RestoreAllObjects(), S_OK);
    object = w.manager.FindObject(1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Step(100).x, 10);
}

// The noise table read at fixed values, so that every path point is known.
class VibrateModuleTest : public TempMotionTest {
protected:
    void SetUp() override {
        TempMotionTest::SetUp();
        std::memcpy(saved.data(), g_VibrateNoiseTable, VIBRATE_NOISE_SIZE);
    }
    void TearDown() override { std::memcpy(g_VibrateNoiseTable, saved.data(), VIBRATE_NOISE_SIZE); }
    static void Fill(signed char value) {
        std::fill(std::begin(g_VibrateNoiseTable), std::end(g_VibrateNoiseTable), value);
    }

    std::vector<signed char> saved = std::vector<signed char>(VIBRATE_NOISE_SIZE);
};

// With an interval of 50 ms and frames of 16 ms the path moves on the 4th and 8th frames only.
TEST_F(VibrateModuleTest, AnIntervalLongerThanTheFrameHoldsThePathUntilTheAccumulatorReachesIt) {
    Fill(64);  // every point at 0.5, the first at 0
    const SVibrateParams params{0, 10000, 50, 100, 100, 0, 0, 0, 0, 100, 0, 0, 0, 0};
    ASSERT_NE(Attach(w.manager, object, MODULE_KIND_TEMP_VIBRATE, params), nullptr);
    std::vector<INT> x;
    for (int i = 0; i < 8; ++i)
        x.push_back(Step(16).x);
    EXPECT_EQ(x[0], 0);
    EXPECT_EQ(x[1], 0);
    EXPECT_EQ(x[2], 0);
    EXPECT_GT(x[3], 0);
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(x[i], x[3]) << i;
    EXPECT_GT(x[7], x[3]);
    EXPECT_EQ(x[7], 50);  // the next point itself: 0.5 of 100
}

// With every point at -1, the first step lands on point 1: the scale outputs are minus the ranges;
// shrinking divides (100 x 100 / 150 = 66), and option bit 0 makes scale x that of y.
TEST_F(VibrateModuleTest, ShrinkingDividesAndTheUniformBitMakesScaleXFollowScaleY) {
    Fill(-128);
    const struct {
        DWORD option;
        INT scaleX, scaleY;
    } cases[] = {{0, 83, 66}, {TEMP_VIBRATE_UNIFORM, 66, 66}};
    for (const auto& c : cases) {
        const SVibrateParams params{c.option, 1000, 10, 125, 10, 0, 20, 50, 30, 10, 0, 20, 50, 30};
        ASSERT_NE(Attach(w.manager, object, MODULE_KIND_TEMP_VIBRATE, params), nullptr);
        EXPECT_EQ(Step(16).x, -10) << c.option;
        const SObjectDrawParams draw = object->GetDrawParams();
        EXPECT_EQ(draw.scaleX, c.scaleX) << c.option;
        EXPECT_EQ(draw.scaleY, c.scaleY) << c.option;
        EXPECT_EQ(draw.rotation, -30) << c.option;
        object->RemoveAndReleaseModule(7);
    }
}

// The path comes from the noise table at places the run-time generator picks: seeded alike, it is
// the same on every run, and it moves.
TEST_F(VibrateModuleTest, ThePathIsTheSameOnEveryRunFromOneSeed) {
    const SVibrateParams params{0, 2000, 16, 400, 20, 20, 10, 10, 50, 40, 40, 20, 20, 100};
    const auto run = [&] {
        Platform::srand(1234);
        EXPECT_NE(Attach(w.manager, object, MODULE_KIND_TEMP_VIBRATE, params), nullptr);
        std::vector<INT> path;
        for (int i = 0; i < 60; ++i) {
            const POINT offset = Step(16);
            const SObjectDrawParams draw = object->GetDrawParams();
            path.insert(path.end(), {offset.x, offset.y, draw.scaleX, draw.scaleY, draw.rotation});
        }
        object->RemoveAndReleaseModule(7);
        return path;
    };
    const std::vector<INT> first = run();
    EXPECT_EQ(run(), first);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](INT v) { return v != 0 && v != 100; }), 100);
}

}  // namespace
