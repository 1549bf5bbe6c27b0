// The 3D object's sub-animation: reading both forms, the checks of its statements, the channels'
// interpolations and the play state.
#include "Game/AdvPart/Object3DSubAnimation.h"

#include <gtest/gtest.h>

#include <string>

#include "Lib/app/Curve.h"
#include "Lib/app/File.h"
#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Object3DKit.h"
#include "tests/support/TempDir.h"

namespace {

using namespace AdvPart;

// Loads small key frame definitions into a sub-animation and checks the keys it builds, the values
// it evaluates and when it counts as finished. Definitions pass through a temporary file, as plain
// text or compiled, and both forms must behave alike. After a load, Advance() moves the play
// position, Evaluate() reads the channels at that position, and SetLoop() starts it again at 0.
// The code below is the one result expected for rejected definitions.
constexpr HRESULT kCorrupt = MakeHr(0x8007049C);

// Reads the text in the text form, or compiled by the definition compiler.
HRESULT LoadText(CObject3DSubAnimation* animation, const std::string& text, bool compiled) {
    // The folder and the file are local, while callers go on using the animation after the return,
    // so Load() has to take in all it needs before it comes back.
    TestSupport::CTempDir dir;
    const std::string bytes = TestSupport::SubAnimationBytes(text, compiled);
    const std::u16string path = Platform::Utf8ToUtf16(dir.Write("a.def", bytes).string());
    CRWFile file;
    EXPECT_EQ(file.Open(path.c_str(), true, false, false), S_OK);
    // The size is that of the bytes written, not of the source text, since the compiled form need
    // not be as long.
    return animation->Load(file.GetHandle(), static_cast<DWORD>(bytes.size()), compiled);
}

TEST(Object3DSubAnimationTest, OneKeyFrameCoversTheWholeLengthInBothForms) {
    for (bool compiled : {false, true}) {
        SCOPED_TRACE(compiled ? "compiled" : "text");
        CObject3DSubAnimation animation;
        ASSERT_EQ(LoadText(&animation, "KeyFrame 500 { CamPosition 10 -20 30 linear; }\n", compiled), S_OK);
        EXPECT_EQ(animation.GetLength(), 500);
        const auto& keys = animation.GetKeys(SUBANIM_CAM_POSITION);
        // A single key frame at 500 becomes two keys with equal values, at 0 and at 500, so the
        // channel has a value from the start.
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].time, 0);
        EXPECT_EQ(keys[1].time, 500);
        for (const SSubAnimKey& key : keys) {
            EXPECT_EQ(key.values[0], 10.0f);
            EXPECT_EQ(key.values[1], -20.0f);
            EXPECT_EQ(key.values[2], 30.0f);
        }
        EXPECT_TRUE(animation.HasChannel(SUBANIM_CAM_POSITION));
        // A channel that no statement names gets no keys at all.
        EXPECT_FALSE(animation.HasChannel(SUBANIM_BG_COLOR));
    }
}

TEST(Object3DSubAnimationTest, BadStatementsFailAndLeaveItEmpty) {
    // Each text breaks one rule and is tried in both forms, so the checks cannot depend on the
    // text reader alone.
    const struct {
        const char* what;
        const char* text;
    } cases[] = {
        {"the same time twice", "KeyFrame 100 { BloomBlur 1 none; }\nKeyFrame 100 { BloomBlur 2 none; }\n"},
        {"a time going back", "KeyFrame 100 { BloomBlur 1 none; }\nKeyFrame 50 { BloomBlur 2 none; }\n"},
        {"a negative time", "KeyFrame -1 { BloomBlur 1 none; }\n"},
        {"red 256", "KeyFrame 0 { BgColor 256 0 0 0 none; }\n"},
        {"a negative fog colour", "KeyFrame 0 { FogColor 0 -1 0 none; }\n"},
        {"near above far", "KeyFrame 0 { CamRange 10 5 linear; }\n"},
        {"fog start above end", "KeyFrame 0 { FogRange 7 6 linear; }\n"},
        {"cubic", "KeyFrame 0 { CamFov 4500 cubic; }\n"},
        {"a key frame without a channel", "KeyFrame 0 { BloomBlur 1 none; }\nKeyFrame 10 { }\n"},
        {"no key frame", "# a comment alone\n"},
    };
    for (const auto& c : cases) {
        for (bool compiled : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (compiled ? " (compiled)" : " (text)"));
            // Set up before the load, because the error is logged while the statements are read.
            TestSupport::LogCapture log;
            CObject3DSubAnimation animation;
            EXPECT_EQ(LoadText(&animation, c.text, compiled), kCorrupt);
            EXPECT_EQ(animation.GetLength(), 0);
            // Several texts begin with a valid BloomBlur key, so this also shows that keys read
            // before the bad statement are dropped.
            EXPECT_FALSE(animation.HasChannel(SUBANIM_BLOOM_BLUR));
            // An animation left empty counts as finished, not as one still playing at 0.
            EXPECT_TRUE(animation.IsFinished());
            EXPECT_TRUE(log.HasRecord("error"));
        }
    }
}

