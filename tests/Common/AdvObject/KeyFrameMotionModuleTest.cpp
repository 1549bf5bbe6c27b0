/*
 * Tests the key frame motion module, which moves an object's position, opacity, rotation, scale or
 * anchor over time and can be saved and loaded. Most tests build key frames with TwoKeys and hand
 * them to StartMotion, which creates, fills, attaches and starts the motion in that order. From
 * then on the tests drive it through the object's Update, which advances the motion and drops a
 * one-shot when its last key time is reached. The screen effect switch is global state shared by
 * the tests, so the fixture turns it on before and after each one.
 */
#include "Common/AdvObject/KeyFrameMotionModule.h"

#include <gtest/gtest.h>

#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/Curve.h"
#include "tests/support/ObjectKit.h"

namespace {

using namespace AdvObject;
using TestSupport::CObjectWorld;

// The tests look a motion up under this key, and a null result tells them it has left its object.
constexpr DWORD kMotionKey = 11;

// Key frame 0 is left empty: the motion fills it from the object when it starts.
std::vector<SMotionKeyFrame> TwoKeys(DWORD time) {
    // The key frames are zeroed, so a channel that a test switches on without setting a value ends
    // at 0.
    std::vector<SMotionKeyFrame> keys(2, SMotionKeyFrame{});
    keys[1].time = time;
    // The interpolation of a stretch is read from the key frame it leads to, so only key frame 1
    // needs one.
    keys[1].anchorInterp = keys[1].positionInterp = keys[1].scaleInterp = MOTION_LINEAR;
    keys[1].rotationInterp = keys[1].opacityInterp = MOTION_LINEAR;
    return keys;
}

// The result points into the vector, which must stay alive and keep its size while the parameters
// are in use. The reference is not const because GetParams writes key frames back through the same
// pointer.
SKeyFrameMotionParams Params(std::vector<SMotionKeyFrame>& keys, DWORD options) {
    SKeyFrameMotionParams params{};
    params.count = static_cast<WORD>(keys.size());
    params.options = options;
    params.keys = keys.data();
    return params;
}

// A motion made by the manager, attached under the key and started.
CModule* StartMotion(CObjectWorld& w, CObject* object, std::vector<SMotionKeyFrame> keys, DWORD options) {
    CModule* motion = w.manager.CreateModule(MODULE_KIND_KEYFRAME_MOTION);
    if (!motion) return nullptr;
    // These parameters point at this function's own copy of the key frames, which is gone after
    // the return. The motion plays on afterwards, so SetParams has to take a copy.
    const SKeyFrameMotionParams params = Params(keys, options);
    EXPECT_TRUE(motion->SetParams(&params, sizeof params));
    EXPECT_TRUE(object->AddModule(kMotionKey, motion));
    EXPECT_EQ(motion->Start(), S_OK);
    return motion;
}

// Screen effects (and with them the motions' animation switch) on, as they are left after each
// test; an object of 16 x 16 to move.
class KeyFrameMotionModuleTest : public ::testing::Test {
protected:
    // Switched on here too, so that a test does not depend on what ran before it.
    KeyFrameMotionModuleTest() { g_SystemInf.SetScreenEffect(true); }
    ~KeyFrameMotionModuleTest() override { g_SystemInf.SetScreenEffect(true); }

