/*
 * Plays, stops, fades and queries sounds of the BGM, SE and voice banks through the request
 * functions, then checks the outcome on the sound objects themselves. The requests act on the
 * global g_SndManager, while a world built anew for each test finds its objects by bank and number
 * and moves time on in frames of given milliseconds. A fade or the removal of a stopped sound
 * shows only once such frames have run, so the order of request, frames and check matters.
 */
#include "Common/SoundControl/SoundRequest.h"

#include <gtest/gtest.h>

#include "Common/SoundControl/SoundBank.h"
#include "tests/support/SoundManagerKit.h"

namespace {

using AdvSound::CSndObject;
using AdvSound::MakeSoundId;
using AdvSound::SND_BANK_BGM;
using AdvSound::SND_BANK_SE;
using AdvSound::SND_BANK_VOICE;
using TestSupport::CSoundManagerWorld;

class SoundRequestTest : public ::testing::Test {
protected:
    // Where the object's stream stands: the source frame at which the quarter now playing began.
    static DWORD Position(CSndObject* object) {
        DWORD frame = 0;
        EXPECT_EQ(object->Player().GetPlayPosition(&frame), S_OK);
        return frame;
    }

    CSoundManagerWorld m_world;
};

TEST_F(SoundRequestTest, ASoundThatPlaysGoesOnUnlessARestartOrAnotherLoopFlagStartsItAgain) {
    const DWORD id = MakeSoundId(SND_BANK_BGM, 3);  // 2 s, loops
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
    CSndObject* object = m_world.Object(SND_BANK_BGM, 3);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetName(), u"BGM-2");
    // After 600 ms the stream has left position 0; without that, going on could not be told from
    // starting again.
    m_world.Frames(6, 100);
    const DWORD played = Position(object);
    ASSERT_GT(played, 0u);

    // The same source, category and loop flag: it goes on.
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
    EXPECT_EQ(Position(object), played);

    struct SCase {
        const char* name;
        bool loop;
        bool restart;
    };
    // The object has looped since the first request, so false is the other flag in the second
    // case; restart stays false there, and the flag alone has to cause the new start.
    for (const SCase& c : {SCase{"restart", true, true}, SCase{"other loop flag", false, false}}) {
        // The case before leaves the stream at 0, so it has to move on again before another
        // restart can be seen.
        m_world.Frames(6, 100);
        ASSERT_GT(Position(object), 0u) << c.name;
        ASSERT_EQ(PlaySoundObject(&g_SndManager, id, static_cast<LONG>(id), 0, 0, 256, c.loop, c.restart),
                  S_OK);
        EXPECT_EQ(m_world.Object(SND_BANK_BGM, 3), object) << c.name;
        EXPECT_EQ(Position(object), 0u) << c.name;
        EXPECT_TRUE(object->Player().IsPlaying()) << c.name;
        EXPECT_TRUE(object->IsLooping()) << c.name;  // the flag it had
    }
}

TEST_F(SoundRequestTest, APlayWithoutFadeDropsAFadeOutAndSetsTheVolume) {
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 2, true, 0, 256), S_OK);
    ASSERT_EQ(ControlBgm(SOUND_OP_STOP, 2, false, 500, 256), S_FALSE);
    EXPECT_EQ(GetSoundState(2, SND_BANK_BGM), SOUND_STATE_FADING);
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 2, true, 0, 200), S_OK);
    CSndObject* object = m_world.Object(SND_BANK_BGM, 2);
    EXPECT_FALSE(HasFadeModule(&g_SndManager, object));
    // 800 ms outlast the 500 ms of the dropped fade-out; had it survived, the sound would have
    // ended by now.
    m_world.Frames(8, 100);
    ASSERT_EQ(m_world.Object(SND_BANK_BGM, 2), object);
    EXPECT_TRUE(object->IsPlaying());
    EXPECT_EQ(object->GetVolume(), 200);
}

