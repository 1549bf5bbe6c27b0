/*
 * Exercises the audio player from container bytes on disk to the samples it hands out. The fixture
 * wraps one generated tone in a stream or pack, writes it to a temporary directory, and keeps a
 * separate decoding of the same tone as the expected result. Some tests pull samples directly
 * through Seek and Fill; others call Play, advance the test clock and take what the sound buffer
 * put out. Positions are counted in frames, which are two 16-bit samples or four bytes, so the
 * helpers convert wherever vectors or byte counts are involved.
 */
#include "Lib/user/LumaviAudio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::CSoundWorld;
using Tools::SLumaviPackFaults;
using Tools::SLumaviStreamInfo;

// Three seconds at 44100 frames a second, 132300 in all. Loading decodes the first two seconds, so
// a further second is left for tests that need data not yet read.
constexpr DWORD kFrames = 3 * 44100;

// Opens the protected buffer pointer to the tests, which need it to ask the sound layer for what
// was played.
class CPlayerProbe : public CLumaviAudioPlayer {
public:
    IDirectSoundBuffer* Buffer() const { return m_pBuffer; }
};

class LumaviAudioTest : public ::testing::Test {
protected:
    // The fixture is built anew for every test, but the static decoding runs only the first time.
    // That holds because each instance asks for the same tone of kFrames; a tone of another length
    // needs its own reference, as the last test here has.
    LumaviAudioTest() : m_ogg(TestSupport::TestToneOgg(kFrames)) {
        static const std::vector<SHORT> reference = TestSupport::DecodeOggVorbis(m_ogg);
        m_reference = &reference;
    }

    // A loopEnd of 0 sets no end point: looping then happens where the data ends. The defaults
    // therefore give a stream without loop points.
    SLumaviStreamInfo Info(DWORD loopStart = 0, DWORD loopEnd = 0) const {
        SLumaviStreamInfo info;
        info.length = kFrames;
        info.loopStart = loopStart;
        info.loopEnd = loopEnd;
        return info;
    }
    std::u16string Write(const std::string& name, const std::vector<BYTE>& bytes) const {
        EXPECT_TRUE(Tools::WriteFileBytes(m_dir.File(name).string(), bytes));
        return Platform::Utf8ToUtf16(m_dir.File(name).string());
    }
    // The name is fixed, so a second call within a test replaces the first stream. A test that
    // needs two at once must call Write with its own names.
    std::u16string Stream(const SLumaviStreamInfo& info) const {
        return Write("stream.bin", Tools::MakeLumaviStream(m_ogg, info));
    }
    // Frames [first, first + count) of the reference decoding.
    std::vector<SHORT> Reference(DWORD first, DWORD count) const {
        // Frames become sample indices by doubling: first 44100 and count 44100 copy samples 88200
        // up to 176400. Nothing checks the range, so first + count must not exceed the reference's
        // frames.
        return {m_reference->begin() + first * 2, m_reference->begin() + (first + count) * 2};
    }
    static std::vector<SHORT> Samples(const std::vector<SHORT>& all, DWORD first, DWORD count) {
        return {all.begin() + first * 2, all.begin() + (first + count) * 2};
    }
    // Fills frames from the start of the stream, as the refill thread does, in quarter-sized calls.
    static std::vector<SHORT> FillFrames(CLumaviAudioPlayer& player, DWORD frames, bool loop,
                                         HRESULT* hr = nullptr) {
        // Starts as zeros, so frames after a failed call, which ends the loop below, stay silent
        // in the result.
        std::vector<SHORT> out(static_cast<size_t>(frames) * 2);
        EXPECT_EQ(player.Seek(0), S_OK);
        HRESULT result = S_OK;
        for (DWORD at = 0; at < frames && SUCCEEDED(result); at += 22050) {
            // The last call takes what remains: 133300 frames are six calls of 22050 and one of
            // 1000. Fill wants bytes, hence n * 4.
            const DWORD n = std::min<DWORD>(22050, frames - at);
            result = player.Fill(out.data() + at * 2, n * 4, loop);
        }
        // A caller that passes hr expects a failure and judges it itself; for the others a failed
        // fill fails the test.
        if (hr)
            *hr = result;
        else
            EXPECT_EQ(result, S_OK);
        return out;
    }

    // Members are destroyed in reverse order, so the log capture is still in place while the
    // directory and the sound world are torn down.
    TestSupport::LogCapture m_log;
    CSoundWorld m_world;
    TestSupport::CTempDir m_dir;
    const std::vector<BYTE>& m_ogg;
    const std::vector<SHORT>* m_reference = nullptr;
};

