/*
 * Checks how key frames are made from a list of values and how a sequencer plays them. A sequence
 * turns the values into key times and lengths, or refuses them and keeps what it had. A sequencer
 * holds sequences in numbered entries, must be created, filled and started in that order, and is
 * then moved on by Advance. The tests read its position, loop count and end flags, and a window of
 * four keys around the current time, in which each key is known by its own number.
 */
#include "Common/AnimationControl/KeyFrameSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LogCapture.h"

namespace {

// Each key's data is its own number, so a window shows which keys it holds.
struct CKeys {
    explicit CKeys(std::vector<LONGLONG> values) {
        // All numbers are in place before any address is taken, because a growing vector may move
        // its elements and leave the earlier source pointers dangling.
        for (size_t i = 0; i < values.size(); ++i)
            numbers.push_back(static_cast<DWORD>(i));
        for (size_t i = 0; i < values.size(); ++i)
            sources.push_back({values[i], static_cast<DWORD>(0x10000 + i), &numbers[i]});
    }
    std::vector<DWORD> numbers;
    std::vector<SKeyFrameSource> sources;
};

// A sequencer of one entry playing the sequence made from absolute times.
struct CPlayer {
    // Members are destroyed in reverse order, so the sequencer goes before the sequence it was
    // given, and both go before the data their keys point to.
    CPlayer(std::vector<LONGLONG> times, DWORD mode) : keys(std::move(times)) {
        EXPECT_TRUE(sequence.Create(static_cast<DWORD>(keys.sources.size()), keys.sources.data(),
                                    KEYFRAME_ABSOLUTE | mode));
        EXPECT_TRUE(sequencer.Create(1, sizeof(DWORD)));
        EXPECT_TRUE(sequencer.SetSequence(0, &sequence));
        EXPECT_TRUE(sequencer.Start(0));
    }
    // The key indexes of the window: previous, current, next, after.
    std::vector<DWORD> Window() {
        SKeyFrame window[4];
        EXPECT_TRUE(sequencer.GetFrameWindow(window, nullptr));
        std::vector<DWORD> indexes;
        for (const SKeyFrame& slot : window) {
            indexes.push_back(slot.index);
            EXPECT_EQ(*static_cast<const DWORD*>(slot.data), slot.index);  // the slot's copy of the key's data
        }
        return indexes;
    }
    CKeys keys;
    CKeyFrameSequence sequence;
    CKeyFrameSequencer sequencer;
};

TEST(KeyFrameSequenceTest, ValidationRefusesWithItsTextAndKeepsTheOldKeys) {
    // The limit applies to the length, not the time: with absolute values, 100 + 0x7FFFFF after
    // 100 passes and one more is refused. Each no-check option spares a single key, so with both
    // set a bad key 3 is still refused.
    const struct {
        std::vector<LONGLONG> values;
        DWORD options;
        bool accepted;
        const char* text;  // logged on refusal
    } cases[] = {
        {{50, 100, 100}, KEYFRAME_ABSOLUTE, false, "フレーム 2 の長さが前のフレーム以下です。"},
        {{50, 100, 99}, KEYFRAME_ABSOLUTE, false, "フレーム 2 の長さが前のフレーム以下です。"},
        {{50, 100, 100 + 0x800000}, KEYFRAME_ABSOLUTE, false, "フレーム 2 の長さが上限を超えています。"},
        {{50, 100, 100 + 0x7FFFFF}, KEYFRAME_ABSOLUTE, true, nullptr},
        {{0x800000}, 0, false, "フレーム 0 の長さが上限を超えています。"},
        {{0x7FFFFF}, 0, true, nullptr},
        {{10, 0x800000}, 0, false, "フレーム 1 の長さが上限を超えています。"},
        {{10, 20, 0x800000}, 0, false, "フレーム 2 の長さが上限を超えています。"},
        {{10, 20, 0x7FFFFF}, 0, true, nullptr},
        {{0}, 0, false, "フレーム 0 の長さが 0 以下です。"},
        {{0}, KEYFRAME_NO_CHECK_FRAME0, true, nullptr},
        {{10, -5}, 0, false, "フレーム 1 の長さが 0 以下です。"},
        {{10, -5}, KEYFRAME_NO_CHECK_FRAME1, true, nullptr},
        {{10, 20, 0}, 0, false, "フレーム 2 の長さが 0 以下です。"},
        {{10, 20, 30, -1}, KEYFRAME_NO_CHECK_FRAME1 | KEYFRAME_NO_CHECK_FRAME0, false, "フレーム 3 の長さが 0 以下です。"},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture log;
        CKeys keys(c.values);
        CKeyFrameSequence sequence;
        CKeys old({7, 8});
        // Every case begins with a good sequence so that a refusal can be seen to change nothing.
        // Its total is 8, not 15, because key 0 sits at time 0 and its own length of 7 is not
        // counted.
        ASSERT_TRUE(sequence.Create(2, old.sources.data(), KEYFRAME_WRAP));
        const bool accepted =
            sequence.Create(static_cast<DWORD>(keys.sources.size()), keys.sources.data(), c.options);
        EXPECT_EQ(accepted, c.accepted) << c.values.back() << " " << c.options;
        if (c.text) {
            EXPECT_TRUE(log.HasRecord(c.text)) << c.text;
            EXPECT_EQ(log.Records().size(), 1u);
            // A refusal keeps the old keys.
            EXPECT_EQ(sequence.GetCount(), 2u);
            EXPECT_EQ(sequence.GetTotal(), 8);
            EXPECT_EQ(sequence.GetLoopMode(), KEYFRAME_WRAP);
        } else {
            EXPECT_TRUE(log.Records().empty());
            EXPECT_EQ(sequence.GetCount(), keys.sources.size());
            EXPECT_EQ(sequence.GetFlags(), c.options & 0x703u);
        }
    }

    TestSupport::LogCapture log;
    CKeyFrameSequence sequence;
    CKeys one({5});
    EXPECT_FALSE(sequence.Create(0, one.sources.data(), 0));
    EXPECT_FALSE(sequence.Create(1, nullptr, 0));
    // Only one source stands behind the pointer, so the count has to be refused before the keys
    // are read.
    EXPECT_FALSE(sequence.Create(0x10000000, one.sources.data(), 0));
    EXPECT_TRUE(log.Records().empty());
}

TEST(KeyFrameSequenceTest, KeysTakeTheirTimesByTheValueForm) {
    const struct {
        DWORD options;
        std::vector<LONGLONG> times, lengths;
    } cases[] = {
        {0, {0, 20, 50}, {10, 20, 30}},
        {KEYFRAME_ABSOLUTE, {0, 20, 30}, {10, 20, 10}},
        {KEYFRAME_LENGTH_AHEAD, {0, 10, 30}, {10, 10, 20}},
        {KEYFRAME_ABSOLUTE | KEYFRAME_LENGTH_AHEAD, {0, 20, 30}, {10, 20, 10}},
    };
    // From 10, 20, 30, plain lengths put key 2 at 20 + 30 = 50. With lengths ahead, each value
    // leads to the next key, so key 2 is at 10 + 20 = 30 and its own 30 goes unused. Absolute
    // values give their times directly, except that key 0 stays at 0 and keeps 10 as its length.
    for (const auto& c : cases) {
        CKeys keys({10, 20, 30});
        CKeyFrameSequence sequence;
        ASSERT_TRUE(sequence.Create(3, keys.sources.data(), c.options | KEYFRAME_RESTART));
        for (DWORD i = 0; i < 3; ++i) {
            const SKeyFrame& key = sequence.GetKey(i);
            EXPECT_EQ(key.time, c.times[i]) << c.options << " key " << i;
            EXPECT_EQ(key.length, c.lengths[i]) << c.options << " key " << i;
            EXPECT_EQ(key.index, i);
            EXPECT_EQ(key.owner, &sequence);
            EXPECT_EQ(key.tag, i);  // the low 16 bits of 0x1000i
            // The key holds the caller's pointer, not a copy, so the data must live as long as the
            // sequence is used.
            EXPECT_EQ(key.data, &keys.numbers[i]);
        }
        EXPECT_EQ(sequence.GetTotal(), c.times.back());
    }
}

TEST(KeyFrameSequenceTest, OneKeyInEachLoopMode) {
    const struct {
        DWORD mode;
        DWORD loops;
        bool finished;
    } cases[] = {{KEYFRAME_PLAY_ONCE, 0, true}, {KEYFRAME_RESTART, 1, false}, {KEYFRAME_WRAP, 0, false}};
    for (const auto& c : cases) {
        CPlayer player({40}, c.mode);
        EXPECT_EQ(player.Window(), (std::vector<DWORD>{0, 0, 0, 0}));
        ASSERT_TRUE(player.sequencer.Advance(39));
        EXPECT_FALSE(player.sequencer.IsFinished());
        ASSERT_TRUE(player.sequencer.Advance(1));  // each segment lasts key 0's length
        EXPECT_EQ(player.sequencer.GetLoopCount(), c.loops) << c.mode;
        EXPECT_EQ(player.sequencer.IsFinished(), c.finished) << c.mode;
        EXPECT_EQ(player.sequencer.GetSegmentTime(), 0);
        // Being finished does not stop the sequencer: even the play-once case still counts as
        // running.
        EXPECT_TRUE(player.sequencer.IsRunning());
    }
}

TEST(KeyFrameSequenceTest, WrapModeCyclesThroughKeyZerosLength) {
    CPlayer player({50, 100, 200}, KEYFRAME_WRAP);
    EXPECT_EQ(player.Window(), (std::vector<DWORD>{0, 0, 1, 2}));
    // Keys sit at 0, 100 and 200, and the way back to key 0 takes its length of 50, so a cycle is
    // 250 ms and 260 lands at 10. The previous key is now 2, where at the first start it was 0.
    ASSERT_TRUE(player.sequencer.Advance(260));
    EXPECT_EQ(player.sequencer.GetLoopCount(), 1u);
    EXPECT_EQ(player.sequencer.GetPosition(), 10);
    EXPECT_EQ(player.sequencer.GetPlayTime(), 260);
    EXPECT_EQ(player.Window(), (std::vector<DWORD>{2, 0, 1, 2}));
    LONGLONG fraction = 0;
    ASSERT_TRUE(player.sequencer.GetFrameWindow(nullptr, &fraction));
    // The fraction is in 1/65536 of the segment: 10 ms of the 100 between keys 0 and 1 gives 6553.
    EXPECT_EQ(fraction, 10 * 65536 / 100);
    ASSERT_TRUE(player.sequencer.Advance(250));  // one more cycle
    EXPECT_EQ(player.sequencer.GetLoopCount(), 2u);
    EXPECT_EQ(player.sequencer.GetPosition(), 10);
    EXPECT_FALSE(player.sequencer.IsFinished());
}

TEST(KeyFrameSequenceTest, RestartModeJumpsBackAtTheLastKeyCarryingTheSegmentTime) {
    CPlayer player({50, 100, 200}, KEYFRAME_RESTART);
    ASSERT_TRUE(player.sequencer.Advance(150));
    EXPECT_EQ(player.sequencer.GetPosition(), 150);
    EXPECT_EQ(player.sequencer.GetLoopCount(), 0u);
    // Key 0's length adds no time in this mode, so the cycle is 200 ms and 220 leaves 20. The
    // window looks as it did at the start, with key 0 as its own previous key.
    ASSERT_TRUE(player.sequencer.Advance(70));  // passes 200
    EXPECT_EQ(player.sequencer.GetLoopCount(), 1u);
    EXPECT_EQ(player.sequencer.GetPosition(), 20);
    EXPECT_EQ(player.Window(), (std::vector<DWORD>{0, 0, 1, 2}));
    EXPECT_FALSE(player.sequencer.IsAtEnd());
}

TEST(KeyFrameSequenceTest, PlayOnceHoldsTheLastKeyInEverySlot) {
    CPlayer player({50, 100, 200}, KEYFRAME_PLAY_ONCE);
    ASSERT_TRUE(player.sequencer.Advance(100));
    // The last key has become the next one: finished with a single entry, but not at the end.
    EXPECT_TRUE(player.sequencer.IsFinished());
    EXPECT_FALSE(player.sequencer.IsAtEnd());
    ASSERT_TRUE(player.sequencer.Advance(100));
    EXPECT_TRUE(player.sequencer.IsAtEnd());
    EXPECT_EQ(player.sequencer.GetPosition(), 200);
    EXPECT_EQ(player.Window(), (std::vector<DWORD>{2, 2, 2, 2}));
    ASSERT_TRUE(player.sequencer.Advance(1000));
    EXPECT_TRUE(player.sequencer.IsAtEnd());
    EXPECT_EQ(player.Window(), (std::vector<DWORD>{2, 2, 2, 2}));
    EXPECT_EQ(player.sequencer.GetLoopCount(), 0u);

    // Nearest-key copy: the current key's data before half way, the next one's from there.
    CPlayer nearest({50, 100}, KEYFRAME_PLAY_ONCE);
    // 99 is no key's number, so a copy that never happened would show.
    DWORD value = 99;
    ASSERT_TRUE(nearest.sequencer.Advance(49));
    ASSERT_TRUE(nearest.sequencer.Evaluate(&value, nullptr, nullptr));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(nearest.sequencer.Advance(1));
    LONGLONG fraction = 0;
    ASSERT_TRUE(nearest.sequencer.Evaluate(&value, nullptr, &fraction));
    EXPECT_EQ(fraction, 0x8000);
    EXPECT_EQ(value, 1u);
}

TEST(KeyFrameSequenceTest, StoppedSequencersAndUncheckedSequencesAreRefused) {
    CKeys keys({10, 20, 30});
    CKeyFrameSequencer sequencer;
    EXPECT_FALSE(sequencer.Create(0, 4));
    EXPECT_FALSE(sequencer.Create(0x10000000, 4));
    ASSERT_TRUE(sequencer.Create(2, 4));
    {
        TestSupport::LogCapture log;
        DWORD value = 0;
        EXPECT_FALSE(sequencer.Evaluate(&value, nullptr, nullptr));
        EXPECT_EQ(log.Records().size(), 1u);
    }
    EXPECT_FALSE(sequencer.Advance(10));
    EXPECT_FALSE(sequencer.GetFrameWindow(nullptr, nullptr));
    EXPECT_FALSE(sequencer.Start(0));  // an empty entry
    EXPECT_FALSE(sequencer.Start(2));
    EXPECT_FALSE(sequencer.SetSequence(2, nullptr));

    // Made without a check, a sequence stays out of the sequencer: a key 0 of no length would
    // make Advance loop for ever.
    for (DWORD option : {KEYFRAME_NO_CHECK_FRAME1, KEYFRAME_NO_CHECK_FRAME0, KEYFRAME_LENGTH_AHEAD}) {
        CKeys zero({0, 20, 30});
        CKeyFrameSequence unchecked;
        ASSERT_TRUE(unchecked.Create(3, option == KEYFRAME_NO_CHECK_FRAME0 ? zero.sources.data() : keys.sources.data(),
                                     option));
        EXPECT_EQ(unchecked.GetFlags() & option, option);
        EXPECT_FALSE(sequencer.SetSequence(0, &unchecked)) << option;
    }
    CKeyFrameSequence empty;
    EXPECT_FALSE(sequencer.SetSequence(0, &empty));

    CKeyFrameSequence sequence;
    ASSERT_TRUE(sequence.Create(3, keys.sources.data(), 0));
    ASSERT_TRUE(sequencer.SetSequence(1, &sequence));
    EXPECT_FALSE(sequencer.HasLoopingSequence());
    // The keys are at 0, 20 and 50. From 25, 30 ms passes the last key by 5 and the position keeps
    // that excess, giving 55, where further time no longer moves it.
    ASSERT_TRUE(sequencer.StartAt(1, 25));
    EXPECT_EQ(sequencer.GetPosition(), 25);
    // With two entries the last key becoming the next one is not reported; the round that
    // reaches it is, and any later round clears it again.
    EXPECT_FALSE(sequencer.IsFinished());
    ASSERT_TRUE(sequencer.Advance(30));
    EXPECT_TRUE(sequencer.IsAtEnd());
    EXPECT_EQ(sequencer.GetPosition(), 55);
    ASSERT_TRUE(sequencer.Advance(30));
    // With several entries the end shows only until the next Advance, so a caller has to look
    // after each one.
    EXPECT_FALSE(sequencer.IsFinished());
    EXPECT_EQ(sequencer.GetPosition(), 55);
    // This constant stands in for an entry number and restarts entry 1, the one in play. Entry 0
    // is still empty and could not be started.
    EXPECT_TRUE(sequencer.Start(KEYFRAME_RESTART_CURRENT));
    EXPECT_EQ(sequencer.GetPosition(), 0);
    // Replacing the sequence that feeds the window stops playback.
    ASSERT_TRUE(sequencer.SetSequence(1, nullptr));
    EXPECT_FALSE(sequencer.IsRunning());
    CKeyFrameSequence looping;
    ASSERT_TRUE(looping.Create(3, keys.sources.data(), 3));
    ASSERT_TRUE(sequencer.SetSequence(0, &looping));
    // The answer covers entries that are not playing: the sequencer is stopped here and the
    // looping sequence has only been set.
    EXPECT_TRUE(sequencer.HasLoopingSequence());
}

}  // namespace
