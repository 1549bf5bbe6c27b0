/*
 * Checks the path from a sound request to a playing file, bank by bank. A request names a bank and
 * a number, the bank picks a file and an entry, and the manager's object plays it at a volume
 * taken from the settings. A failed play mutes the bank in the manager while the saved setting
 * stays as it was. System sounds take a separate path by index and can be loaded at once or by a
 * worker job that is driven by repeated steps.
 */
#include "Common/SoundControl/SoundBank.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Platform/win/CodePage.h"
#include "tests/support/SoundManagerKit.h"

namespace {

using AdvSound::CSndObject;
using AdvSound::SND_BANK_BGM;
using AdvSound::SND_BANK_CGVOICE;
using AdvSound::SND_BANK_SE;
using AdvSound::SND_BANK_VOICE;
using TestSupport::CSoundManagerWorld;

TEST(SoundBankTest, VolumesBecomeDecibels) {
    // The expected values follow 4000 * log10(volume / 255), in hundredths of a decibel: 128 gives
    // about -1197.4 and is stored as -1197. Volumes above 255 stop at 0, and zero or less gives
    // the floor of -10000.
    const struct {
        LONG volume;
        LONG decibels;
    } cases[] = {{255, 0}, {300, 0}, {128, -1197}, {1, -9626}, {0, -10000}, {-3, -10000}};
    for (const auto& c : cases)
        EXPECT_EQ(VolumeToDecibels(c.volume), c.decibels) << c.volume;
}

TEST(SoundBankTest, VoiceIdsJoinCharacterAndNumber) {
    // The id is character * 100000 + number, so 4 and 123 give 400123.
    EXPECT_EQ(MakeVoiceId(123, 4), 400123u);
    // Only the last five digits of the number count: 100123 is reduced to 123 before the character
    // is put in front.
    EXPECT_EQ(MakeVoiceId(100123, 4), 400123u);
    EXPECT_EQ(GetVoiceCharacter(400123), 4u);
    EXPECT_EQ(GetVoiceNumber(400123), 123u);
}

// The world is built anew for each test and, unlike the one in the device test below, has a sound
// device.
class SoundBankWorldTest : public ::testing::Test {
protected:
    CSoundManagerWorld m_world;
};

TEST_F(SoundBankWorldTest, EachBankLoadsItsEntryOfItsFile) {
    const struct {
        DWORD bank;
        LONG number;
        const char16_t* file;
        DWORD frames;
    } cases[] = {
        {SND_BANK_SE, 257, u"se0001.bin(1)", TestSupport::kTestSe1Frames},  // entry 0 of the second file
        {SND_BANK_SE, 1, u"se0000.bin(0)", TestSupport::TestSeFrames(0)},   // the sound of system sound 0
        {SND_BANK_SE, 3, u"se0000.bin(0)", TestSupport::TestSeFrames(2)},
        {SND_BANK_BGM, 2, u"bgm0000.bin(1)", TestSupport::kTestBgmFrames[1]},
        {SND_BANK_VOICE, 2, u"v0000(0)", TestSupport::kTestVoiceFrames[1]},
        {SND_BANK_CGVOICE, 1, u"cgv.bin(0)", TestSupport::kTestCgVoiceFrames},
    };
    for (const auto& c : cases) {
        const std::string name = Platform::Utf16ToUtf8(c.file);
        // Request numbers start at 1 and file entries at 0, so BGM 2 is entry 1, and SE 257 goes
        // past the 256 entries of the first file to entry 0 of the next.
        ASSERT_EQ(ControlSound(SOUND_OP_PLAY, c.number, 0, false, 0, 256, c.bank), S_OK) << name;
        CSndObject* object = m_world.Object(c.bank, c.number);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetSourceName(), m_world.DataFolder() + c.file);
        EXPECT_TRUE(object->Player().IsPlaying()) << name;
        EXPECT_EQ(object->Player().GetHeader().length, c.frames) << name;
    }
    EXPECT_TRUE(m_world.boxes.empty());
}