TEST_F(LumaviAudioTest, TheReferenceDecodingHasTheStreamsLength) {
    // Other tests slice the reference by frame number without a range check, so they depend on
    // these 264600 samples being there.
    ASSERT_EQ(m_reference->size(), kFrames * 2u);
    CLumaviAudioPlayer player;
    ASSERT_EQ(player.LoadFile(Stream(Info()).c_str(), 0), S_OK);
    EXPECT_EQ(player.GetHeader().length, kFrames);
    EXPECT_EQ(player.GetHeader().dataOffset, LUMAVI_STREAM_HEADER_SIZE);
}

// Each case damages one thing in otherwise good bytes, so the refusal can be traced to it. All
// must give the same error and leave the player closed.
TEST_F(LumaviAudioTest, DamagedStreamsAndPacksAreCorruptData) {
    const std::vector<BYTE> good = Tools::MakeLumaviStream(m_ogg, Info());
    const auto stream = [&](std::function<void(SLumaviStreamInfo&)> change) {
        SLumaviStreamInfo info = Info();
        change(info);
        return Tools::MakeLumaviStream(m_ogg, info);
    };
    const auto pack = [&](std::function<void(SLumaviPackFaults&)> change) {
        SLumaviPackFaults faults;
        change(faults);
        // Two entries, so that the first has a next one that its forged offset can overrun.
        return Tools::MakeLumaviPack({good, good}, faults);
    };
    struct SCase {
        const char* name;
        std::vector<BYTE> bytes;
        bool isPack;
    };
    std::vector<BYTE> badOgg = good;
    // The first byte after the header belongs to the Ogg data, so the header stays intact and the
    // refusal has to come from the sound data.
    badOgg[LUMAVI_STREAM_HEADER_SIZE] ^= 0xFF;  // "OggS" no more
    const SCase cases[] = {
        {"reserved word 1", stream([](auto& i) { i.faults.reserved = 1; }), false},
        {"signature", stream([](auto& i) { i.faults.signature = "LUMAVI"; }), false},
        {"first tag", stream([](auto& i) { i.faults.wrongTag1 = true; }), false},
        {"second tag", stream([](auto& i) { i.faults.wrongTag2 = true; }), false},
        {"first CRC", stream([](auto& i) { i.faults.wrongLeadCrc = true; }), false},
        {"key changed after its CRC", stream([](auto& i) { i.faults.changeKeyAfterCrc = true; }), false},
        {"loop end at the loop start", stream([](auto& i) { i.loopStart = i.loopEnd = 1000; }), false},
        {"loop end before the loop start", stream([](auto& i) { i.loopStart = 2000, i.loopEnd = 1000; }),
         false},
        {"loop end past the stream", stream([](auto& i) { i.loopEnd = kFrames + 1; }), false},
        {"loop start at the end", stream([](auto& i) { i.loopStart = kFrames; }), false},
        {"not Ogg Vorbis", badOgg, false},
        {"pack signature", pack([](auto& f) { f.signature = "LUMAVi"; }), true},
        {"pack reserved word", pack([](auto& f) { f.reserved = 2; }), true},
        {"pack second tag", pack([](auto& f) { f.wrongTag2 = true; }), true},
        {"pack count CRC", pack([](auto& f) { f.wrongCountCrc = true; }), true},
        {"entry CRC", pack([](auto& f) { f.wrongEntryCrc = 0; }), true},
        {"entry offset 0", pack([](auto& f) {
             f.entryOffset = {{0, 0}};
         }),
         true},
        {"entry inside the table", pack([](auto& f) {
             // Entry 0 is said to start at byte 26, where the pack's own table still lies.
             f.entryOffset = {{0, 26}};
         }),
         true},
        {"entry past the next one", pack([](auto& f) {
             f.entryOffset = {{0, 0x7FFFFFF0}};
         }),
         true},
    };
    for (const SCase& c : cases) {
        // A fresh player for each case, so that nothing left from an earlier load can affect the
        // result.
        CLumaviAudioPlayer player;
        const std::u16string path = Write("case.bin", c.bytes);
        const HRESULT hr =
            c.isPack ? LoadLumaviFromPack(&player, path.c_str(), 0, 0) : player.LoadFile(path.c_str(), 0);
        EXPECT_EQ(hr, LUMAVI_E_CORRUPT) << c.name;
        EXPECT_FALSE(player.IsOpen()) << c.name;
        EXPECT_FALSE(player.IsPlaying()) << c.name;
    }
}

TEST_F(LumaviAudioTest, APackEntryOutOfRangeIsNotFound) {
    const std::vector<BYTE> good = Tools::MakeLumaviStream(m_ogg, Info());
    // Five entries have indices 0 to 4, so 5 is the first one out of range.
    const std::u16string path = Write("pack.bin", Tools::MakeLumaviPack({good, good, good, good, good}));
    CLumaviAudioPlayer player;
    EXPECT_EQ(LoadLumaviFromPack(&player, path.c_str(), 5, 0), LUMAVI_E_NOT_FOUND);
    EXPECT_FALSE(player.IsOpen());
    ASSERT_EQ(LoadLumaviFromPack(&player, path.c_str(), 4, 1), S_OK);  // the last one reaches the file's end
    EXPECT_EQ(player.GetHeader().length, kFrames);
    EXPECT_EQ(LoadLumaviFromPack(nullptr, path.c_str(), 0, 0), E_INVALIDARG);
}

