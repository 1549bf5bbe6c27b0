/*
 * Checks how the BGM bank is turned down while voices are listed and brought back afterwards.
 * Voices are registered by id, and UpdateVoiceDucking moves the ramp by the milliseconds passed to
 * it, so the tests steer the ramp apart from the frames that play the sounds. The level runs from
 * 200 down to 200 × 128 / 256 = 100.
 */
#include <gtest/gtest.h>

#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "tests/support/SoundManagerKit.h"

namespace {

using AdvSound::SND_BANK_BGM;
using AdvSound::SND_BANK_VOICE;

// A ramp of 1000 ms, BGM volume 200 and 128 as the BGM level while a voice plays, a looping BGM.
class VoiceDuckingTest : public ::testing::Test {
protected:
    // The options are set before RefreshVoiceDuckTime, which takes over the ramp time from them.
    VoiceDuckingTest() {
        g_SystemInf.SetVolume(0, 200);
        g_SystemInf.SetVolume(5, 128);
        g_SystemInf.SetVoiceFadeTime(1000);
        RefreshVoiceDuckTime();
        EXPECT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
    }

    static DWORD BgmLevel() { return g_SndManager.GetBankVolume(SND_BANK_BGM, 0); }

    TestSupport::CSoundManagerWorld m_world;
    const DWORD m_voice = MakeVoiceId(1, 0);
};

TEST_F(VoiceDuckingTest, TheBgmGoesDownWhileAVoicePlaysAndComesBackAfterIt) {
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_IDLE);
    ASSERT_TRUE(RegisterDuckingVoice(m_voice));
    EXPECT_FALSE(RegisterDuckingVoice(m_voice));                   // listed already
    ASSERT_EQ(ControlVoice(SOUND_OP_PLAY, 1, 0, false, 0), S_OK);  // 0.5 s
    ASSERT_TRUE(SetDuckingVoiceState(m_voice, DUCKING_VOICE_STARTED));
    EXPECT_FALSE(SetDuckingVoiceState(MakeVoiceId(2, 0), DUCKING_VOICE_STARTED));

    // Half of the ramp: 200 + ((512 × -100) >> 10) = 150.
    ASSERT_TRUE(UpdateVoiceDucking(500));
    EXPECT_EQ(BgmLevel(), 150u);
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_RAMPING);
    // The playing BGM took the new level at once.
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 3)->GetAppliedVolume(), VolumeToDecibels(150));
    // 500 + 700 ms exceed the ramp and are held at 1000. Otherwise the 1000 ms of the way back
    // would leave 200 ms over and the level at 180.
    ASSERT_TRUE(UpdateVoiceDucking(700));
    EXPECT_EQ(BgmLevel(), 100u);
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_FULL);

    // The voice ends; its entry goes and the BGM ramps back up over the ramp time.
    m_world.Frames(6, 100);
    ASSERT_FALSE(IsVoicePlaying(1));
    // With 0 ms the update only drops the ended voice and turns the ramp round.
    ASSERT_TRUE(UpdateVoiceDucking(0));
    EXPECT_EQ(GetDuckingVoiceCount(), 0u);
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_RAMPING);
    ASSERT_TRUE(UpdateVoiceDucking(1000));
    EXPECT_EQ(BgmLevel(), 200u);
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_IDLE);
}

TEST_F(VoiceDuckingTest, ANewRampTimeKeepsTheLevelReached) {
    ASSERT_TRUE(RegisterDuckingVoice(m_voice));
    // A voice that is listed but not yet started already lowers the BGM.
    ASSERT_TRUE(UpdateVoiceDucking(500));
    ASSERT_EQ(BgmLevel(), 150u);
    g_SystemInf.SetVoiceFadeTime(2000);
    ASSERT_TRUE(UpdateVoiceDucking(0));
    EXPECT_EQ(BgmLevel(), 150u);  // elapsed 1000 of 2000
    ASSERT_TRUE(UpdateVoiceDucking(500));
    EXPECT_EQ(BgmLevel(), 125u);  // 200 + ((768 × -100) >> 10)
    EXPECT_EQ(RefreshVoiceDuckTime(), 2000);
}

TEST_F(VoiceDuckingTest, RemovingTheLastVoiceRampsBackAndTheOptionOffLeavesTheBgmAlone) {
    ASSERT_TRUE(RegisterDuckingVoice(m_voice));
    ASSERT_TRUE(RegisterDuckingVoice(MakeVoiceId(2, 3)));
    ASSERT_TRUE(UpdateVoiceDucking(1000));
    ASSERT_EQ(GetVoiceDuckState(), VOICE_DUCK_FULL);
    RemoveDuckingVoice(m_voice);
    // The second voice is still listed, so the level stays down.
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_FULL);
    // Id 0 names no single voice; it removes the entry that is left.
    RemoveDuckingVoice(0);
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_RAMPING);

    // Switching the option off restores the level at once, without an update.
    g_SystemInf.SetBgmFadeOnVoice(false);
    EXPECT_EQ(BgmLevel(), 200u);
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_OFF);

    // With voices switched off nothing is listed.
    g_SystemInf.SetVoicePlay(false);
    // The call still reports success, so only the count shows that nothing was added.
    EXPECT_TRUE(RegisterDuckingVoice(m_voice));
    EXPECT_EQ(GetDuckingVoiceCount(), 0u);
}

}  // namespace