TEST_F(SoundBankWorldTest, StateInterfacesGiveTheSettingsVolumes) {
    g_SystemInf.SetVolume(1, 200);
    g_SystemInf.SetVolume(2, 204);
    g_SystemInf.SetCharacterVoiceVolume(3, 128);
    g_SystemInf.SetCharacterVoice(5, false);
    // A voice's volume is scaled by its character's in whole numbers: 204 * 128 / 255 is 102.
    // Switching character 5 off silences its voices, but the CG voice bank ignores that switch and
    // keeps 204.
    const struct {
        DWORD bank;
        DWORD category;
        DWORD volume;
    } cases[] = {
        {SND_BANK_SE, 0, 200},
        {SND_BANK_VOICE, 3, 204 * 128 / 255},
        {SND_BANK_VOICE, 0, 204},
        {SND_BANK_VOICE, 5, 0},
        {SND_BANK_CGVOICE, 5, 204},
        {SND_BANK_BGM, 0, 127},
        {7, 0, 0},  // no state interface
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_SndManager.GetBankVolume(c.bank, c.category), c.volume) << c.bank << "/" << c.category;
}

TEST_F(SoundBankWorldTest, AFailedPlayMutesItsBankForTheRunOnly) {
    // Number 9 asks for entry 8. The request gives S_FALSE rather than an error, and the user sees
    // two boxes: the failure, then the mute.
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 9, true, 0, 256), S_FALSE);  // the pack has three entries
    ASSERT_EQ(m_world.boxes.size(), 2u);
    EXPECT_NE(m_world.boxes[0].find(u"bgm0000.bin(8)\" の再生を開始できませんでした。"),
              std::u16string::npos);
    EXPECT_EQ(m_world.boxes[1], u"BGM をミュートにします。");
    EXPECT_TRUE(g_SndManager.IsBankMuted(SND_BANK_BGM));
    EXPECT_TRUE(g_SystemInf.IsBgmPlay());  // the saved setting stays on

    // Later requests of the bank play nothing and tell nothing.
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 2, true, 0, 256), S_OK);
    // The request still succeeds and leaves an object that holds the sound silently, which is what
    // ReplayAll can start later.
    EXPECT_FALSE(m_world.Object(SND_BANK_BGM, 2)->Player().IsPlaying());
    EXPECT_EQ(m_world.boxes.size(), 2u);
    EXPECT_FALSE(g_SndManager.IsBankMuted(SND_BANK_SE));

    // Switched on again, the held sound starts; a new run starts unmuted.
    g_SndManager.SetBankMute(SND_BANK_BGM, false);
    EXPECT_FALSE(g_SndManager.IsBankMuted(SND_BANK_BGM));
    // Number 9 has no entry to play, so it is taken out before the replay, leaving number 2 to
    // start.
    g_SndManager.DeleteObject(m_world.Object(SND_BANK_BGM, 9));
    EXPECT_TRUE(g_SndManager.ReplayAll());
    EXPECT_TRUE(m_world.Object(SND_BANK_BGM, 2)->Player().IsPlaying());
    g_SndManager.SetBankMute(SND_BANK_BGM, true);
    g_SndManager.Clear();
    // The state interfaces are registered again after Clear, and the mute set just before it is
    // gone.
    ASSERT_TRUE(RegisterSoundStateInterfaces(&g_SndManager));
    EXPECT_FALSE(g_SndManager.IsBankMuted(SND_BANK_BGM));
}

