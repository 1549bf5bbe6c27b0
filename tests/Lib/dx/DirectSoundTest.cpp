#include "Lib/dx/DirectSound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/DebugCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundKit.h"

namespace {

using TestSupport::CSoundWorld;

constexpr DWORD kRate = 44100;

WAVEFORMATEX Stereo16() {
    return {WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
}

// A source whose frame f carries f in its left sample, so that played data names its origin;
// it records every fill and seek, and can hold a fill until the test lets it go.
class CCountingBuffer : public CDsBaseBuffer {
public:
    HRESULT Fill(void* destination, DWORD bytes, bool loop) override {
        {
            std::unique_lock lock(m_mutex);
            fills.push_back(bytes);
            loops.push_back(loop);
            m_inFill = true;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return !m_hold; });
            m_inFill = false;
        }
        auto* samples = static_cast<SHORT*>(destination);
        for (DWORD i = 0; i < bytes / 4; ++i) {
            samples[i * 2] = static_cast<SHORT>((m_position + i) & 0x7FFF);
            samples[i * 2 + 1] = 0;
        }
        m_position += bytes / 4;
        return S_OK;
    }
    HRESULT Seek(DWORD frame) override {
        seeks.push_back(frame);
        m_position = frame;
        return S_OK;
    }
    HRESULT GetPosition(DWORD* frame) override {
        *frame = m_position;
        return S_OK;
    }

    void Hold(bool hold) {
        std::lock_guard lock(m_mutex);
        m_hold = hold;
        m_changed.notify_all();
    }
    bool WaitInFill() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_inFill; });
    }
    size_t FillCount() {
        std::lock_guard lock(m_mutex);
        return fills.size();
    }
    IDirectSoundBuffer* Buffer() const { return m_pBuffer; }
    IDirectSoundBuffer* Duplicate(DWORD i) const { return i < m_duplicateCount ? m_pDuplicates[i] : nullptr; }
    DWORD DuplicateCount() const { return m_duplicateCount; }

    std::vector<DWORD> fills;
    std::vector<bool> loops;
    std::vector<DWORD> seeks;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_inFill = false;
    DWORD m_position = 0;
};

DWORD Cursor(IDirectSoundBuffer* buffer) {
    DWORD play = 0xFFFFFFFF;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    return play;
}

bool Playing(IDirectSoundBuffer* buffer) {
    DWORD status = 0;
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    return (status & DSBSTATUS_PLAYING) != 0;
}

class DsBaseBufferTest : public ::testing::Test {
protected:
    TestSupport::LogCapture m_log;
    CSoundWorld m_world;
    const WAVEFORMATEX m_format = Stereo16();
};

