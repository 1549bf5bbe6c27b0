#include "Common/SoundControl/SndObject.h"

#include <gtest/gtest.h>

#include "Common/SaveRecord/SaveSync.h"
#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "tests/support/SoundManagerKit.h"

namespace {

using AdvSound::CSndModule;
using AdvSound::CSndObject;
using AdvSound::SND_BANK_BGM;
using AdvSound::SND_BANK_SE;
using TestSupport::CSoundManagerWorld;

class SndObjectTest : public ::testing::Test {
protected:
    // The fade's parameters read as a saved state's are.
    static HRESULT LoadFade(CSndModule* fade, const AdvSound::SSndFadeParams& params) {
        CSaveSync s(reinterpret_cast<const BYTE*>(&params), AdvSound::SND_FADE_PARAMS_SIZE, u"fade parameters");
        return fade->SyncParams(s);
    }

    // A BGM object with a fade from begin to end over the time, not yet updated.
    CSndModule* Fade(CSndObject* object, LONG begin, LONG end, DWORD time, bool stop) {
        object->SetVolume(begin);
        EXPECT_EQ(StartSoundFade(&g_SndManager, object, time == 0 ? 1 : time, end, stop), S_OK);
        CSndModule* module = object->FindModule(AdvSound::SND_FADE_KEY);
        if (time == 0) {
            auto* fade = static_cast<AdvSound::CSndModule_FX_Fade*>(module);
            AdvSound::SSndFadeParams params{begin, end, 0, stop ? AdvSound::SND_FADE_STOP_AT_END : 0u};
            EXPECT_EQ(LoadFade(fade, params), S_OK);
            EXPECT_EQ(fade->Start(), S_OK);
        }
        return module;
    }

