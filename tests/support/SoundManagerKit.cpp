/*
 * Sets up the sound manager on a temporary data folder, with generated packs, a registry file and
 * a task controller. Construction goes from settings and files through the device to the manager
 * and its banks, each step relying on earlier ones. After that, Frame moves the sound clock and
 * the tasks by the same time.
 */
#include "tests/support/SoundManagerKit.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "Common/Initial/AppEnvironment.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/RegistryText.h"

namespace TestSupport {

DWORD TestSeFrames(DWORD index) {
    // The length grows with the index, so it tells the sounds apart: index 0 has 2205 frames (50
    // ms at 44100), index 3 has 2505.
    return 2205 + 100 * index;
}

namespace {

std::vector<BYTE> InrStream(DWORD frames, DWORD loopStart = 0, DWORD loopEnd = 0) {
    std::vector<BYTE> stream;
    EXPECT_TRUE(Tools::EncodeLumaviStream(MakeTestTone(frames), 0.0f, loopStart, loopEnd, &stream));
    return stream;
}

// The packs by file name, encoded once per process.
const std::map<std::string, std::vector<BYTE>>& InrPacks() {
    static std::mutex lock;
    static std::map<std::string, std::vector<BYTE>> packs;
    std::lock_guard guard(lock);
    // An empty map marks the first call; the lock keeps a second thread from reading the packs
    // while they are being filled.
    if (packs.empty()) {
        packs["bgm0000.bin"] =
            Tools::MakeLumaviPack({InrStream(kTestBgmFrames[0]), InrStream(kTestBgmFrames[1]),
                                   InrStream(kTestBgmFrames[2], 11025, kTestBgmFrames[2])});
        std::vector<std::vector<BYTE>> se;
        for (DWORD i = 0; i < STATIC_SE_COUNT; ++i)
            se.push_back(InrStream(TestSeFrames(i)));
        packs["se0000.bin"] = Tools::MakeLumaviPack(se);
        packs["se0001.bin"] = Tools::MakeLumaviPack({InrStream(kTestSe1Frames)});
        packs["v0000"] =
            Tools::MakeLumaviPack({InrStream(kTestVoiceFrames[0]), InrStream(kTestVoiceFrames[1])});
        packs["cgv.bin"] = Tools::MakeLumaviPack({InrStream(kTestCgVoiceFrames)});
    }
    return packs;
}

}  // namespace

CSoundManagerWorld::CSoundManagerWorld(bool soundOn)
    : m_registry("TALVONEX_REGISTRY", dir.File("registry.reg").string()) {
    const std::string folder = dir.Path().string() + "/";
    dir.Write("registry.reg", ProgramRegistryText(folder));
    EXPECT_TRUE(ReadRegistrySettings());
    for (const auto& [name, bytes] : InrPacks())
        EXPECT_TRUE(Tools::WriteFileBytes(dir.File(name).string(), bytes));
    Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view, UINT) {
        boxes.emplace_back(text);
        return IDOK;
    });
    // Must come before StartSoundDevice, so that it finds no device and the sound stays off.
    if (!soundOn) Platform::SndSetTestDeviceCount(0);
    EXPECT_TRUE(StartSoundDevice(nullptr));
    EXPECT_EQ(IsSoundOn(), soundOn);
    EXPECT_TRUE(LoadStaticSe());
    EXPECT_EQ(InitVoiceDucking(), S_OK);
    EXPECT_EQ(g_SndManager.Attach(tasks.controller.get(), true), S_OK);
    EXPECT_TRUE(RegisterSoundStateInterfaces(&g_SndManager));
    EXPECT_TRUE(RegisterSoundBanks(&g_SndManager));
    // Drops the boxes shown during set-up, so a test sees only those it causes.
    boxes.clear();
}

// Detaches the manager before the sounds and the device go. The message box hook goes last: it
// captures this object, so it must not outlive it, yet still answers boxes during the teardown.
CSoundManagerWorld::~CSoundManagerWorld() {
    g_SndManager.Clear();
    g_SndManager.Attach(nullptr, false);
    RemoveDuckingVoice(0);
    InitVoiceDucking();
    ReleaseStaticSe();
    ShutdownSoundDevice();
    Platform::SetMessageBoxHook(nullptr);
}

void CSoundManagerWorld::Frame(DWORD ms) {
    // Widened before multiplying, so long times do not overflow 32 bits. The division rounds down:
    // 16 ms gives 705 frames. The clock moves first, so the tasks run at the new time.
    CSoundWorld::Advance(static_cast<ULONGLONG>(ms) * 44100 / 1000);
    STaskFrameInput input;
    input.gameDelta = ms;
    EXPECT_TRUE(tasks.controller->Frame(input));
}

void CSoundManagerWorld::Frames(DWORD count, DWORD ms) {
    for (DWORD i = 0; i < count; ++i)
        Frame(ms);
}

AdvSound::CSndObject* CSoundManagerWorld::Object(DWORD bank, LONG number) const {
    return g_SndManager.FindObject(AdvSound::MakeSoundId(bank, number));
}

std::u16string CSoundManagerWorld::DataFolder() const {
    return GetDataFolder();
}

}  // namespace TestSupport