TEST_F(SoundBankWorldTest, SystemSoundsPlayByIndexUnlessSwitchedOff) {
    // The count is one past the last index, so both ways of playing refuse it.
    EXPECT_FALSE(PlaySystemSe(static_cast<ESystemSe>(STATIC_SE_COUNT)));
    EXPECT_FALSE(PlayStaticSe(STATIC_SE_COUNT, 0));
    ASSERT_TRUE(PlaySystemSe(SYSTEM_SE_FOCUS));
    ASSERT_TRUE(PlaySystemSe(SYSTEM_SE_SPARE_17));
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_FOCUS));
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_SPARE_17));
    ASSERT_TRUE(PlaySystemSe(SYSTEM_SE_REFUSED));
    // The flag silences the sounds already playing, then this one starts; without it they overlap,
    // as the first ones do.
    EXPECT_TRUE(PlayStaticSe(SYSTEM_SE_CLOSE, STATIC_SE_STOP_OTHERS));
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_FOCUS));
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_REFUSED));
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_CLOSE));
    StopStaticSe(STATIC_SE_ALL);
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_CLOSE));

    g_SystemInf.SetSystemSePlay(false);
    // True does not mean that something is heard: a request switched off by the setting also
    // counts as handled.
    EXPECT_TRUE(PlaySystemSe(SYSTEM_SE_DECIDE));
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_DECIDE));
    EXPECT_TRUE(m_world.boxes.empty());
}

// The system sounds load on the job worker (held paused here, so the load ends when the test
// says), posted by the first step after the start, which the frame takes after it presents: a
// sound asked for before the load ends plays once it has loaded, one stopped meanwhile does not,
// and a release cancels a load that has not run.
TEST_F(SoundBankWorldTest, SystemSoundsAskedForDuringTheBackgroundLoadPlayOnceLoaded) {
    ASSERT_EQ(g_ThreadWorker.Start(nullptr, 0), TJ_OK);
    // The world starts with the system sounds loaded; starting a load drops them, so
    // IsStaticSeLoaded is false until the new load is done.
    ASSERT_TRUE(StartStaticSeLoad());
    ASSERT_EQ(WaitThreadJob(THREAD_JOB_ALL), S_OK);  // a job posted by the start would run here
    ASSERT_EQ(g_ThreadWorker.Pause(), TJ_OK);
    // This sound is asked for before the job is posted and the next one after, so both stages of
    // the wait are covered.
    ASSERT_TRUE(PlaySystemSe(SYSTEM_SE_POPUP));
    StepStaticSeLoad();  // posts the job
    EXPECT_FALSE(IsStaticSeLoaded()) << "the system sounds were decoded before the first step";
    ASSERT_TRUE(PlayStaticSe(SYSTEM_SE_SAVED, 0));
    ASSERT_TRUE(PlaySystemSe(SYSTEM_SE_ARRIVAL));
    StopStaticSe(SYSTEM_SE_ARRIVAL);
    StepStaticSeLoad();  // the job has not run
    for (DWORD index : {SYSTEM_SE_POPUP, SYSTEM_SE_SAVED, SYSTEM_SE_ARRIVAL})
        EXPECT_FALSE(IsStaticSePlaying(index)) << index;

    ASSERT_EQ(g_ThreadWorker.Resume(), TJ_OK);
    ASSERT_EQ(WaitThreadJob(THREAD_JOB_ALL), S_OK);
    // The job has finished by now, and this step comes before the checks because the waiting
    // sounds are started from here.
    StepStaticSeLoad();
    EXPECT_TRUE(IsStaticSeLoaded());
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_POPUP));
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_SAVED));
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_ARRIVAL)) << "a sound stopped before the load ended played";

    // A play that stops the others keeps only itself.
    StopStaticSe(STATIC_SE_ALL);
    ASSERT_EQ(g_ThreadWorker.Pause(), TJ_OK);
    ASSERT_TRUE(StartStaticSeLoad());
    ASSERT_TRUE(PlaySystemSe(SYSTEM_SE_DECIDE));
    // The flag works on waiting sounds too: the earlier request is dropped before either has been
    // played.
    ASSERT_TRUE(PlayStaticSe(SYSTEM_SE_CANCEL, STATIC_SE_STOP_OTHERS));
    StepStaticSeLoad();
    ASSERT_EQ(g_ThreadWorker.Resume(), TJ_OK);
    ASSERT_EQ(WaitThreadJob(THREAD_JOB_ALL), S_OK);
    StepStaticSeLoad();
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_DECIDE));
    EXPECT_TRUE(IsStaticSePlaying(SYSTEM_SE_CANCEL));

    ASSERT_EQ(g_ThreadWorker.Pause(), TJ_OK);
    ASSERT_TRUE(StartStaticSeLoad());
    ASSERT_TRUE(PlaySystemSe(SYSTEM_SE_CLOSE));
    // The release comes before the first step, so no job has been posted yet. The step after it
    // must not bring the waiting sound back.
    ReleaseStaticSe();
    EXPECT_FALSE(IsStaticSeLoaded());
    StepStaticSeLoad();
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_CLOSE));
    ASSERT_EQ(g_ThreadWorker.Resume(), TJ_OK);
    // The worker is global, so it is stopped here rather than left running for the next test.
    g_ThreadWorker.Stop();
    EXPECT_TRUE(m_world.boxes.empty());
}

