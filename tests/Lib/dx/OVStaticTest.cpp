/*
 * Loads Ogg Vorbis tones into sound buffers, plays them in a test sound world whose time moves
 * through Advance, and checks cursors, volumes, states and samples. A COVStatic is loaded from a
 * path or from a handle; a COVlist is created, its first sound loaded, and Duplicate then makes
 * the copies that Play starts in turn. Other tests feed damaged streams, call the read, seek, tell
 * and close callbacks directly, and load the effects of the sample data. The helpers at the top
 * forge a page whose checksum is still right.
 */
#include "Lib/dx/OVStatic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Lib/app/File.h"
#include "Lib/app/PavoArc.h"
#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::CSoundWorld;

constexpr DWORD kFrames = 44100;

// Ogg's page checksum: CRC-32, polynomial 0x04C11DB7, no reflection, over the page with its
// checksum field zero.
DWORD OggPageCrc(const BYTE* page, size_t size) {
    DWORD crc = 0;
    for (size_t i = 0; i < size; ++i) {
        // Bytes 22 to 25 hold the checksum itself and count as zero, so the page can be passed as
        // it stands. Each byte enters at the top because the shifts below go left.
        crc ^= static_cast<DWORD>(i >= 22 && i < 26 ? 0 : page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The last page's granule position replaced, its checksum made to match.
std::vector<BYTE> WithLastGranule(std::vector<BYTE> ogg, ULONGLONG granule) {
    size_t at = ogg.size();
    // Searches backwards for "OggS", the mark that begins each page. The decrement in the
    // condition leaves at on the 'O' of the last page. The stream must hold at least one page.
    while (at-- > 0 && !(ogg[at] == 'O' && ogg[at + 1] == 'g' && ogg[at + 2] == 'g' && ogg[at + 3] == 'S')) {
    }
    // The granule position is eight bytes from offset 6, lowest byte first.
    for (int i = 0; i < 8; ++i)
        ogg[at + 6 + i] = static_cast<BYTE>(granule >> (8 * i));
    // Must come after the granule is written, since the checksum covers it. The last page runs to
    // the end of the data, so the rest of the vector is its length. With a wrong checksum the page
    // would count as damaged and its granule would never be read.
    const DWORD crc = OggPageCrc(ogg.data() + at, ogg.size() - at);
    for (int i = 0; i < 4; ++i)
        ogg[at + 22 + i] = static_cast<BYTE>(crc >> (8 * i));
    return ogg;
}

class OVStaticTest : public ::testing::Test {
protected:
    // Returns the path for LoadFile. The name is widened character by character, which is right
    // for ASCII names only.
    std::u16string Write(const std::string& name, const std::vector<BYTE>& bytes) {
        EXPECT_TRUE(Tools::WriteFileBytes(m_dir.File(name).string(), bytes));
        return m_dir.U16() + u"/" + std::u16string(name.begin(), name.end());
    }

    // The play cursor is a byte offset into the buffer, not a frame count.
    static DWORD Cursor(COVStatic* sound) {
        DWORD play = 0;
        EXPECT_EQ(sound->GetBuffer()->GetCurrentPosition(&play, nullptr), DS_OK);
        return play;
    }

    // Declared first, so it is built before the other members and destroyed after them, and
    // messages from their set-up and teardown fall within its life.
    TestSupport::LogCapture m_log;
    TestSupport::CTempDir m_dir;
    CSoundWorld m_world;
};

TEST_F(OVStaticTest, ThreeCopiesPlayRoundRobinAndTheFourthRestartsTheFirst) {
    COVlist list;
    ASSERT_TRUE(list.Create(3));
    // Only the first sound is loaded from the file; the other two get theirs from Duplicate.
    ASSERT_EQ(list.Get(0)->LoadFile(Write("hit.ogg", TestSupport::TestToneOgg(kFrames)).c_str()), 0);
    ASSERT_TRUE(list.Duplicate());
    for (DWORD i = 0; i < 3; ++i) {
        ASSERT_TRUE(list.Play(-600, false));
        EXPECT_TRUE(list.Get(i)->IsPlaying()) << i;
        // The three steps add up to 3000 of the 44100 frames, so every copy is still playing when
        // the fourth play comes.
        CSoundWorld::Advance(1000);
    }
    LONG volume = 0;
    ASSERT_EQ(list.Get(1)->GetBuffer()->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -600);
    ASSERT_GT(Cursor(list.Get(0)), 0u);
    // All copies are busy, so the turn comes back to the first one, which starts over while the
    // second keeps its place. Volume 0 means no attenuation, so the samples compared below are not
    // scaled as they would be at -600.
    ASSERT_TRUE(list.Play(0, false));
    EXPECT_EQ(Cursor(list.Get(0)), 0u);  // from the beginning again
    EXPECT_TRUE(list.Get(0)->IsPlaying());
    EXPECT_GT(Cursor(list.Get(1)), 0u);

    // The copies play the decoded stream.
    std::vector<SHORT> played;
    // Takes away what was played before the restart, so that the next take begins with the first
    // frame of the stream.
    ASSERT_TRUE(Platform::SndTakeTestOutput(list.Get(0)->GetBuffer(), &played));  // the first play's
    // 500 frames of two channels are the 1000 samples compared below.
    CSoundWorld::Advance(500);
    ASSERT_TRUE(Platform::SndTakeTestOutput(list.Get(0)->GetBuffer(), &played));
    const std::vector<SHORT> decoded = TestSupport::DecodeOggVorbis(TestSupport::TestToneOgg(kFrames));
    ASSERT_GE(played.size(), 1000u);
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + 1000, decoded.begin()));

    EXPECT_TRUE(list.StopAll());
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_FALSE(list.Get(i)->IsPlaying()) << i;
}

TEST_F(OVStaticTest, ASingleSoundThatPlaysIsNotRestarted) {
    COVlist list;
    ASSERT_TRUE(list.Create(1));
    ASSERT_EQ(list.Get(0)->LoadFile(Write("one.ogg", TestSupport::TestToneOgg(kFrames)).c_str()), 0);
    ASSERT_TRUE(list.Duplicate());
    ASSERT_TRUE(list.Play(0, false));
    CSoundWorld::Advance(2000);
    const DWORD cursor = Cursor(list.Get(0));
    // With a single copy, Play succeeds but leaves a playing sound alone. No time passes between
    // the two readings, so the cursor must be exactly equal.
    ASSERT_TRUE(list.Play(0, false));
    EXPECT_EQ(Cursor(list.Get(0)), cursor);
    COVlist empty;
    EXPECT_FALSE(empty.Create(0));
    EXPECT_FALSE(empty.Play(0, false));
}

TEST_F(OVStaticTest, ASoundPlaysAtItsOwnRate) {
    COVStatic sound;
    ASSERT_EQ(sound.LoadFile(Write("low.ogg", TestSupport::TestToneOgg(11025, 22050, 1)).c_str()), 0);
    const WAVEFORMATEX format = sound.GetFormat();
    EXPECT_EQ(DWORD{format.nSamplesPerSec}, 22050u);
    EXPECT_EQ(WORD{format.nChannels}, 1);
    // 11025 frames of one 16-bit channel.
    EXPECT_EQ(sound.GetBufferSize(), 11025u * 2);
    ASSERT_EQ(sound.PlayBuffer(false), 0);
    // 6615 frames at 22050 Hz are 0.3 s of a tone that lasts 0.5 s; at 44100 Hz it would have
    // ended after 0.25 s. The second step brings the total to 12127 frames, past the 11025 of the
    // tone.
    CSoundWorld::Advance(11025 * 6 / 10, 22050);
    EXPECT_TRUE(sound.IsPlaying());  // at twice its rate it would have ended
    CSoundWorld::Advance(11025 / 2, 22050);
    EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(OVStaticTest, VolumesOutsideTheRangeChangeNothing) {
    COVStatic sound;
    EXPECT_EQ(sound.SetVolume(-300), 0);  // no buffer yet
    ASSERT_EQ(sound.LoadFile(Write("v.ogg", TestSupport::TestToneOgg(4410)).c_str()), 0);
    // SetVolume answers 1 when the volume was set and 0 when nothing changed. The two values that
    // follow lie just outside the range of -10000 to 0, so the buffer must keep -300.
    EXPECT_EQ(sound.SetVolume(-300), 1);
    EXPECT_EQ(sound.SetVolume(100), 0);
    EXPECT_EQ(sound.SetVolume(-10001), 0);
    LONG volume = 0;
    ASSERT_EQ(sound.GetBuffer()->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -300);
}

TEST_F(OVStaticTest, DamagedStreamsAreRefusedAndLeaveTheSoundEmpty) {
    const std::vector<BYTE>& good = TestSupport::TestToneOgg(kFrames * 2);
    // make builds the bytes of a case only when it runs, and logged is a part of the message that
    // has to appear in the log.
    struct SCase {
        const char* name;
        std::function<std::vector<BYTE>()> make;
        const char* logged;
    };
    // The forged granule claims 2^39 - 1 frames, more bytes than a DWORD can count. Its page
    // checksum is right, so this stream gets past opening and is refused for its length, which is
    // why its message differs from the others.
    const SCase cases[] = {
        {"not Ogg", [] { return std::vector<BYTE>(400, 0x5A); }, "ov_open_callbacks でエラー。"},
        {"a damaged set-up header",
         [&] {
             std::vector<BYTE> ogg = good;
             for (size_t i = 200; i < 264; ++i)
                 ogg[i] ^= 0xFF;
             return ogg;
         },
         "ov_open_callbacks でエラー。"},
        {"a length past any buffer", [&] { return WithLastGranule(good, 0x7FFFFFFFFFull); },
         "Ogg Vorbis length refused"},
        {"cut before its audio", [&] { return std::vector<BYTE>(good.begin(), good.begin() + 200); },
         "ov_open_callbacks でエラー。"},
    };
    for (const SCase& c : cases) {
        COVStatic sound;
        EXPECT_EQ(sound.LoadFile(Write("bad.ogg", c.make()).c_str()), -1) << c.name;
        EXPECT_FALSE(sound.HasBuffer()) << c.name;
        EXPECT_EQ(sound.PlayBuffer(false), -1) << c.name;
        bool found = false;
        for (const auto& line : m_log.Lines())
            found |= line.text.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found) << c.name;
    }
    COVStatic sound;
    EXPECT_EQ(sound.LoadFile(nullptr), -1);
    EXPECT_EQ(sound.LoadFile((m_dir.U16() + u"/missing.ogg").c_str()), -1);
}

// A page lost mid-stream: the sound loads with the frames of the pages after the hole.
TEST_F(OVStaticTest, ADamagedPageIsSkippedAndTheSoundPlaysOn) {
    const std::vector<BYTE>& good = TestSupport::TestToneOgg(kFrames * 4);
    COVStatic sound;
    ASSERT_EQ(sound.LoadFile(Write("hole.ogg", TestSupport::WithDamagedMiddlePage(good)).c_str()), 0);
    ASSERT_TRUE(sound.HasBuffer());
    void* first = nullptr;
    DWORD bytes = 0;
    // With DSBLOCK_ENTIREBUFFER the size argument is ignored, so 0 locks the whole buffer.
    ASSERT_EQ(sound.GetBuffer()->Lock(0, 0, &first, &bytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    const auto* samples = static_cast<const SHORT*>(first);
    // The samples are copied because the pointer from Lock may not be used after Unlock. Two bytes
    // make one sample.
    const std::vector<SHORT> decoded(samples, samples + bytes / 2);
    sound.GetBuffer()->Unlock(first, bytes, nullptr, 0);
    // The lost page leaves out frames, so what follows it no longer sits at the same offset as in
    // the whole stream. The check therefore looks at the tail.
    EXPECT_TRUE(TestSupport::HoldsTail(decoded, TestSupport::DecodeOggVorbis(good), 8192));
    EXPECT_TRUE(m_log.HasRecord("hole"));
}

// An archive entry: the window lies inside a larger file and the caller keeps the handle.
TEST_F(OVStaticTest, AWindowOfALargerFileDecodesAndTheCallerKeepsItsHandle) {
    const std::vector<BYTE>& ogg = TestSupport::TestToneOgg(8820);
    // The 0xEE bytes before and after the stream are not Ogg data, so the load works only if it
    // keeps to the window.
    std::vector<BYTE> archive(100, 0xEE);
    archive.insert(archive.end(), ogg.begin(), ogg.end());
    archive.insert(archive.end(), 50, 0xEE);
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(OpenFileHandle(&file, Write("arc.bin", archive).c_str(), true, false, false), S_OK);
    const LONGLONG start = 100;
    // The window begins at the handle's current position, and LoadFromHandle is given only its
    // length.
    ASSERT_EQ(SetFilePosition(file, &start, FILE_BEGIN), S_OK);
    COVStatic sound;
    ASSERT_EQ(sound.LoadFromHandle(file, static_cast<DWORD>(ogg.size()), true), 0);
    // 8820 frames of two 16-bit channels, four bytes a frame.
    EXPECT_EQ(sound.GetBufferSize(), 8820u * 4);
    sound.Release();
    EXPECT_TRUE(CloseHandle(file));  // still the caller's
}

TEST_F(OVStaticTest, TheCallbacksStayInsideTheirWindow) {
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_EQ(OpenFileHandle(&file, Write("w.bin", std::vector<BYTE>(1000, 7)).c_str(), true, false, false),
              S_OK);
    // The window covers bytes 100 to 599 of a file of 1000, so a callback that strayed outside it
    // would still find bytes to read. Positions count from the start of the window.
    SOVSource source{file, 100, 500, true};
    BYTE buffer[2000];
    // The steps share one source and build on each other, so their order matters; tell is the
    // position after each. From 496 a read of ten bytes gets the four that are left. Reading items
    // of three bytes from 0 gives 166 whole items, 498 bytes of the 500, and 98 back from there is
    // 400. A refused seek leaves the position where it was.
    const struct {
        const char* step;
        std::function<long()> run;
        long result;
        long tell;
    } steps[] = {
        {"seek to the end - 4", [&] { return OVSourceSeek(&source, -4, SEEK_END); }, 0, 496},
        {"read ten bytes", [&] { return static_cast<long>(OVSourceRead(buffer, 1, 10, &source)); }, 4, 500},
        {"read at the end", [&] { return static_cast<long>(OVSourceRead(buffer, 1, 10, &source)); }, 0, 500},
        {"seek past the end", [&] { return OVSourceSeek(&source, 501, SEEK_SET); }, -1, 500},
        {"seek before the start", [&] { return OVSourceSeek(&source, -501, SEEK_CUR); }, -1, 500},
        {"seek forward from the end", [&] { return OVSourceSeek(&source, 1, SEEK_END); }, -1, 500},
        {"seek to the start", [&] { return OVSourceSeek(&source, 0, SEEK_SET); }, 0, 0},
        {"read whole items only", [&] { return static_cast<long>(OVSourceRead(buffer, 3, 1000, &source)); },
         166, 498},
        {"seek back from here", [&] { return OVSourceSeek(&source, -98, SEEK_CUR); }, 0, 400},
        {"an unknown origin", [&] { return OVSourceSeek(&source, 0, 7); }, -1, 400},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.run(), s.result) << s.step;
        EXPECT_EQ(OVSourceTell(&source), s.tell) << s.step;
    }
    EXPECT_EQ(OVSourceClose(&source), 0);
    EXPECT_EQ(source.handle, INVALID_HANDLE_VALUE);
}

// The sample game's battle effects load as the sprite-animation player loads them: three copies
// of an archive entry, and the loose stand-in for an effect that does not load.
TEST_F(OVStaticTest, TheSampleBattleEffectsLoadFromTheirArchive) {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    // Without the variable the data is looked for under the current directory.
    const std::filesystem::path data = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(data / "BtlSe.arc")) << "the sample data is built with the program";
    const std::u16string archive = Platform::Utf8ToUtf16((data / "BtlSe.arc").string());
    for (const char16_t* name : {u"slash.ogg", u"hit.ogg", u"heal.ogg", u"howl.ogg", u"mist.ogg"}) {
        HANDLE entry = INVALID_HANDLE_VALUE;
        SPavoEntryInfo info{};
        ASSERT_EQ(PavoOpenEntry(&entry, archive.c_str(), name, nullptr, &info, false), PAVO_OK);
        COVlist list;
        ASSERT_TRUE(list.Create(3));
        // The opened entry is a window of the archive: the handle stands at its data and info
        // gives its length.
        EXPECT_EQ(list.Get(0)->LoadFromHandle(entry, info.dataSize, true), 0);
        EXPECT_TRUE(list.Duplicate());
        EXPECT_TRUE(list.Play(0, false));
        EXPECT_TRUE(list.Get(0)->IsPlaying());
        // LoadFromHandle leaves the handle open, so it is closed here for each entry.
        CloseHandle(entry);
    }
    COVStatic fallback;
    EXPECT_EQ(fallback.LoadFile(Platform::Utf8ToUtf16((data / "BtlSe" / "se0000.ogg").string()).c_str()), 0);
}

}  // namespace
