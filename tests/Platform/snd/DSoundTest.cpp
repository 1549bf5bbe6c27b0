#include "Platform/snd/DSound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/snd/SndTestHooks.h"
#include "Platform/win/WinFile.h"
#include "Platform/win/WinSync.h"
#include "tests/support/SoundKit.h"

namespace {

using TestSupport::CSoundWorld;

constexpr DWORD kRate = 44100;

WAVEFORMATEX Format(WORD channels = 2, WORD bits = 16, DWORD rate = kRate) {
    // Bytes in one frame: 2 channels of 16 bits give 4, and so 44100 * 4 = 176400 bytes a second.
    // Nothing is validated here, because the refusal test also builds formats that must be turned
    // down.
    const WORD block = static_cast<WORD>(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

// The ids of the process's threads of that name.
std::vector<std::string> ThreadsNamed(const std::string& name) {
    std::vector<std::string> found;
    // Linux lists each thread of the process as a folder here, named by its id, with the thread's
    // name in its comm file. A thread that ends before the read leaves the name empty and so
    // matches nothing.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name) found.push_back(task.path().filename().string());
    }
    return found;
}

// How many times the thread gave up the processor of its own accord (each sleep ended by a wake).
long VoluntarySwitches(const std::string& id) {
    std::ifstream status("/proc/self/task/" + id + "/status");
    for (std::string line; std::getline(status, line);) {
        // The match must be at the start of the line, since the nonvoluntary line contains the
        // same words. The prefix is 24 characters long, and stol skips the blank space after it.
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    }
    // A real count is never negative, so -1 marks a status that couldn't be read.
    return -1;
}

// Polls until the condition holds or the wall-clock bound passes.
template <typename F>
bool WaitUntil(F condition, std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    // Tries the condition before the clock, so one that already holds succeeds even with a bound
    // of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Sample i of the data is i (16-bit), so every output sample names the frame it came from.
class DSoundTest : public ::testing::Test {
protected:
    // Uses EXPECT because the ASSERT macros return from the function, which a constructor doesn't
    // allow.
    DSoundTest() {
        EXPECT_EQ(DirectSoundCreate(nullptr, &m_ds, nullptr), DS_OK);
        EXPECT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    // Releases the buffers before the object that made them. The sound world is a member, so it
    // outlives this body.
    ~DSoundTest() override {
        for (IDirectSoundBuffer* b : m_buffers)
            b->Release();
        if (m_ds) m_ds->Release();
    }

    // Makes a 16-bit stereo buffer of 4 bytes a frame and fills it with the counting samples. The
    // fixture keeps the reference and releases it, so tests must not. Returns null if the buffer
    // can't be made.
    IDirectSoundBuffer* Make(DWORD frames, DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                                                         DSBCAPS_CTRLPOSITIONNOTIFY) {
        WAVEFORMATEX format = Format();
        DSBUFFERDESC desc{sizeof desc, flags, frames * 4, 0, &format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        if (!buffer) return nullptr;
        m_buffers.push_back(buffer);
        void* data = nullptr;
        DWORD bytes = 0;
        // With DSBLOCK_ENTIREBUFFER the size of 0 is ignored and the whole buffer is locked.
        EXPECT_EQ(buffer->Lock(0, 0, &data, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        auto* samples = static_cast<SHORT*>(data);
        // Frame n holds 2n on the left and 2n + 1 on the right. From sample 32768 on the SHORT
        // wraps to negative values, so long buffers repeat their numbers.
        for (DWORD i = 0; i < bytes / 2; ++i)
            samples[i] = static_cast<SHORT>(i);
        EXPECT_EQ(buffer->Unlock(data, bytes, nullptr, 0), DS_OK);
        return buffer;
    }
    static DWORD Cursor(IDirectSoundBuffer* buffer) {
        // Starts at a value no cursor here can have, so one left unwritten shows.
        DWORD play = 0xFFFFFFFF;
        EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
        return play;
    }
    static bool Playing(IDirectSoundBuffer* buffer) {
        DWORD status = 0;
        EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
        // Tests the one bit, since a looping buffer sets a further status bit.
        return (status & DSBSTATUS_PLAYING) != 0;
    }
    // Takes the samples away as it reads them: asked again with nothing played since, it gives an
    // empty list.
    static std::vector<SHORT> Output(IDirectSoundBuffer* buffer) {
        std::vector<SHORT> out;
        EXPECT_TRUE(Platform::SndTakeTestOutput(buffer, &out));
        return out;
    }

    // Declared first, so it is set up before the constructor makes the DirectSound object and is
    // torn down after the destructor has released it.
    CSoundWorld m_world{false};
    IDirectSound* m_ds = nullptr;
    // One reference is held for each entry. A buffer a test makes without Make must be added here
    // to be released.
    std::vector<IDirectSoundBuffer*> m_buffers;
};

TEST_F(DSoundTest, TheCursorMovesByTheFramesOfTheTestClock) {
    IDirectSoundBuffer* buffer = Make(kRate);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    CSoundWorld::Advance(441);
    // The cursor counts bytes: 441 frames of 4 bytes are 1764.
    EXPECT_EQ(Cursor(buffer), 441u * 4);
    const std::vector<SHORT> out = Output(buffer);
    ASSERT_EQ(out.size(), 882u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[881], 881);

    ASSERT_EQ(buffer->Stop(), DS_OK);
    CSoundWorld::Advance(441);
    EXPECT_EQ(Cursor(buffer), 441u * 4);  // a stopped buffer keeps its place
    EXPECT_TRUE(Output(buffer).empty());
}

TEST_F(DSoundTest, AOneShotStopsAtItsEndWithTheCursorBackAtZero) {
    IDirectSoundBuffer* buffer = Make(100);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    // One frame short of the end it still plays; the next 50 frames run 49 past it.
    CSoundWorld::Advance(99);
    EXPECT_TRUE(Playing(buffer));
    CSoundWorld::Advance(50);
    EXPECT_FALSE(Playing(buffer));
    EXPECT_EQ(Cursor(buffer), 0u);
    EXPECT_EQ(Output(buffer).size(), 200u);  // the 100 frames, nothing after them
}

TEST_F(DSoundTest, QuarterNotificationsOfALoopingBufferFireInOrderOverThreePasses) {
    constexpr DWORD kFrames = 4000;
    IDirectSoundBuffer* buffer = Make(kFrames);
    // Event 0 tells the consumer to stop; events 1 to 4 stand for the quarters. They reset
    // themselves when a wait takes them, so one set twice between waits would count once and leave
    // a gap in the list.
    HANDLE events[5];
    for (HANDLE& e : events)
        e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DSBPOSITIONNOTIFY positions[4];
    // Each offset is the last byte of a quarter: with 1000 frames, or 4000 bytes, to a quarter
    // they are 3999, 7999, 11999 and 15999.
    for (DWORD q = 0; q < 4; ++q)
        positions[3 - q] = {(q + 1) * kFrames - 1, events[q + 1]};  // given out of order on purpose
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
    ASSERT_EQ(notify->SetNotificationPositions(4, positions), DS_OK);
    // The positions belong to the buffer and still fire once this interface is released.
    notify->Release();

    std::vector<DWORD> seen;
    std::thread consumer([&] {
        for (;;) {
            // When several events are set, the lowest index wins, so the stop comes before
            // quarters still waiting. A notification not yet taken by then would be missing from
            // the list.
            const DWORD which = WaitForMultipleObjects(5, events, FALSE, INFINITE);
            if (which == WAIT_OBJECT_0 || which == WAIT_FAILED) return;
            seen.push_back(which);
        }
    });
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    CSoundWorld::Advance(3 * kFrames);
    SetEvent(events[0]);
    // The consumer fills the list without a lock, so it may be read only after the join.
    consumer.join();
    for (HANDLE e : events)
        CloseHandle(e);

    const std::vector<DWORD> expected{1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(Playing(buffer));
}

TEST_F(DSoundTest, DuplicatesShareTheDataWithTheirOwnCursorVolumeAndPan) {
    IDirectSoundBuffer* original = Make(1000);
    ASSERT_EQ(original->SetVolume(-600), DS_OK);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(m_ds->DuplicateSoundBuffer(original, &copy), DS_OK);
    // The duplicate wasn't made through Make, so it is handed to the fixture for release.
    m_buffers.push_back(copy);
    LONG volume = 0;
    ASSERT_EQ(copy->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -600);  // a duplicate starts with the original's settings

    // Written through the original after duplicating: the copy plays it.
    void* data = nullptr;
    DWORD bytes = 0;
    // Locks 4 bytes, which is the first frame: one left and one right sample.
    ASSERT_EQ(original->Lock(0, 4, &data, &bytes, nullptr, nullptr, 0), DS_OK);
    static_cast<SHORT*>(data)[0] = 10000;
    static_cast<SHORT*>(data)[1] = 10000;
    ASSERT_EQ(original->Unlock(data, bytes, nullptr, 0), DS_OK);

    ASSERT_EQ(copy->SetVolume(0), DS_OK);
    ASSERT_EQ(copy->SetPan(DSBPAN_LEFT), DS_OK);
    ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
    CSoundWorld::Advance(10);
    // Ten frames move the copy by 40 bytes and leave the original at 0, not playing.
    EXPECT_EQ(Cursor(copy), 40u);
    EXPECT_EQ(Cursor(original), 0u);
    EXPECT_FALSE(Playing(original));
    const std::vector<SHORT> out = Output(copy);
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 0);  // full left: the right channel is silent

    ASSERT_EQ(original->Play(0, 0, 0), DS_OK);
    CSoundWorld::Advance(1);
    const std::vector<SHORT> quieter = Output(original);
    ASSERT_EQ(quieter.size(), 2u);
    // The original still has its -600, a factor of 10^(-600 / 2000) = 0.501, so 10000 comes out
    // near 5012. The copy's change to 0 must not have reached it.
    EXPECT_NEAR(quieter[0], 10000 * 0.501, 2);  // -6 dB on both channels
    EXPECT_NEAR(quieter[1], 10000 * 0.501, 2);
    // Starts at 1 so that the expected 0 has to be written by the call.
    LONG pan = 1;
    ASSERT_EQ(original->GetPan(&pan), DS_OK);
    EXPECT_EQ(pan, 0);
}

TEST(DSoundGainsTest, ChannelGainsFollowVolumeAndPan) {
    struct SCase {
        LONG volume;
        LONG pan;
        float left;
        float right;
    };
    // A gain is 10^(hundredths of a decibel / 2000), so -2000 gives 0.1. Positive pan quiets the
    // left channel and negative pan the right, on top of the volume: -2000 with pan -2000 gives
    // 0.1 on the left and 10^(-4000 / 2000) = 0.01 on the right. The extremes count as silence,
    // within the tolerance of 1e-5.
    const SCase cases[] = {
        {0, 0, 1.0f, 1.0f},
        {-2000, 0, 0.1f, 0.1f},
        {DSBVOLUME_MIN, 0, 0.0f, 0.0f},
        {0, DSBPAN_LEFT, 1.0f, 0.0f},
        {0, 2000, 0.1f, 1.0f},
        {-2000, -2000, 0.1f, 0.01f},
        {0, DSBPAN_RIGHT, 0.0f, 1.0f},
    };
    for (const SCase& c : cases) {
        const Platform::SSndGains g = Platform::SndChannelGains(c.volume, c.pan);
        EXPECT_NEAR(g.left, c.left, 1e-5) << c.volume << " " << c.pan;
        EXPECT_NEAR(g.right, c.right, 1e-5) << c.volume << " " << c.pan;
    }
}

TEST_F(DSoundTest, RefusedBuffersAndRanges) {
    struct SCase {
        WAVEFORMATEX format;
        DWORD bytes;
        HRESULT expected;
    };
    // Three channels and 24 bits are bad formats. The sizes fail for other reasons: 6 bytes is one
    // and a half frames of 4, 0 is empty, and the last is one byte over the maximum.
    const SCase cases[] = {
        {Format(3, 16), 600, DSERR_BADFORMAT},
        {Format(2, 24), 600, DSERR_BADFORMAT},
        {Format(2, 16), 6, DSERR_INVALIDPARAM},
        {Format(2, 16), 0, DSERR_INVALIDPARAM},
        {Format(2, 16), DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
    };
    for (const SCase& c : cases) {
        WAVEFORMATEX format = c.format;
        DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLVOLUME, c.bytes, 0, &format};
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected) << c.bytes;
        EXPECT_EQ(buffer, nullptr);
    }

    // 100 frames make 400 bytes, and no control flags are set, so volume and notifications must be
    // refused further down.
    IDirectSoundBuffer* plain = Make(100, 0);
    void* data = nullptr;
    void* second = nullptr;
    DWORD bytes = 0;
    DWORD secondBytes = 0;
    // Offset 400 is the first byte past the end.
    EXPECT_EQ(plain->Lock(400, 4, &data, &bytes, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    // 8 bytes from 396 run over the end. Without a second pointer to take the wrapped part the
    // lock is refused; with one, the next call gives 4 bytes at the end and 4 at the start.
    EXPECT_EQ(plain->Lock(396, 8, &data, &bytes, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    ASSERT_EQ(plain->Lock(396, 8, &data, &bytes, &second, &secondBytes, 0), DS_OK);
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(secondBytes, 4u);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    IDirectSoundNotify* notify = nullptr;
    EXPECT_EQ(plain->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)),
              DSERR_NOINTERFACE);
    IDirectSoundBuffer* full = Make(100);
    // Volume only lowers, from 0 down, and pan stops at -10000, so both values are one step out of
    // range.
    EXPECT_EQ(full->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(full->SetPan(-10001), DSERR_INVALIDPARAM);
}

TEST_F(DSoundTest, APrimaryBufferTakesItsFormatOnlyAtPriorityLevel) {
    // A primary buffer is described with no size and no format; the format comes later through
    // SetFormat.
    DSBUFFERDESC desc{sizeof desc, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
    m_buffers.push_back(primary);
    WAVEFORMATEX format = Format();
    EXPECT_EQ(primary->SetFormat(&format), DS_OK);
    // The fixture asked for priority level. Lowering it now affects a buffer that already exists,
    // so the level is looked up when SetFormat is called.
    ASSERT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    EXPECT_EQ(primary->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DSERR_INVALIDCALL);
}

TEST(DSoundMachineTest, NoDeviceAndNoCodecAreAnsweredNotCrashedOn) {
    CSoundWorld world(false);
    EXPECT_GE(waveOutGetNumDevs(), 1u);  // the null output counts as a device
    DWORD codecs = 0;
    EXPECT_EQ(acmMetrics(nullptr, ACM_METRIC_COUNT_DRIVERS, &codecs), MMSYSERR_NOERROR);
    EXPECT_EQ(codecs, 1u);

    // The counts change after the first answers were given, so they must be read anew on each
    // call.
    Platform::SndSetTestDeviceCount(0);
    Platform::SndSetTestCodecCount(0);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(acmMetrics(nullptr, ACM_METRIC_COUNT_DRIVERS, &codecs), MMSYSERR_NOERROR);
    EXPECT_EQ(codecs, 0u);
    // Starts as a pointer that isn't null, to show that the failed call clears it.
    IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);
}

// A one-shot of 100 ms (8-bit mono) that sets end when it has played its last frame.
void MakeTenthOfASecond(IDirectSound* ds, HANDLE end, IDirectSoundBuffer** buffer) {
    WAVEFORMATEX format = Format(1, 8, 22050);
    // One byte is one frame here, so 2205 bytes at 22050 a second last 100 ms.
    DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME, 2205, 0, &format};
    // A failed ASSERT in a helper ends only the helper, so callers check the buffer again
    // themselves.
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, buffer, nullptr), DS_OK);
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ((*buffer)->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
    // Offsets count from 0, so 2204 is the last byte of the 2205.
    const DSBPOSITIONNOTIFY last{2204, end};
    ASSERT_EQ(notify->SetNotificationPositions(1, &last), DS_OK);
    notify->Release();
}

// The real output path: the pump feeds the null device at its own pace.
TEST(DSoundOutputTest, AOneShotPlaysThroughTheOutputDeviceAndNotifiesItsEnd) {
    // Clears the hooks earlier tests may have left, so the sound goes through the real output.
    Platform::SndResetTestHooks();
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    HANDLE end = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    IDirectSoundBuffer* buffer = nullptr;
    MakeTenthOfASecond(ds, end, &buffer);
    ASSERT_TRUE(buffer);

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    EXPECT_EQ(WaitForSingleObject(end, 5000), WAIT_OBJECT_0);
    const auto took = std::chrono::steady_clock::now() - start;
    // Half the sound's length leaves room for early notice, but refuses an output that rushes
    // through the data at once.
    EXPECT_GE(took, std::chrono::milliseconds(50));  // 100 ms of sound, played out in real time
    // Starts as playing, so a status left unwritten would fail the check for 0.
    DWORD status = DSBSTATUS_PLAYING;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    CloseHandle(end);
    buffer->Release();
    ds->Release();
}

// While nothing plays, nothing of the output wakes: the library's mixer stops and the pump waits
// for the next play, which starts both again. Every thread of the output carries a name.
TEST(DSoundOutputTest, TheMixerAndThePumpSleepWhileNothingPlaysAndWakeOnTheNextPlay) {
    Platform::SndResetTestHooks();
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    HANDLE end = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    IDirectSoundBuffer* buffer = nullptr;
    MakeTenthOfASecond(ds, end, &buffer);
    ASSERT_TRUE(buffer);
    // The pump starts and names itself on its own time, so the test waits for the name to appear.
    ASSERT_TRUE(WaitUntil([] { return ThreadsNamed("snd-pump").size() == 1; }));
    const std::vector<std::string> pump = ThreadsNamed("snd-pump");

    // The second round shows that a sleeping pump wakes again. Its id was taken once, before the
    // loop, so the same thread has to serve both rounds.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
        // The mixer must already be running when Play returns, so there is no wait here.
        EXPECT_EQ(ThreadsNamed("snd-mixer").size(), 1u) << round;
        EXPECT_EQ(WaitForSingleObject(end, 5000), WAIT_OBJECT_0) << round;
        EXPECT_TRUE(WaitUntil([] { return ThreadsNamed("snd-mixer").empty(); })) << round;
        // The pump may still be handing on the last notification as the mixer goes: the sleep is
        // measured from its first quiet 100 ms.
        EXPECT_TRUE(WaitUntil([&] {
            // Holds once the count stays the same over 100 ms; WaitUntil repeats the try until
            // then.
            const long now = VoluntarySwitches(pump[0]);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return VoluntarySwitches(pump[0]) == now;
        })) << round;
        const long before = VoluntarySwitches(pump[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // An equal count after 300 ms means the pump did not go to sleep anew, so nothing woke it.
        EXPECT_EQ(VoluntarySwitches(pump[0]), before) << round;
    }
    CloseHandle(end);
    buffer->Release();
    ds->Release();
}

// While a buffer plays, the pump looks only when something is due: a notification offset, or the
// queue to be topped up, which it keeps 80 to 160 ms ahead: about once in 70 ms here. A pump that
// looked every 40 ms would wake nearly as many times as 40 ms periods pass.
TEST(DSoundOutputTest, APlayingBufferWakesThePumpOnlyWhenSomethingIsDue) {
    Platform::SndResetTestHooks();
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    WAVEFORMATEX format = Format();
    DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLPOSITIONNOTIFY, kRate * 4, 0, &format};  // one second
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    HANDLE pass = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    IDirectSoundNotify* notify = nullptr;
    ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)), DS_OK);
    // The last byte of the one-second buffer, so the event is set once for each pass of the loop.
    const DSBPOSITIONNOTIFY last{kRate * 4 - 1, pass};
    ASSERT_EQ(notify->SetNotificationPositions(1, &last), DS_OK);
    notify->Release();
    ASSERT_TRUE(WaitUntil([] { return ThreadsNamed("snd-pump").size() == 1; }));
    const std::string pump = ThreadsNamed("snd-pump")[0];

    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Filling the queue at the start costs extra wakes, so counting begins after this pass.
    ASSERT_EQ(WaitForSingleObject(pass, 10000), WAIT_OBJECT_0);  // the first pass, from a full queue
    const long before = VoluntarySwitches(pump);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(WaitForSingleObject(pass, 10000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(pass, 10000), WAIT_OBJECT_0);
    const long wakes = VoluntarySwitches(pump) - before;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(took, std::chrono::milliseconds(1500));  // two passes, played in real time
    // Dividing the two durations gives a plain number: 2000 ms / 55 ms = 36. Waking once in 70 ms
    // makes about 28 and passes; once in 40 ms would make 50 and fail.
    EXPECT_LT(wakes, took / std::chrono::milliseconds(55)) << took.count() << " ms";
    DWORD status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    // Stops the loop before its event is closed, so no later pass signals a closed handle.
    ASSERT_EQ(buffer->Stop(), DS_OK);
    CloseHandle(pass);
    buffer->Release();
    ds->Release();
}

}  // namespace