TEST(SoundBankDeviceTest, WithoutTheSoundDeviceNothingLoadsAndEveryBankIsMuted) {
    CSoundManagerWorld world(false);
    EXPECT_FALSE(IsStaticSeLoaded());
    EXPECT_TRUE(PlaySystemSe(SYSTEM_SE_DECIDE));
    EXPECT_TRUE(g_SndManager.IsBankMuted(SND_BANK_SE));
    // A missing device is no error for the caller: the object is made, but its player stays idle
    // and no box appears.
    ASSERT_EQ(ControlSe(SOUND_OP_PLAY, 1, false, 0, 256), S_OK);
    EXPECT_FALSE(world.Object(SND_BANK_SE, 1)->Player().IsPlaying());
    EXPECT_EQ(GetVoiceDuckState(), VOICE_DUCK_OFF);
    EXPECT_TRUE(world.boxes.empty());
}

TEST_F(SoundBankWorldTest, SystemSoundsThatDoNotLoadStaySilent) {
    ReleaseStaticSe();
    std::filesystem::remove(m_world.dir.File("se0000.bin"));
    // Loading reports success even with the file gone. The failure is only logged, and playing
    // such a sound is accepted and stays silent.
    ASSERT_TRUE(LoadStaticSe());
    EXPECT_TRUE(m_world.tasks.Logged("load failed : static se 17"));
    EXPECT_TRUE(PlaySystemSe(SYSTEM_SE_POPUP));
    EXPECT_FALSE(IsStaticSePlaying(SYSTEM_SE_POPUP));
    EXPECT_TRUE(m_world.boxes.empty());
}

TEST_F(SoundBankWorldTest, EffectsPlayIntoTheCallersPlayer) {
    CLumaviAudioPlayer player;
    g_SystemInf.SetVolume(4, 255);
    // The index here starts at 0, unlike the request numbers above: 256 is already entry 0 of the
    // second file, where a request would say 257.
    EXPECT_EQ(PlaySeFromArchiveStatic(&player, 256, false, 128), S_OK);  // entry 0 of se0001.bin
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.GetHeader().length, TestSupport::kTestSe1Frames);
    // The same player is used again, and the new length shows that the second sound took the place
    // of the first.
    EXPECT_EQ(PlaySeFromArchiveStream(&player, 2, true, 255), S_OK);
    EXPECT_EQ(player.GetHeader().length, TestSupport::TestSeFrames(2));
    EXPECT_EQ(PlaySeFromArchiveStatic(&player, 300, false, 255), S_FALSE);  // no such entry
    // A failed play leaves the player closed, so the looping sound from before is gone as well.
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(PlaySeFromArchiveStream(nullptr, 1, false, 255), E_INVALIDARG);
}

}  // namespace