TEST_F(SoundRequestTest, VolumeRequestsAndPlayVolumes) {
    // A number without an object: 1, and nothing is made.
    EXPECT_EQ(ControlBgm(SOUND_OP_VOLUME, 2, true, 0, 100), S_FALSE);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 2), nullptr);

    // A negative volume is silence, not full volume.
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 2, true, 0, -5), S_OK);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 2)->GetVolume(), 0);
    // Play volumes are held within 0 to 256: -5 became 0 above, and 999 becomes 256 here.
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 999), S_OK);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 3)->GetVolume(), 256);

    EXPECT_EQ(ControlBgm(SOUND_OP_VOLUME, 2, true, 0, 100), S_OK);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 2)->GetVolume(), 100);
    // With a time of 400 ms the volume request becomes a fade: the state is fading until the 500
    // ms of frames have passed, then playing again at the target of 200.
    EXPECT_EQ(ControlBgm(SOUND_OP_VOLUME, 2, true, 400, 200), S_OK);
    EXPECT_EQ(GetSoundState(2, SND_BANK_BGM), SOUND_STATE_FADING);
    m_world.Frames(5, 100);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 2)->GetVolume(), 200);
    EXPECT_EQ(GetSoundState(2, SND_BANK_BGM), SOUND_STATE_PLAYING);

    // Number 0 cannot be played, a negative number is refused for a volume, and 3 is no operation.
    const struct {
        LONG op;
        LONG number;
    } refused[] = {{SOUND_OP_PLAY, 0}, {SOUND_OP_VOLUME, -1}, {3, 1}};
    for (const auto& r : refused)
        EXPECT_EQ(ControlBgm(r.op, r.number, true, 0, 256), E_INVALIDARG) << r.op << " " << r.number;
}

TEST_F(SoundRequestTest, SoundStatesOfABankAndANumber) {
    // Number 0 asks about the bank as a whole, which is idle while nothing plays; a number without
    // an object has the state none instead.
    EXPECT_EQ(GetSoundState(-1, SND_BANK_SE), SOUND_STATE_NONE);
    EXPECT_EQ(GetSoundState(0, SND_BANK_SE), SOUND_STATE_IDLE);
    EXPECT_EQ(GetSoundState(1, SND_BANK_SE), SOUND_STATE_NONE);
    ASSERT_EQ(ControlSe(SOUND_OP_PLAY, 1, false, 0, 256), S_OK);
    EXPECT_EQ(GetSoundState(0, SND_BANK_SE), SOUND_STATE_PLAYING);
    EXPECT_EQ(GetSoundState(1, SND_BANK_SE), SOUND_STATE_PLAYING);
    EXPECT_TRUE(IsSePlaying(0));
    EXPECT_FALSE(IsBgmPlaying(0));
    ASSERT_EQ(ControlSe(SOUND_OP_STOP, 1, false, 0, 256), S_FALSE);
    EXPECT_EQ(GetSoundState(1, SND_BANK_SE), SOUND_STATE_IDLE);  // held until its next frame
    m_world.Frames(2, 16);
    EXPECT_EQ(GetSoundState(1, SND_BANK_SE), SOUND_STATE_NONE);
}

TEST_F(SoundRequestTest, StopOtherBgmSparesTheOneKeptAndNumbersFromForty) {
    // BGM 4, 5 and 40 play entry 2 of the bank.
    const LONG source = static_cast<LONG>(MakeSoundId(SND_BANK_BGM, 2));
    // The id names the object and the source names its data, so three numbers can share one entry.
    for (LONG number : {4, 5, 40})
        ASSERT_EQ(
            PlaySoundObject(&g_SndManager, MakeSoundId(SND_BANK_BGM, number), source, 0, 0, 256, true, false),
            S_OK);
    // BGM 4 stops at once, but its object is held until the next frame, which is why it can still
    // be asked here.
    EXPECT_TRUE(StopOtherBgm(5, 0));
    EXPECT_FALSE(m_world.Object(SND_BANK_BGM, 4)->IsPlaying());
    EXPECT_TRUE(m_world.Object(SND_BANK_BGM, 5)->IsPlaying());
    EXPECT_TRUE(m_world.Object(SND_BANK_BGM, 40)->IsPlaying());
}

TEST_F(SoundRequestTest, StopAllVoicesFadesEveryVoiceOut) {
    ASSERT_EQ(ControlVoice(SOUND_OP_PLAY, 1, 3, false, 0), S_OK);
    ASSERT_EQ(ControlVoice(SOUND_OP_PLAY, 2, 4, false, 0), S_OK);
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
    EXPECT_EQ(m_world.Object(SND_BANK_VOICE, 1)->GetVolumeCategory(), 3u);
    EXPECT_TRUE(StopAllVoices(0, 400));
    EXPECT_EQ(GetSoundState(1, SND_BANK_VOICE), SOUND_STATE_FADING);
    EXPECT_EQ(GetSoundState(2, SND_BANK_VOICE), SOUND_STATE_FADING);
    EXPECT_EQ(GetSoundState(3, SND_BANK_BGM), SOUND_STATE_PLAYING);
    // 600 ms outlast the 400 ms fade; BGM 3 shows that the request stays within the voice bank.
    m_world.Frames(6, 100);
    EXPECT_FALSE(IsVoicePlaying(0));
    EXPECT_TRUE(IsBgmPlaying(3));
}

}  // namespace
