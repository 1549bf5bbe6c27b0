#include "Common/SoundControl/SoundDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/Initial/AppEnvironment.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/RegistryText.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::CountLines;

// One message box as the hook saw it, copied because the hook is given views of the texts.
struct SBox {
    std::u16string text;
    std::u16string caption;
    UINT type;
};

// A data folder read from the registry as at start-up, boxes recorded, the sound stand-in on
// its test clock; the device is shut down after each test.
class SoundDeviceTest : public ::testing::Test {
protected:
    SoundDeviceTest() {
        const std::string folder = m_dir.Path().string() + "/";
        m_dir.Write("registry.reg", TestSupport::ProgramRegistryText(folder));
        // The settings are read only after registry.reg has been written; the variable that points
        // to it was already set when the members were built.
        EXPECT_TRUE(ReadRegistrySettings());
        Platform::SetMessageBoxHook(
            [this](HWND, std::u16string_view text, std::u16string_view caption, UINT type) {
                // The box is recorded and answered with OK at once, so a test never waits for a
                // user.
                m_boxes.push_back({std::u16string(text), std::u16string(caption), type});
                return IDOK;
            });
    }
    ~SoundDeviceTest() override {
        // Shutdown comes first, so a box it might show is still recorded. The hook holds this
        // fixture and has to be removed before the members go.
        ShutdownSoundDevice();
        Platform::SetMessageBoxHook(nullptr);
    }

    void WriteSilence() const {
        Tools::SPcm pcm;
        // This makes 22050 zero samples, a quarter of a second of stereo at 44100 Hz.
        pcm.samples.assign(44100 / 4 * 2, 0);
        std::vector<BYTE> stream;
        ASSERT_TRUE(Tools::EncodeLumaviStream(pcm, 0.0f, 0, 0, &stream));
        ASSERT_TRUE(Tools::WriteFileBytes(m_dir.File("silent.bin").string(), stream));
    }

    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    // Takes its path from m_dir and so has to be declared after it, since members are built in
    // order of declaration.
    TestSupport::CScopedEnv m_registry{"TALVONEX_REGISTRY", m_dir.File("registry.reg").string()};
    TestSupport::CSoundWorld m_world{false};
    std::vector<SBox> m_boxes;
};

TEST_F(SoundDeviceTest, AMachineWithoutSoundIsToldWhyOnceAndRunsSilently) {
    struct SCase {
        const char* name;
        std::function<void()> machine;
        const char16_t* reason;
    };
    const SCase cases[] = {
        {"no wave-out device", [] { Platform::SndSetTestDeviceCount(0); }, u"ＷＡＶＥデバイスがありません"},
        {"no codec driver", [] { Platform::SndSetTestCodecCount(0); },
         u"オーディオ圧縮（ADPCM コーデック）がインストールされていない"},
        {"DirectSound fails",
         [] { Platform::SndFailNextCalls(Platform::ESndCall::DirectSoundCreate, 1, DSERR_ALLOCATED); },
         u"DirectSound の初期化に失敗しました"},
        {"no primary buffer",
         [] { Platform::SndFailNextCalls(Platform::ESndCall::CreateSoundBuffer, 1, DSERR_OUTOFMEMORY); },
         u"ＤＳプライマリーの作成に失敗しました"},
    };
    // With the silent file in place, the machine itself is the only reason for silence in these
    // cases.
    WriteSilence();
    for (const SCase& c : cases) {
        // Clears the previous case's fault so that each start meets only its own. The test clock
        // is switched on again after the reset.
        Platform::SndResetTestHooks();
        Platform::SndUseTestClock(true);
        c.machine();
        m_boxes.clear();
        EXPECT_TRUE(StartSoundDevice(nullptr)) << c.name;
        EXPECT_FALSE(IsSoundOn()) << c.name;
        EXPECT_FALSE(g_LumaviAudioPlayer.IsPlaying()) << c.name;
        ASSERT_EQ(m_boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_boxes[0].text,
                  u"下記の理由により音の再生を行いません。\n" + std::u16string(c.reason) + u"。");
        EXPECT_EQ(m_boxes[0].caption, u"Orvia");
        // The mask 0xF0 keeps the icon bits of the box type and drops the buttons.
        EXPECT_EQ(m_boxes[0].type & 0xF0, MB_ICONINFORMATION);
        EXPECT_TRUE(m_log.HasRecord(
            Platform::Utf16ToUtf8(u"下記の理由により音の再生を行いません。\n" + std::u16string(c.reason))))
            << c.name;
        // Each case has to begin from a device that is not started.
        ShutdownSoundDevice();
    }
    // No wave-out device: DirectSound is never set up.
    Platform::SndSetTestDeviceCount(0);
    EXPECT_TRUE(StartSoundDevice(nullptr));
    EXPECT_EQ(CDS2::GetDirectSound(), nullptr);
}

TEST_F(SoundDeviceTest, AMissingSilenceFileOnlyLogsAndSoundStaysOn) {
    EXPECT_TRUE(StartSoundDevice(nullptr));
    EXPECT_TRUE(IsSoundOn());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(CountLines(m_log, "無音を開くことが出来ません。"), 1u);
    // Counts the log lines that name the source file together with a result code: the missing file
    // must be reported exactly once.
    size_t failures = 0;
    for (const auto& line : m_log.Lines())
        failures += line.text.find("SoundDevice.cpp") != std::string::npos &&
                    line.text.find("hr=0x") != std::string::npos;
    EXPECT_EQ(failures, 1u);
    EXPECT_EQ(CountLines(m_log, "サウンドの再生が可能です。"), 1u);
    EXPECT_NE(CDS2::GetDirectSound(), nullptr);  // other sounds can play
}

TEST_F(SoundDeviceTest, TheSilentLoopPlaysForTheRunAndStopsAtShutdown) {
    WriteSilence();
    EXPECT_TRUE(StartSoundDevice(nullptr));
    EXPECT_TRUE(IsSoundOn());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(CountLines(m_log, "Wave out devices : num=1"), 1u);
    EXPECT_EQ(CountLines(m_log, "ACM driver : num=1"), 1u);
    EXPECT_EQ(CountLines(m_log, "無音"), 0u);
    // Three seconds pass, about twelve times the length of the file, so a sound that did not loop
    // would have ended.
    TestSupport::CSoundWorld::Advance(3 * 44100);
    EXPECT_TRUE(g_LumaviAudioPlayer.IsPlaying());  // looping

    // The fixture's destructor shuts down again, so a second call has to be accepted.
    ShutdownSoundDevice();
    EXPECT_FALSE(IsSoundOn());
    EXPECT_FALSE(g_LumaviAudioPlayer.IsPlaying());
    EXPECT_FALSE(g_LumaviAudioPlayer.IsOpen());
    EXPECT_EQ(CDS2::GetDirectSound(), nullptr);
}

}  // namespace
