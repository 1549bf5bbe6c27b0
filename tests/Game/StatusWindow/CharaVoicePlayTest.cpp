/*
 * Plays character voices out of a test archive directory and checks how loud they are, when they
 * count as playing and which requests are refused. A case writes an encoded tone under stvc/,
 * changes the global settings, then calls Play and watches IsPlaying and the log. The settings
 * outlive a case, so the fixture puts them back afterwards.
 */
#include "Game/StatusWindow/CharaVoicePlay.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Common/SystemOption/SystemInf.h"
#include "tests/support/SoundManagerKit.h"

namespace {

using StatusWindow::CCharaVoicePlay;
using TestSupport::CSoundManagerWorld;

constexpr DWORD kVoiceFrames = 4410;

class CharaVoicePlayTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = g_SystemInf; }
    void TearDown() override { g_SystemInf = m_saved; }

    // A voice as a loose entry of the archive.
    void WriteVoice(const char* name) {
        std::vector<BYTE> stream;
        ASSERT_TRUE(Tools::EncodeLumaviStream(TestSupport::MakeTestTone(kVoiceFrames), 0.0f, 0, 0, &stream));
        world.dir.Write(std::string("stvc/") + name, std::string(stream.begin(), stream.end()));
    }
    // Frames pass until the voice ends, bounded by wall time.
    bool WaitUntilSilent(CCharaVoicePlay& voice) {
        // The frames drive the stream, while the real clock sets the limit, so a voice that never
        // ends fails the case instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (voice.IsPlaying() && std::chrono::steady_clock::now() < end)
            world.Frame(50);
        return !voice.IsPlaying();
    }

    CSoundManagerWorld world;
    CSystemInf m_saved;
};

TEST_F(CharaVoicePlayTest, VolumeFollowsTheSpeakerAndTheVoiceChannel) {
    g_SystemInf.SetVolume(2, 204);
    g_SystemInf.SetCharacterVoiceVolume(3, 128);
    g_SystemInf.SetCharacterVoiceVolume(4, 255);
    g_SystemInf.SetCharacterVoice(5, false);
    // Category c uses speaker setting c + 3, scaled by channel 2: category 0 gives 204 * 128 / 255
    // = 102. Category -1 takes the channel volume alone, and 13 would need speaker 16, so it
    // yields 0.
    const struct {
        LONG category;
        DWORD volume;
    } cases[] = {{-1, 204}, {0, 204 * 128 / 255}, {1, 204}, {2, 0}, {13, 0}, {-2, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CCharaVoicePlay::GetVolume(c.category), c.volume) << c.category;
}

TEST_F(CharaVoicePlayTest, VoicesOffPlayNothingAndSucceed) {
    // The entry exists, so the silence below comes from the switch and not from a missing file.
    WriteVoice("a0");
    g_SystemInf.SetVoicePlay(false);
    CCharaVoicePlay voice;
    EXPECT_EQ(voice.Play(u"a0", 0), S_OK);
    EXPECT_FALSE(voice.IsPlaying());
}

TEST_F(CharaVoicePlayTest, ASpeakerSwitchedOffPlaysSilentlyUntilTheStreamEnds) {
    WriteVoice("a0");
    g_SystemInf.SetCharacterVoice(3, false);
    CCharaVoicePlay voice;
    ASSERT_EQ(voice.Play(u"a0", 0), S_OK);
    EXPECT_EQ(voice.GetLastVolume(), 0u);
    EXPECT_TRUE(voice.IsPlaying()) << "a silent voice still counts as playing";
    EXPECT_TRUE(WaitUntilSilent(voice));
}

TEST_F(CharaVoicePlayTest, AMissingEntryIsLoggedAndTheNextPlayTriesAgain) {
    CCharaVoicePlay voice;
    EXPECT_TRUE(FAILED(voice.Play(u"b1", 1)));
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_TRUE(world.tasks.log.HasRecord("status voice : b1 not found in stvc.arc"));
    // The entry appears only after the failed Play, so a remembered failure would show here.
    WriteVoice("b1");
    EXPECT_EQ(voice.Play(u"b1", 1), S_OK);
    EXPECT_TRUE(voice.IsPlaying());
    voice.Stop();
    EXPECT_FALSE(voice.IsPlaying());
}

// A category whose speaker lies past the settings' sixteen is refused, not read out of range.
TEST_F(CharaVoicePlayTest, ACategoryPastTheSpeakersIsRefused) {
    WriteVoice("a0");
    CCharaVoicePlay voice;
    for (LONG category : {13, 40, -5}) {
        EXPECT_EQ(voice.Play(u"a0", category), E_INVALIDARG) << category;
        EXPECT_FALSE(voice.IsPlaying()) << category;
    }
    EXPECT_TRUE(world.tasks.log.HasRecord("lies outside the 13 speakers"));
    // Category 12 maps to speaker 15, the last one, and must still play after the refusals.
    EXPECT_EQ(voice.Play(u"a0", 12), S_OK);
}

}  // namespace