    // Declared before the object because members are initialised in order and the object is made
    // by this world.
    CObjectWorld w;
    CObject* object = w.Blank(1, 16, 16);
};

// Relative means that 100 is added to the starting x of 20. Half of 500 gives 70, time 499 gives
// 20 + 99 = 119 with the fraction dropped, and the last unit of time reaches 120 and removes the
// motion. The y offset is 0, so y stays at 30.
TEST_F(KeyFrameMotionModuleTest, ARelativeMoveEndsAtItsTargetAndGoesInTheUpdateThatReachesIt) {
    object->SetPosition(20, 30);
    std::vector<SMotionKeyFrame> keys = TwoKeys(500);
    keys[1].x = 100;
    CModule* motion = StartMotion(w, object, keys, MOTION_POSITION | MOTION_RELATIVE);
    ASSERT_NE(motion, nullptr);
    const struct {
        DWORD step;
        LONG x;
        bool present;
    } steps[] = {{250, 70, true}, {249, 119, true}, {1, 120, false}};
    for (const auto& s : steps) {
        ASSERT_EQ(object->Update(s.step), S_OK);
        EXPECT_EQ(object->GetPosition().x, s.x);
        EXPECT_EQ(object->GetPosition().y, 30);
        EXPECT_EQ(object->FindModule(kMotionKey) != nullptr, s.present) << s.x;
    }
}

// Opacity is limited to 255. Rotation wraps at 3600 and keeps its sign, so 3700 becomes 100 and
// -3700 becomes -100. Scale and anchor are stored as given.
TEST_F(KeyFrameMotionModuleTest, EndValuesAreStoredAsTheObjectTakesThem) {
    const struct {
        DWORD channel;
        INT value;
        INT stored;
    } cases[] = {{MOTION_OPACITY, 300, 255}, {MOTION_ROTATION, 3700, 100}, {MOTION_ROTATION, -3700, -100},
                 {MOTION_SCALE, 250, 250},   {MOTION_ANCHOR, -7, -7}};
    DWORD id = 10;
    for (const auto& c : cases) {
        // Numbers start at 11, clear of the fixture's object 1, and a new object keeps one case
        // from affecting the next.
        CObject* target = w.Blank(++id, 16, 16);
        std::vector<SMotionKeyFrame> keys = TwoKeys(100);
        // The value goes into several channels at once, but only the one named in the options is
        // played. What the cast makes of a negative number therefore has no effect.
        keys[1].opacity = static_cast<WORD>(c.value);
        keys[1].rotation = keys[1].scaleX = keys[1].anchorX = c.value;
        ASSERT_NE(StartMotion(w, target, keys, c.channel), nullptr);
        ASSERT_EQ(target->Update(100), S_OK);
        EXPECT_EQ(target->FindModule(kMotionKey), nullptr);
        const INT stored = c.channel == MOTION_OPACITY    ? target->GetOpacity()
                           : c.channel == MOTION_ROTATION ? target->GetRotation()
                           : c.channel == MOTION_SCALE    ? target->GetScale().x
                                                          : target->GetAnchorOffset().x;
        EXPECT_EQ(stored, c.stored) << c.channel << " " << c.value;
    }
}

TEST_F(KeyFrameMotionModuleTest, WithAnimationsOffOneShotsJumpToTheirEndAndLoopsStayFrozen) {
    CObject* once = object;
    CObject* looping = w.Blank(2, 16, 16);
    once->SetPosition(10, 10);
    looping->SetPosition(10, 10);
    std::vector<SMotionKeyFrame> keys = TwoKeys(1000);
    keys[1].x = 200;
    ASSERT_NE(StartMotion(w, once, keys, MOTION_POSITION), nullptr);
    CModule* loop = StartMotion(w, looping, keys, MOTION_POSITION | KEYFRAME_WRAP);
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(looping->Update(500), S_OK);
    // Half of the way from 10 to 200: 10 + 95 = 105.
    EXPECT_EQ(looping->GetPosition().x, 105);

    g_SystemInf.SetScreenEffect(false);
    // A step of 16 out of 1000 is enough, because with animations off a one-shot goes straight to
    // its end and is removed.
    ASSERT_EQ(once->Update(16), S_OK);
    EXPECT_EQ(once->GetPosition().x, 200);
    EXPECT_EQ(once->FindModule(kMotionKey), nullptr);
    // Another 900 would carry the loop past its length of 1000. The unchanged 105 shows that its
    // time stands still, while the motion itself stays attached and running.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(looping->Update(300), S_OK);
    EXPECT_EQ(looping->GetPosition().x, 105);
    EXPECT_EQ(looping->FindModule(kMotionKey), loop);
    EXPECT_TRUE(loop->IsRunning());
}

TEST_F(KeyFrameMotionModuleTest, ParametersAreCheckedSavedInTheirPackedFormAndReadBack) {
    object->SetPosition(5, 6);
    std::vector<SMotionKeyFrame> keys = TwoKeys(400);
    keys[1].x = 50;
    keys[1].y = -50;
    CModule* motion = StartMotion(w, object, keys, MOTION_POSITION | MOTION_RELATIVE);
    ASSERT_NE(motion, nullptr);

    // Refusals keep the key frames in place.
    std::vector<SMotionKeyFrame> many(30001, SMotionKeyFrame{});
    // 30001 still fits the 16-bit count, so it is refused as too many and not because the number
    // wrapped.
    SKeyFrameMotionParams refused = Params(many, MOTION_POSITION);
    EXPECT_FALSE(motion->SetParams(&refused, sizeof refused));
    refused.count = 0;
    EXPECT_FALSE(motion->SetParams(&refused, sizeof refused));
    refused.count = 1;
    refused.keys = nullptr;
    EXPECT_FALSE(motion->SetParams(&refused, sizeof refused));
    EXPECT_FALSE(motion->SetParams(&refused, sizeof refused - 1));
    std::vector<SMotionKeyFrame> out(2, SMotionKeyFrame{});
    // For reading, count and keys describe the caller's own room. GetParams fills that array and
    // leaves the pointer as it was.
    SKeyFrameMotionParams got = Params(out, 0);
    ASSERT_TRUE(motion->GetParams(&got, sizeof got));
    EXPECT_EQ(got.count, 2);
    // The started bit was not among the options passed in; Start added it.
    EXPECT_EQ(got.options, MOTION_POSITION | MOTION_RELATIVE | MOTION_STARTED);
    EXPECT_EQ(got.baseX, 5);
    EXPECT_EQ(got.baseY, 6);
    EXPECT_EQ(out[0].time, 1000u);  // key frame 0 as the start filled it
    EXPECT_EQ(out[1].x, 50);
    EXPECT_EQ(got.keys, out.data());

    // A started two-key position motion: 4 + 2 + 2 x 13 + 30 bytes.
    ASSERT_EQ(motion->GetParamSize(), 62u);
    std::vector<BYTE> bytes = TestSupport::SavedParams(motion);
    ASSERT_EQ(bytes.size(), 62u);
    EXPECT_EQ(bytes[4], 2);     // the count follows the options
    // The object stood at x 5, but a relative motion keeps that in its base block, so key frame 0
    // itself holds an offset of 0.
    EXPECT_EQ(bytes[6 + 4], 0); // key frame 0's x, after its time
    // A spare byte at the end, to show that loading stops after its own 62 bytes.
    bytes.push_back(0xEE);

    CModule* restored = w.manager.CreateModule(MODULE_KIND_KEYFRAME_MOTION);
    ASSERT_NE(restored, nullptr);
    // The cuts fall before the options, inside the count, inside the key frames and one byte
    // before the end. After each failure the size is 4 + 2 + 30 = 36, so no key frames were kept.
    for (DWORD cut : {0u, 5u, 20u, 61u}) {
        EXPECT_EQ(TestSupport::LoadParams(restored, bytes, cut), E_FAIL) << cut;
        EXPECT_EQ(restored->GetParamSize(), 36u);  // still empty
    }
    // The count is stored low byte first: 0x7531 is 30001.
    const std::vector<BYTE> huge = {0x40, 0, 0, 0, 0x31, 0x75};  // 30001 key frames
    EXPECT_EQ(TestSupport::LoadParams(restored, huge, 6), E_FAIL);
    DWORD walked = 0;
    ASSERT_EQ(TestSupport::LoadParams(restored, bytes, 63, &walked), S_OK);
    EXPECT_EQ(walked, 62u);
    // The spare byte is taken off again so that the two saved forms can be compared whole.
    bytes.pop_back();
    EXPECT_EQ(TestSupport::SavedParams(restored), bytes);
    std::vector<SMotionKeyFrame> back(2, SMotionKeyFrame{});
    SKeyFrameMotionParams read = Params(back, 0);
    ASSERT_TRUE(restored->GetParams(&read, sizeof read));
    EXPECT_EQ(read.options, got.options);
    EXPECT_EQ(read.baseX, 5);
    EXPECT_EQ(back[1].x, 50);
    EXPECT_EQ(back[1].y, -50);
    EXPECT_EQ(back[1].positionInterp, MOTION_LINEAR);
    std::u16string text;
    ASSERT_TRUE(restored->GetDebugText(&text));
    // 0x3040 is the position, relative and started bits together.
    EXPECT_EQ(text, u"Option=0x00003040, KeyFrames=2");

    // Restored with the started bit, it plays from the saved base on another object.
    CObject* other = w.Blank(2, 16, 16);
    other->SetPosition(300, 300);
    ASSERT_TRUE(other->AddModule(kMotionKey, restored));
    ASSERT_EQ(restored->Start(), S_OK);
    ASSERT_EQ(other->Update(400), S_OK);
    // The saved base of (5, 6) plus (50, -50) gives (55, -44). The position of 300 plays no part,
    // because a motion that was already started does not take its base from the new owner.
    EXPECT_EQ(other->GetPosition().x, 55);
    EXPECT_EQ(other->GetPosition().y, -44);
}

// A motion saved before it starts has its base block too; it reads back whole and then starts
// from its owner as any motion does.
TEST_F(KeyFrameMotionModuleTest, AMotionSavedBeforeItStartsReadsBackAndStarts) {
    CModule* motion = w.manager.CreateModule(MODULE_KIND_KEYFRAME_MOTION);
    ASSERT_NE(motion, nullptr);
    std::vector<SMotionKeyFrame> keys = TwoKeys(400);
    keys[1].x = 30;
    const SKeyFrameMotionParams params = Params(keys, MOTION_POSITION | MOTION_RELATIVE);
    ASSERT_TRUE(motion->SetParams(&params, sizeof params));
    const std::vector<BYTE> bytes = TestSupport::SavedParams(motion);
    ASSERT_EQ(bytes.size(), motion->GetParamSize());
    // This motion was never attached, so no object will release it.
    motion->Release();

    CModule* restored = w.manager.CreateModule(MODULE_KIND_KEYFRAME_MOTION);
    ASSERT_NE(restored, nullptr);
    DWORD walked = 0;
    ASSERT_EQ(TestSupport::LoadParams(restored, bytes, static_cast<DWORD>(bytes.size()), &walked), S_OK);
    EXPECT_EQ(walked, bytes.size());
    EXPECT_EQ(TestSupport::SavedParams(restored), bytes);
    object->SetPosition(5, 6);
    ASSERT_TRUE(object->AddModule(kMotionKey, restored));
    ASSERT_EQ(restored->Start(), S_OK);
    ASSERT_EQ(object->Update(400), S_OK);
    // Here the base comes from the owner at Start: 5 + 30 = 35. Unlike the motion saved after its
    // start, this one has no base of its own to go by.
    EXPECT_EQ(object->GetPosition().x, 35);
}

// A spline stretch needs the key frames on both sides of it, so five keys give two inner stretches
// that each have a neighbour before and after.
TEST_F(KeyFrameMotionModuleTest, ASplineChannelFollowsTheHermiteCurveThroughItsNeighbours) {
    std::vector<SMotionKeyFrame> keys(5, SMotionKeyFrame{});
    const DWORD times[] = {0, 100, 300, 400, 600};
    const INT xs[] = {0, 50, 80, 20, 60};
    // Key frame 0 is left to the start to fill. The 0 in xs stands for the x at which the object
    // begins.
    for (size_t i = 1; i < 5; ++i) {
        keys[i].time = times[i];
        keys[i].x = xs[i];
        keys[i].positionInterp = i == 1 ? MOTION_LINEAR : MOTION_SPLINE;
    }
    ASSERT_NE(StartMotion(w, object, keys, MOTION_POSITION), nullptr);
    // Between key frames 1 and 2 the neighbours are 0 and 3; between 2 and 3 they are 1 and 4.
    const struct {
        DWORD step;
        size_t from;
        float t;
    } points[] = {{150, 1, 0.25f}, {100, 1, 0.75f}, {110, 2, 0.6f}};
    // The steps add up to times 150, 250 and 360. These lie 50/200, 150/200 and 60/100 of the way
    // through their stretches.
    for (const auto& p : points) {
        ASSERT_EQ(object->Update(p.step), S_OK);
        const size_t a = p.from;
        float expected = 0.0f;
        // The motion counts progress in whole 65536ths, so the expected t is cut the same way: 0.6
        // becomes 39321/65536. An exact t could end on a different whole pixel.
        const float t = static_cast<float>(static_cast<LONGLONG>(p.t * 65536.0f)) / 65536.0f;
        // The arguments are the lengths of the stretch before, the stretch itself and the one
        // after, then the four values around it, then t.
        HermiteCurve(&expected, static_cast<float>(times[a] - times[a - 1]), static_cast<float>(times[a + 1] - times[a]),
                     static_cast<float>(times[a + 2] - times[a + 1]), static_cast<float>(xs[a - 1]),
                     static_cast<float>(xs[a]), static_cast<float>(xs[a + 1]), static_cast<float>(xs[a + 2]), t);
        EXPECT_EQ(object->GetPosition().x, static_cast<INT>(expected)) << p.step;
    }
}

TEST_F(KeyFrameMotionModuleTest, DeletingARunningMotionLeavesItsOwnerAtTheEndValues) {
    object->SetPosition(20, 30);
    std::vector<SMotionKeyFrame> keys = TwoKeys(500);
    keys[1].x = 100;
    keys[1].opacity = 0;
    ASSERT_NE(StartMotion(w, object, keys, MOTION_POSITION | MOTION_OPACITY), nullptr);
    ASSERT_EQ(object->Update(100), S_OK);
    EXPECT_EQ(object->GetPosition().x, 35);  // 20 + (80 x 13107) >> 16
    // Removing all modules deletes the motion while it is still attached, and it then puts its
    // owner at the end values.
    object->RemoveAllModules();
    EXPECT_EQ(object->GetPosition().x, 100);
    EXPECT_EQ(object->GetOpacity(), 0);

    // Taken off its owner first, a motion changes nothing as it goes.
    object->SetPosition(20, 30);
    ASSERT_NE(StartMotion(w, object, keys, MOTION_POSITION | MOTION_RELATIVE), nullptr);
    ASSERT_EQ(object->Update(100), S_OK);
    // This call detaches the motion before releasing it, so the object keeps the place it had
    // reached: 39, not 120.
    ASSERT_TRUE(object->RemoveAndReleaseModule(kMotionKey));
    EXPECT_EQ(object->GetPosition().x, 39);  // 20 + (100 x 13107) >> 16
}

}  // namespace