TEST(Object3DSubAnimationTest, ValuesAreStoredByTheirChannelsRules) {
    CObject3DSubAnimation animation;
    ASSERT_EQ(LoadText(&animation,
                       "KeyFrame 0 { CamFov 4550 none; FogColor 1 2 3 none; BgColor 255 0 0x10 7 none;"
                       " CamRange 5 5 none; }\n",
                       false),
              S_OK);
    // The statement gives whole hundredths: 4550 / 100 = 45.5.
    EXPECT_FLOAT_EQ(animation.GetKeys(SUBANIM_CAM_FOV)[0].values[0], 45.5f) << "hundredths";
    EXPECT_EQ(animation.GetKeys(SUBANIM_FOG_COLOR)[0].values[3], 255.0f) << "fog alpha is opaque";
    // Hexadecimal numbers are accepted too: 0x10 is stored as 16.
    EXPECT_EQ(animation.GetKeys(SUBANIM_BG_COLOR)[0].values[2], 16.0f);
    EXPECT_EQ(animation.GetKeys(SUBANIM_CAM_RANGE)[0].values[1], 5.0f) << "near equal to far is fine";
}

// Keys of BloomPower at 0, 100, 300 and 400; the value halfway through 100..300 by each mode.
TEST(Object3DSubAnimationTest, InterpolationsByTheSegmentsStartKey) {
    float spline = 0.0f;
    // The three lengths are those of the segments 0..100, 100..300 and 300..400, followed by the
    // four key values; 0.5 is the place of time 200 within the middle segment.
    HermiteCurve(&spline, 100.0f, 200.0f, 100.0f, 10.0f, 20.0f, 40.0f, 80.0f, 0.5f);
    const struct {
        const char* mode;
        // Between 20 at time 100 and 40 at time 300, none holds the start value 20, while linear
        // gives 20 + (40 - 20) * 0.5 = 30.
        float expected;
    } cases[] = {{"none", 20.0f}, {"linear", 30.0f}, {"spline", spline}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Only the key at 100 changes its mode. The key at 300 stays linear, so a result that
        // differs from 30 shows that the segment's start key decides.
        const std::string text = std::string("KeyFrame 0 { BloomPower 10 linear; }\nKeyFrame 100 { BloomPower 20 ") +
                                 c.mode + "; }\nKeyFrame 300 { BloomPower 40 linear; }\n"
                                          "KeyFrame 400 { BloomPower 80 linear; }\n";
        CObject3DSubAnimation animation;
        ASSERT_EQ(LoadText(&animation, text, false), S_OK);
        ASSERT_EQ(animation.Advance(200), S_OK);
        // Zeroed first, because Evaluate() writes only channels that have keys; the blur check
        // below relies on this.
        SSubAnimValues values{};
        // Starts at a time that cannot occur, so the check proves that Evaluate() wrote it.
        LONG time = -1;
        ASSERT_EQ(animation.Evaluate(&values, &time), S_OK);
        EXPECT_EQ(time, 200);
        EXPECT_FLOAT_EQ(values.bloomPower, c.expected);
        EXPECT_EQ(values.bloomBlur, 0.0f) << "a channel without keys stays as the caller filled it";
    }
}