// Loop 44100..88200 of 16-bit stereo: decoded up to byte 352800, then on from frame 44100.
TEST_F(LumaviAudioTest, ALoopingStreamPlaysToItsLoopEndAndGoesOnFromItsLoopStart) {
    CLumaviAudioPlayer player;
    ASSERT_EQ(player.LoadFile(Stream(Info(44100, 88200)).c_str(), 1), S_OK);  // loops make it streamed
    // These 176400 frames are one run to the loop end at 88200 and two passes of 44100. With calls
    // of 22050 frames, each jump back falls exactly between two calls.
    const std::vector<SHORT> out = FillFrames(player, 88200 + 2 * 44100, true);
    EXPECT_EQ(Samples(out, 0, 88200), Reference(0, 88200));
    EXPECT_EQ(Samples(out, 88200, 44100), Reference(44100, 44100));
    EXPECT_EQ(Samples(out, 132300, 44100), Reference(44100, 44100));
}

TEST_F(LumaviAudioTest, ALoopEndOfZeroRestartsAtTheLoopStartWhenTheDataEnds) {
    CLumaviAudioPlayer player;
    ASSERT_EQ(player.LoadFile(Stream(Info(22050, 0)).c_str(), 0), S_OK);
    // The data ends at frame 132300, and the 22050 frames after it must come from the loop start,
    // not from the beginning.
    const std::vector<SHORT> out = FillFrames(player, kFrames + 22050, true);
    EXPECT_EQ(Samples(out, 0, kFrames), Reference(0, kFrames));
    EXPECT_EQ(Samples(out, kFrames, 22050), Reference(22050, 22050));
}

TEST_F(LumaviAudioTest, TheStreamPlayedOnceEndsInSilence) {
    CLumaviAudioPlayer player;
    ASSERT_EQ(player.LoadFile(Stream(Info(22050, 0)).c_str(), 0), S_OK);
    // With loop false the loop start of 22050 has no effect. Running past the end is no failure:
    // the fill still returns S_OK, and the last 1000 frames are 2000 zero samples.
    const std::vector<SHORT> out = FillFrames(player, kFrames + 1000, false);
    EXPECT_EQ(Samples(out, 0, kFrames), Reference(0, kFrames));
    EXPECT_EQ(Samples(out, kFrames, 1000), std::vector<SHORT>(2000, 0));
}

// A header that claims more than the data holds, looping from where the data ends: the loop
// decodes nothing, and the fill reports it instead of spinning.
TEST_F(LumaviAudioTest, ALoopThatDecodesNothingIsReportedNotSpunOn) {
    // The claimed length of 264600 lets the loop start of 132300 pass the header check, which
    // refuses a start at the stream's end. The seventh fill then finds no data before or after the
    // jump.
    SLumaviStreamInfo info = Info(kFrames, 0);
    info.length = 2 * kFrames;
    CLumaviAudioPlayer player;
    ASSERT_EQ(player.LoadFile(Stream(info).c_str(), 0), S_OK);
    HRESULT hr = S_OK;
    FillFrames(player, kFrames + 44100, true, &hr);
    EXPECT_EQ(hr, LUMAVI_E_CORRUPT);
}

// Reads that fail under the decoder: playing on ends the stream as at its end, and a seek, which
// must read, reports the read fault.
TEST_F(LumaviAudioTest, AStreamWhoseFileIsCutShortEndsAndItsSeekReportsAReadFault) {
    CLumaviAudioPlayer player;
    ASSERT_EQ(player.LoadFile(Stream(Info()).c_str(), 0), S_OK);  // its first two seconds decoded
    std::filesystem::resize_file(m_dir.File("stream.bin"), 4096);
    // Filled with ones, so the zero found at the end must have been written by Fill. The request
    // covers the third second, which loading had not decoded yet.
    std::vector<SHORT> next(44100 * 2, 1);
    EXPECT_EQ(player.Fill(next.data(), static_cast<DWORD>(next.size() * 2), false), S_OK);
    EXPECT_EQ(next.back(), 0);
    // The low word 0x1E is the Win32 code ERROR_READ_FAULT.
    EXPECT_EQ(player.Seek(0), MakeHr(0x8007001E));
}

