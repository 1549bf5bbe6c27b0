#include "Lib/user/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Lib/dx/OVStatic.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::CSoundWorld;

// The sound stand-in on its test clock, the mixer at full volume before and after.
class MixerTest : public ::testing::Test {
protected:
    // Mixer levels are shared state: without the reset, the speaker volume of 0 set in one test
    // would silence the next.
    MixerTest() { Platform::SndResetMixer(); }
    ~MixerTest() override { Platform::SndResetMixer(); }

    // Looks for a fragment within a line, so expected texts need not repeat the whole record.
    bool Logged(const std::string& fragment) const {
        for (const auto& line : m_log.Lines()) {
            if (line.text.find(fragment) != std::string::npos) return true;
        }
        return false;
    }

    TestSupport::LogCapture m_log;
    CSoundWorld m_world;
};

TEST_F(MixerTest, TwoUsersOfOneTypeCannotHoldTheSameLine) {
    CMixerHandy first;
    CMixerHandy second;
    CMixerHandy speakers;
    ASSERT_TRUE(first.Init(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0));
    ASSERT_NE(first.GetLine(), nullptr);
    EXPECT_EQ(first.GetLine()->m_ComponentType, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
    // A line in use is reported like one that does not exist, with the same "no such type"
    // message. The speakers are another type and remain free.
    EXPECT_FALSE(second.Init(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0));
    EXPECT_TRUE(Logged("目的のタイプがありません"));
    EXPECT_FALSE(second.IsInitialized());
    EXPECT_TRUE(speakers.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0));

    // Given back, the line serves the next user.
    first.Release();
    EXPECT_TRUE(second.Init(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0));
    second.Release();
    speakers.Release();
}

TEST_F(MixerTest, AVolumeSetsEveryChannelAndIsTheGainOfAllOutput) {
    COVStatic sound;
    TestSupport::CTempDir dir;
    ASSERT_TRUE(Tools::WriteFileBytes(dir.File("t.ogg").string(), TestSupport::TestToneOgg(4410)));
    ASSERT_EQ(sound.LoadFile((dir.U16() + u"/t.ogg").c_str()), 0);
    // Plays half of the 4410-frame tone at the current volume and returns its loudest sample. The
    // output is taken before the stop, and the stop readies the sound for the next call.
    const auto peak = [&] {
        std::vector<SHORT> out;
        EXPECT_EQ(sound.PlayBuffer(false), 0);
        CSoundWorld::Advance(2205);
        EXPECT_TRUE(Platform::SndTakeTestOutput(sound.GetBuffer(), &out));
        sound.StopLocked();
        int top = 0;
        for (SHORT s : out)
            top = std::max(top, std::abs(static_cast<int>(s)));
        return top;
    };
    const int full = peak();
    // A nearly silent tone would make the comparison with half the peak, which allows a difference
    // of 2, meaningless.
    ASSERT_GT(full, 1000);

    CMixerHandy wave;
    ASSERT_TRUE(wave.Init(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0));
    ASSERT_TRUE(wave.SetVolume(32768));
    DWORD value = 0;
    ASSERT_TRUE(wave.GetVolume(&value));
    EXPECT_EQ(value, 32768u);
    EXPECT_NEAR(peak(), full / 2, 2);

    CMixerHandy speakers;
    ASSERT_TRUE(speakers.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0));
    // The wave line still stands at 32768, so the silence comes from the speaker line: both
    // volumes act on the output.
    ASSERT_TRUE(speakers.SetVolume(0));
    EXPECT_EQ(peak(), 0);
    speakers.Release();
    wave.Release();
}

TEST_F(MixerTest, TypeZeroJoinsWithoutALineAndAbsentDevicesAreRefused) {
    CMixerHandy user;
    // Type 0 succeeds but binds no line, so there is no volume to read or set.
    ASSERT_TRUE(user.Init(0, 0));
    EXPECT_EQ(user.GetLine(), nullptr);
    DWORD value = 0;
    EXPECT_FALSE(user.GetVolume(&value));
    EXPECT_FALSE(user.SetVolume(1));
    user.Release();

    CMixerHandy other;
    // Device 1 is refused while the default device is present; with the count at 0, device 0 is
    // refused too.
    EXPECT_FALSE(other.Init(0, 1));
    Platform::SndSetTestDeviceCount(0);
    EXPECT_FALSE(other.Init(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0));
}

TEST_F(MixerTest, MixerFailuresAreLoggedWithTheirTexts) {
    // Known codes are logged with their text, others in hexadecimal: 99 becomes 0x00000063.
    // Without a label, MMRESULT takes its place.
    const struct {
        MMRESULT code;
        const char16_t* label;
        const char* logged;
    } cases[] = {
        {5, u"mixerOpen", "mixerOpen( hmxobj パラメータで指定したハンドルは無効です。 )"},
        {1025, nullptr, "MMRESULT( コントロール参照は無効です。 )"},
        {99, u"mixerClose", "mixerClose( 0x00000063 )"},
        {98, nullptr, "MMRESULT = 0x00000062"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MmResultText(c.code, c.label), c.code);
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
    // Success must pass through without adding a record.
    const size_t before = m_log.Lines().size();
    EXPECT_EQ(MmResultText(MMSYSERR_NOERROR, u"x"), MMSYSERR_NOERROR);
    EXPECT_EQ(m_log.Lines().size(), before);

    // The mixer functions refuse what they do not have.
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    MIXERCONTROLDETAILS details{};
    DWORD values[2] = {};
    details.cbStruct = sizeof details;
    details.cChannels = 2;
    // The size of one channel's value; two channels fill the array of two DWORDs.
    details.cbDetails = 4;
    details.paDetails = values;
    details.dwControlID = 99;
    const auto object = reinterpret_cast<HMIXEROBJ>(mixer);
    EXPECT_EQ(mixerGetControlDetailsW(object, &details, MIXER_OBJECTF_HMIXER), MIXERR_INVALCONTROL);
    // A valid control again, so that the third channel is the only thing left to refuse.
    details.dwControlID = 1;
    details.cChannels = 3;
    EXPECT_EQ(mixerGetControlDetailsW(object, &details, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
    MIXERLINEW line{};
    line.cbStruct = sizeof line;
    line.dwDestination = 1;
    EXPECT_EQ(mixerGetLineInfoW(object, &line, MIXER_OBJECTF_HMIXER), MIXERR_INVALLINE);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
    // The line still names the absent destination, yet the closed handle is what gets reported:
    // the handle is checked first.
    EXPECT_EQ(mixerGetLineInfoW(object, &line, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALHANDLE);
}

}  // namespace