// Three seconds, 16-bit stereo: a 352800-byte ring, 529199 bytes to the last one, so one whole
// pass and an end at 176399, the last byte of quarter 1, moved one frame earlier to 176395.
TEST_F(DsBaseBufferTest, AThreeSecondOneShotStopsOnItsSecondPassAtTheMovedEndOffset) {
    CCountingBuffer sound;
    ASSERT_EQ(sound.Create(&m_format, 0, 3 * kRate), S_OK);
    EXPECT_EQ(sound.fills, (std::vector<DWORD>{88200, 88200, 88200, 88200}));
    EXPECT_EQ(sound.seeks, (std::vector<DWORD>{0}));
    ASSERT_EQ(sound.Play(false), S_OK);

    CSoundWorld::Advance(44099);  // past byte 176395 of the first pass: the countdown only
    EXPECT_TRUE(sound.IsPlaying());
    CSoundWorld::Advance(88199);  // the second pass, one frame before the end offset
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_GE(sound.FillCount(), 8u);  // quarters were refilled on the way
    CSoundWorld::Advance(1);
    EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(DsBaseBufferTest, ThreeCopiesPlayedFourTimesUseDuplicatesZeroOneTwoZero) {
    CCountingBuffer sound;
    ASSERT_EQ(sound.Create(&m_format, 3, 1102), S_OK);  // 25 ms
    ASSERT_EQ(sound.DuplicateCount(), 3u);
    for (int play = 0; play < 3; ++play) {
        ASSERT_EQ(sound.Play(false), S_OK);
        CSoundWorld::Advance(441);
    }
    EXPECT_FALSE(Playing(sound.Duplicate(0)));  // played out after 30 ms
    ASSERT_EQ(sound.Play(false), S_OK);
    EXPECT_TRUE(Playing(sound.Duplicate(0)));
    EXPECT_EQ(Cursor(sound.Duplicate(0)), 0u);
    EXPECT_EQ(Cursor(sound.Duplicate(1)), 882u * 4);
    EXPECT_EQ(Cursor(sound.Duplicate(2)), 441u * 4);
    EXPECT_FALSE(Playing(sound.Buffer()));  // the original only holds the data
}

TEST_F(DsBaseBufferTest, SeekingWithDuplicatesIsRefusedAndChangesNothing) {
    CCountingBuffer sound;
    ASSERT_EQ(sound.Create(&m_format, 2, 4410), S_OK);
    ASSERT_EQ(sound.Play(false), S_OK);
    CSoundWorld::Advance(100);
    EXPECT_EQ(sound.SetPosition(10), MakeHr(0x80070307));
    DWORD frame = 0;
    EXPECT_EQ(sound.GetPlayPosition(&frame), MakeHr(0x80070307));
    EXPECT_TRUE(Playing(sound.Duplicate(0)));
    EXPECT_EQ(Cursor(sound.Duplicate(0)), 400u);
}

TEST_F(DsBaseBufferTest, VolumeAndPanSetBeforeTheBufferExistsApplyWhenItPlays) {
    CCountingBuffer sound;
    EXPECT_EQ(sound.SetVolume(-1200), S_FALSE);
    EXPECT_EQ(sound.SetPan(3000), S_FALSE);
    for (DWORD copies : {1u, 0u}) {
        ASSERT_EQ(sound.Create(&m_format, copies, 4410), S_OK);
        ASSERT_EQ(sound.Play(false), S_OK);
        LONG volume = 0;
        LONG pan = 0;
        ASSERT_EQ(sound.Buffer()->GetVolume(&volume), DS_OK);
        ASSERT_EQ(sound.Buffer()->GetPan(&pan), DS_OK);
        EXPECT_EQ(volume, -1200) << copies;
        EXPECT_EQ(pan, 3000) << copies;
    }
    // An explicit close forgets them.
    sound.Close();
    ASSERT_EQ(sound.Create(&m_format, 1, 4410), S_OK);
    ASSERT_EQ(sound.Play(false), S_OK);
    LONG volume = 1;
    ASSERT_EQ(sound.Buffer()->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, 0);
}

TEST_F(DsBaseBufferTest, PlayingAStreamAgainAfterItEndedStartsFromTheBeginning) {
    CCountingBuffer sound;
    ASSERT_EQ(sound.Create(&m_format, 0, 1000), S_OK);
    ASSERT_EQ(sound.Play(false), S_OK);
    CSoundWorld::Advance(2000);
    EXPECT_FALSE(sound.IsPlaying());
    std::vector<SHORT> out;
    ASSERT_TRUE(Platform::SndTakeTestOutput(sound.Buffer(), &out));
    ASSERT_GE(out.size(), 2000u);  // the 1000 frames, and up to a pump step of what follows them
    EXPECT_EQ(out[1998], 999);

    ASSERT_EQ(sound.Play(false), S_OK);
    EXPECT_EQ(sound.seeks, (std::vector<DWORD>{0, 0}));
    CSoundWorld::Advance(10);
    ASSERT_TRUE(Platform::SndTakeTestOutput(sound.Buffer(), &out));
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(out[0], 0);  // frame 0 again
    EXPECT_EQ(out[18], 9);
}

// Mended: the remaining bytes used to be taken from the position without a check, so a stream
// standing at its end played on for hours.
TEST_F(DsBaseBufferTest, AOneShotStreamStandingAtItsEndEndsAtOnce) {
    CCountingBuffer sound;
    ASSERT_EQ(sound.Create(&m_format, 0, 1000), S_OK);
    ASSERT_EQ(sound.SetPosition(5000), S_OK);  // clamped to the length
    EXPECT_EQ(sound.seeks.back(), 1000u);
    ASSERT_EQ(sound.Play(false), S_OK);
    EXPECT_FALSE(sound.IsPlaying());
    ASSERT_EQ(sound.Play(false), S_OK);  // as after any end: from the beginning
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(sound.seeks.back(), 0u);
}

// Mended: 0x400000FA frames of 4 bytes are 4 GiB and 1000 bytes; in 32 bits the end fell on
// byte 999 of the first pass.
TEST_F(DsBaseBufferTest, ALongOneShotCountsItsRemainingBytesIn64Bits) {
    CCountingBuffer sound;
    ASSERT_EQ(sound.Create(&m_format, 0, 0x400000FA), S_OK);
    ASSERT_EQ(sound.Play(false), S_OK);
    CSoundWorld::Advance(4410);
    EXPECT_TRUE(sound.IsPlaying());
}

TEST_F(DsBaseBufferTest, ClosingWaitsForARefillInProgressAndEndsTheThread) {
    CCountingBuffer sound;
    ASSERT_EQ(sound.Create(&m_format, 0, 10 * kRate), S_OK);
    ASSERT_EQ(sound.Play(false), S_OK);
    sound.Hold(true);
    std::thread clock([] { CSoundWorld::Advance(22050 + 10); });  // past the end of quarter 0
    ASSERT_TRUE(sound.WaitInFill());

    std::atomic<bool> closed{false};
    std::thread closer([&] {
        sound.Close();
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(closed);
    sound.Hold(false);
    closer.join();
    clock.join();
    EXPECT_TRUE(closed);
    const size_t fills = sound.FillCount();
    CSoundWorld::Advance(kRate);
    EXPECT_EQ(sound.FillCount(), fills);
    EXPECT_EQ(sound.Buffer(), nullptr);
}

TEST_F(DsBaseBufferTest, AFailedDuplicateLeavesAStaticSoundWithoutDuplicates) {
    Platform::SndFailNextCalls(Platform::ESndCall::DuplicateSoundBuffer, 1, DSERR_OUTOFMEMORY);
    CCountingBuffer sound;
    ASSERT_EQ(sound.Create(&m_format, 3, 4410), S_OK);
    EXPECT_EQ(sound.DuplicateCount(), 0u);
    EXPECT_TRUE(m_log.HasRecord("index=0/3"));
    ASSERT_EQ(sound.Play(false), S_OK);
    EXPECT_TRUE(Playing(sound.Buffer()));
    EXPECT_EQ(sound.SetPosition(10), S_OK);
}

TEST_F(DsBaseBufferTest, RefusedCallsAnswerTheirCodes) {
    CCountingBuffer sound;
    EXPECT_EQ(sound.Play(false), E_PENDING);
    EXPECT_EQ(sound.Stop(true), S_OK);
    EXPECT_EQ(sound.Create(nullptr, 0, 100), E_INVALIDARG);
    EXPECT_EQ(sound.Create(&m_format, 0, 0), E_INVALIDARG);
    EXPECT_EQ(sound.Create(&m_format, 1, 0x4000000), E_INVALIDARG);  // 256 MiB static
    EXPECT_EQ(sound.Buffer(), nullptr);
    CDS2::ReleaseDirectSound();
    EXPECT_EQ(sound.Create(&m_format, 1, 100), DSERR_UNINITIALIZED);
}

// The format is a line of the log, not of the terminal.
TEST_F(DsBaseBufferTest, ThePrimaryFormatSetIsLoggedAndNotWrittenToTheDebugOutput) {
    TestSupport::CDebugCapture debug;
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_TRUE(CDS2::CreateDsBuffer(&primary, 0, nullptr, DSBCAPS_PRIMARYBUFFER));
    EXPECT_TRUE(CDS2::SetPrimaryFormat(primary));
    primary->Release();
    EXPECT_TRUE(m_log.HasRecord("primary format PCM 2 ch 44100 Hz 16 bit"));
    EXPECT_FALSE(debug.Contains("primary format")) << debug.Text();
}

}  // namespace