// Not before the length, whatever the number of key frames: a channel is at its end only once it
// has passed its last segment, not as that segment begins.
TEST(Object3DSubAnimationTest, PlayingOnceFinishesAtTheLengthAndLoopingNever) {
    const char* text = "KeyFrame 0 { FadeColor 0 0 0 0 linear; }\nKeyFrame 300 { FadeColor 200 0 0 255 linear; }\n";
    const struct {
        const char* text;
        // Has to be a multiple of 100: the loop below stops one step short, at 200 for a length of
        // 300, and the steps of 99 and 1 then reach 299 and exactly 300.
        DWORD length;
    } cases[] = {
        {text, 300},
        {"KeyFrame 0 { FadeColor 0 0 0 0 linear; }\nKeyFrame 100 { FadeColor 50 0 0 0 linear; }\n"
         "KeyFrame 300 { FadeColor 200 0 0 255 linear; }\n",
         300},
        {"KeyFrame 0 { FadeColor 0 0 0 0 none; }\nKeyFrame 700 { FadeColor 0 0 0 0 linear; }\n"
         "KeyFrame 1300 { FadeColor 100 0 0 128 spline; }\nKeyFrame 1900 { FadeColor 200 0 0 255 spline; }\n",
         1900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CObject3DSubAnimation once;
        ASSERT_EQ(LoadText(&once, c.text, false), S_OK);
        EXPECT_FALSE(once.IsLooping());
        for (DWORD at = 100; at < c.length; at += 100) {
            ASSERT_EQ(once.Advance(100), S_OK);
            EXPECT_FALSE(once.IsFinished()) << at;
        }
        ASSERT_EQ(once.Advance(99), S_OK);
        EXPECT_FALSE(once.IsFinished());
        ASSERT_EQ(once.Advance(1), S_OK);
        EXPECT_TRUE(once.IsFinished());
        // Far beyond the end, to show that the position neither wraps nor runs past the last key.
        // The time argument of Evaluate() may be null.
        ASSERT_EQ(once.Advance(1000), S_OK);
        SSubAnimValues values{};
        ASSERT_EQ(once.Evaluate(&values, nullptr), S_OK);
        EXPECT_EQ(values.fadeColor[0], 200.0f) << "the last values stay";
        EXPECT_EQ(values.fadeColor[3], 255.0f);
    }

    CObject3DSubAnimation looping;
    ASSERT_EQ(LoadText(&looping, text, false), S_OK);
    ASSERT_EQ(looping.SetLoop(true), S_OK);
    // Forty steps make 4000, more than thirteen passes of 300, and some steps land exactly on the
    // end of a pass.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(looping.Advance(100), S_OK);
        EXPECT_FALSE(looping.IsFinished());
    }
    EXPECT_TRUE(CObject3DSubAnimation().IsFinished()) << "nothing loaded";
}

TEST(Object3DSubAnimationTest, TheSameLoopFlagRestartsANewOneRebuilds) {
    CObject3DSubAnimation animation;
    ASSERT_EQ(LoadText(&animation, "KeyFrame 200 { BloomShade 100 linear; }\n", false), S_OK);
    // One step takes it exactly to its length, so the restart below begins from a finished
    // animation.
    ASSERT_EQ(animation.Advance(200), S_OK);
    ASSERT_TRUE(animation.IsFinished());
    ASSERT_EQ(animation.SetLoop(false), S_OK);
    EXPECT_FALSE(animation.IsFinished()) << "the same flag restarts at 0";
    EXPECT_FALSE(animation.IsLooping());
    ASSERT_EQ(animation.SetLoop(true), S_OK);
    EXPECT_TRUE(animation.IsLooping());
    // 500 is two and a half passes of 200; an animation playing once would be finished here.
    ASSERT_EQ(animation.Advance(500), S_OK);
    EXPECT_FALSE(animation.IsFinished()) << "rebuilt as a looping sequence";
    ASSERT_EQ(animation.SetLoop(false), S_OK);
    // Had the position been kept, 199 more would lie well past the end. Not being finished until
    // the full 200 shows a fresh start.
    ASSERT_EQ(animation.Advance(199), S_OK);
    EXPECT_FALSE(animation.IsFinished()) << "rebuilt and started again at 0";
    ASSERT_EQ(animation.Advance(1), S_OK);
    EXPECT_TRUE(animation.IsFinished());
}

TEST(Object3DSubAnimationTest, AChannelOutsideTheElevenIsAnError) {
    TestSupport::LogCapture log;
    CObject3DSubAnimation animation;
    // Loaded with a valid channel, so the refusal below comes from the channel number and not from
    // an empty animation.
    ASSERT_EQ(LoadText(&animation, "KeyFrame 0 { BloomShade 1 none; }\n", false), S_OK);
    // SUBANIM_CHANNELS is the number of channels and so one past the last valid index; the answer
    // is false along with a logged error.
    EXPECT_FALSE(animation.HasChannel(SUBANIM_CHANNELS));
    EXPECT_TRUE(log.HasRecord("error"));
}

}  // namespace