// A page lost mid-stream: the stream plays on past the hole with the frames of the pages after
// it, to their end, as common players do.
TEST_F(LumaviAudioTest, AStreamPlaysOnPastADamagedPage) {
    CLumaviAudioPlayer player;
    const std::u16string path = Write("hole.bin", Tools::MakeLumaviStream(TestSupport::WithDamagedMiddlePage(m_ogg), Info()));
    ASSERT_EQ(player.LoadFile(path.c_str(), 0), S_OK);
    const std::vector<SHORT> out = FillFrames(player, kFrames, false);
    // The beginning lies before the lost page and must match in place. The end is only searched
    // for, since missing frames can shift what follows them.
    EXPECT_EQ(Samples(out, 0, 4096), Reference(0, 4096));
    EXPECT_TRUE(TestSupport::HoldsTail(out, *m_reference, 8192));
    EXPECT_TRUE(m_log.HasRecord("hole"));
}

TEST_F(LumaviAudioTest, ALoopingStreamCannotBeStaticWithCopies) {
    CLumaviAudioPlayer player;
    // With a count of 1 a looping stream is quietly streamed instead, but three copies cannot be
    // had that way, so the load is refused. The player stays usable for the next load.
    EXPECT_EQ(player.LoadFile(Stream(Info(0, 88200)).c_str(), 3), LUMAVI_E_COPIES);
    EXPECT_FALSE(player.IsOpen());
    ASSERT_EQ(player.LoadFile(Stream(Info()).c_str(), 3), S_OK);  // without loop points it can
    ASSERT_EQ(player.Play(false), S_OK);
    EXPECT_TRUE(player.IsPlaying());
}

// A static sound is decoded once into its buffer, which alone plays it from then on: every play
// is the whole sound, and the decoder is no longer there to be asked.
TEST_F(LumaviAudioTest, AStaticSoundPlaysWholeFromItsBufferEachTime) {
    const std::u16string path = Stream(Info());
    CPlayerProbe player;
    ASSERT_EQ(player.LoadFile(path.c_str(), 1), S_OK);
    EXPECT_TRUE(player.IsOpen());
    // With the file gone, both rounds below can only be played from the buffer.
    EXPECT_TRUE(std::filesystem::remove(Platform::Utf16ToUtf8(path)));
    EXPECT_EQ(player.Seek(0), E_FAIL);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(player.Play(false), S_OK);
        // Runs 4410 frames, a tenth of a second, past the end so that the sound has surely
        // stopped. The output may thus be longer than the sound, and only its first kFrames are
        // compared.
        CSoundWorld::Advance(kFrames + 4410);
        EXPECT_FALSE(player.IsPlaying()) << round;
        std::vector<SHORT> out;
        ASSERT_TRUE(Platform::SndTakeTestOutput(player.Buffer(), &out));
        ASSERT_GE(out.size(), static_cast<size_t>(kFrames) * 2) << round;
        EXPECT_EQ(Samples(out, 0, kFrames), Reference(0, kFrames)) << round;
    }
    player.Close();
    EXPECT_FALSE(player.IsOpen());
}

// The whole chain on the test clock: a stream opened fresh and played looping, with its loop
// inside the first two seconds that the ring holds before anything plays.
TEST_F(LumaviAudioTest, AFreshStreamPlayedLoopingLoopsWithinItsFirstRing) {
    const std::vector<BYTE>& ogg = TestSupport::TestToneOgg(44100);
    const std::vector<SHORT> reference = TestSupport::DecodeOggVorbis(ogg);
    ASSERT_EQ(reference.size(), 88200u);
    SLumaviStreamInfo info;
    info.length = 44100;
    info.loopStart = 11025;
    // The loop is 22050 frames long and ends at 33075, in the middle of a 22050-frame quarter, so
    // the jump back has to happen inside a fill.
    info.loopEnd = 33075;
    CPlayerProbe player;
    ASSERT_EQ(player.LoadFile(Write("short.bin", Tools::MakeLumaviStream(ogg, info)).c_str(), 0), S_OK);
    ASSERT_EQ(player.Play(true), S_OK);
    CSoundWorld::Advance(3 * 44100);
    EXPECT_TRUE(player.IsPlaying());
    std::vector<SHORT> out;
    ASSERT_TRUE(Platform::SndTakeTestOutput(player.Buffer(), &out));
    ASSERT_EQ(out.size(), 3u * 44100 * 2);
    const std::vector<SHORT> loop(reference.begin() + 11025 * 2, reference.begin() + 33075 * 2);
    EXPECT_EQ(Samples(out, 0, 33075), std::vector<SHORT>(reference.begin(), reference.begin() + 33075 * 2));
    // Whole passes start at 33075, 55125, 77175 and 99225. The 11025 frames left after 121275 are
    // an unfinished pass and are not compared.
    for (DWORD at = 33075; at + 22050 <= 3 * 44100; at += 22050)
        EXPECT_EQ(Samples(out, at, 22050), loop) << at;
}

}  // namespace