    CSoundManagerWorld m_world;
};

TEST_F(SndObjectTest, AFadeStepsByItsShareOfTheTimeAndFinishesAtTheEnd) {
    CSndObject* object = g_SndManager.CreateObject(AdvSound::MakeSoundId(SND_BANK_BGM, 1), 0, u"BGM-0");
    ASSERT_NE(object, nullptr);
    CSndModule* fade = Fade(object, 0, 256, 1000, false);
    ASSERT_NE(fade, nullptr);
    const LONG expected[] = {25, 51, 76, 102, 128, 153, 179, 204, 230};
    for (LONG volume : expected) {
        EXPECT_TRUE(fade->Update(100));
        EXPECT_EQ(object->GetVolume(), volume);
        EXPECT_FALSE(fade->IsFinished());
    }
    EXPECT_TRUE(fade->Update(100));
    EXPECT_EQ(object->GetVolume(), 256);
    EXPECT_TRUE(fade->IsFinished());

    // No time at all: the end at the first update.
    CSndModule* instant = Fade(object, 200, 40, 0, false);
    EXPECT_TRUE(instant->Update(0));
    EXPECT_EQ(object->GetVolume(), 40);
    EXPECT_TRUE(instant->IsFinished());
}

// A saved block may carry a fade of hours: its share of the way is taken in 64 bits, and a frame
// time past the end of a fade near the longest finishes it instead of wrapping its progress.
TEST_F(SndObjectTest, AFadeOfHoursFromASavedBlockStepsByItsShareAndEnds) {
    CSndObject* object = g_SndManager.CreateObject(AdvSound::MakeSoundId(SND_BANK_BGM, 1), 0, u"BGM-0");
    ASSERT_NE(object, nullptr);
    const struct {
        DWORD time;
        DWORD first;  // the first frame's time
        LONG volume;  // after it
    } cases[] = {
        {36000000, 18000000, 128},        // ten hours, at half
        {36000000, 27000000, 192},        // at three quarters
        {0xFFFFFFF0u, 0x7FFFFFF8u, 128},  // the longest, at half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        CSndModule* fade = Fade(object, 0, 256, 0, false);
        ASSERT_NE(fade, nullptr);
        AdvSound::SSndFadeParams params{0, 256, c.time, 0};
        ASSERT_EQ(LoadFade(fade, params), S_OK);
        ASSERT_EQ(fade->Start(), S_OK);
        EXPECT_TRUE(fade->Update(c.first));
        EXPECT_EQ(object->GetVolume(), c.volume);
        EXPECT_FALSE(fade->IsFinished());
        // More than what is left, so that the sum passes 32 bits for the longest.
        EXPECT_TRUE(fade->Update(0x90000000u));
        EXPECT_EQ(object->GetVolume(), 256);
        EXPECT_TRUE(fade->IsFinished());
        ASSERT_TRUE(object->RemoveModuleByKey(AdvSound::SND_FADE_KEY));
    }
}

// A voice that plays out ends its object in the frame after: the object is its task's work and
// goes with the task, which is released without a work left on it.
TEST_F(SndObjectTest, AVoiceThatPlaysOutGoesWithItsTask) {
    for (const LONG number : {1, 2}) {
        ASSERT_EQ(ControlVoice(SOUND_OP_PLAY, number, 0, false, 0), S_OK);
        ASSERT_NE(m_world.Object(AdvSound::SND_BANK_VOICE, number), nullptr);
    }
    m_world.Frames(60, 16);  // past the longer voice's 0.75 s
    for (const LONG number : {1, 2})
        EXPECT_EQ(m_world.Object(AdvSound::SND_BANK_VOICE, number), nullptr) << number;
    EXPECT_FALSE(m_world.tasks.Logged("タスクワークが開放されていないようです"));
    EXPECT_TRUE(m_world.boxes.empty());
}

TEST_F(SndObjectTest, VolumesAreClampedAndReachThePlayerInDecibels) {
    CSndObject* object = g_SndManager.CreateObject(AdvSound::MakeSoundId(SND_BANK_SE, 1), 0, u"SE-0");
    ASSERT_NE(object, nullptr);
    const struct {
        LONG set;
        LONG stored;
    } cases[] = {{300, 256}, {-5, 0}, {128, 128}};
    for (const auto& c : cases) {
        EXPECT_TRUE(object->SetVolume(c.set));
        EXPECT_EQ(object->GetVolume(), c.stored) << c.set;
        // The SE bank's default volume 153 scales it.
        EXPECT_EQ(object->GetAppliedVolume(), VolumeToDecibels(153 * c.stored >> 8)) << c.set;
    }
}

TEST_F(SndObjectTest, AFadeOutThatStopsEndsTheObjectUnlessItIsKept) {
    for (const bool keep : {false, true}) {
        ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
        CSndObject* object = m_world.Object(SND_BANK_BGM, 3);
        ASSERT_NE(object, nullptr);
        if (keep) {
            AdvSound::SSndObjectRecord record;
            object->GetRecord(&record);
            record.state |= AdvSound::SND_STATE_KEEP;
            object->SetRecord(record);
        }
        ASSERT_EQ(ControlBgm(SOUND_OP_STOP, 3, false, 300, 256), S_FALSE);
        m_world.Frames(4, 100);
        EXPECT_FALSE(object->IsPlaying()) << keep;
        m_world.Frame(16);
        EXPECT_EQ(m_world.Object(SND_BANK_BGM, 3) != nullptr, keep) << keep;
        g_SndManager.DeleteAllObjects();
    }
}

TEST_F(SndObjectTest, ModulesAreRefusedUnderAKeyInUseOrTwice) {
    CSndObject* object = g_SndManager.CreateObject(AdvSound::MakeSoundId(SND_BANK_BGM, 2), 0, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetName(), u"unknown");
    CSndModule* first = g_SndManager.CreateModule(AdvSound::SND_MODULE_KIND_FADE);
    CSndModule* second = g_SndManager.CreateModule(AdvSound::SND_MODULE_KIND_NULL);
    ASSERT_EQ(object->AddModule(1, first), first);
    EXPECT_EQ(object->AddModule(1, second), nullptr);
    EXPECT_EQ(object->AddModule(2, first), nullptr);
    EXPECT_EQ(object->AddModule(3, nullptr), nullptr);
    EXPECT_EQ(object->AddModule(2, second), second);
    EXPECT_EQ(object->FindModule(2), second);
    EXPECT_TRUE(object->RemoveModuleByKey(1));
    EXPECT_FALSE(object->RemoveModuleByKey(1));
    EXPECT_EQ(g_SndManager.CreateModule(7), nullptr);  // no factory for the kind
}

TEST_F(SndObjectTest, ASoundThatEndsTakesItsObjectWithIt) {
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 1, false, 0, 256), S_OK);  // 0.3 s, once
    m_world.Frames(2, 100);
    ASSERT_NE(m_world.Object(SND_BANK_BGM, 1), nullptr);
    EXPECT_TRUE(IsBgmPlaying(1));
    m_world.Frames(6, 100);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 1), nullptr);
    EXPECT_EQ(GetSoundState(1, SND_BANK_BGM), SOUND_STATE_NONE);
}

TEST_F(SndObjectTest, AOneShotOfAMutedBankEndsAtTheNextFrameAndALoopWaits) {
    g_SystemInf.SetBgmPlay(false);
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 1, false, 0, 256), S_OK);
    ASSERT_EQ(ControlBgm(SOUND_OP_PLAY, 3, true, 0, 256), S_OK);
    EXPECT_FALSE(m_world.Object(SND_BANK_BGM, 3)->Player().IsPlaying());
    m_world.Frames(2, 16);
    EXPECT_EQ(m_world.Object(SND_BANK_BGM, 1), nullptr);
    ASSERT_NE(m_world.Object(SND_BANK_BGM, 3), nullptr);

    // Switched on again: the held loop starts.
    g_SystemInf.SetBgmPlay(true);
    EXPECT_TRUE(g_SndManager.ReplayAll());
    EXPECT_TRUE(m_world.Object(SND_BANK_BGM, 3)->Player().IsPlaying());
    EXPECT_TRUE(m_world.boxes.empty());
}

}  // namespace
