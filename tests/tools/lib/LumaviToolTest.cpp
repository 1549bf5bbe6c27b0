/*
 * Follows sound data from its sources to the player. Scores are rendered to PCM and WAVE files
 * built in memory are read back, both by calling the library directly; then the command-line tool
 * writes files that CLumaviAudioPlayer and an Ogg decoder have to open. The small byte helpers
 * build the WAVE files from the inside out: values, chunks, then the RIFF frame. Tests that use a
 * player create the log capture and the sound world first, so these outlive it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Lib/user/LumaviAudio.h"
#include "Platform/win/CodePage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tools/lib/LumaviWriter.h"
#include "tools/lib/ToneScore.h"

namespace {

using TestSupport::BinDir;

TEST(ToneScoreTest, RendersTonesSequencesAndLoopPoints) {
    Tools::SPcm pcm;
    Tools::SScoreLoop loop;
    std::string error;
    // One second at 8000 Hz gives 8000 frames, and loop points are turned from seconds into
    // frames: 0.25 * 8000 = 2000 and 0.75 * 8000 = 6000.
    ASSERT_TRUE(
        Tools::RenderScore("rate 8000\nchannels 1\nloop 0.25 0.75  # seconds\n"
                           "tone 0 1 sine A4 0.5 attack=0.001 release=0.001\n",
                           &pcm, &loop, &error))
        << error;
    ASSERT_EQ(pcm.Frames(), 8000u);
    EXPECT_EQ(loop.start, 2000u);
    EXPECT_EQ(loop.end, 6000u);
    int peak = 0;
    int crossings = 0;
    // Starts at 1 because each sample is compared with the one before it.
    for (size_t i = 1; i < pcm.samples.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(pcm.samples[i])));
        crossings += (pcm.samples[i - 1] < 0) != (pcm.samples[i] < 0);
    }
    // Half of full scale is about 16384. A4 is 440 Hz and a sine changes sign twice per period, so
    // one second has about 880 changes; the tolerances leave room for the attack, the release and
    // the ends.
    EXPECT_NEAR(peak, 16384, 200);
    EXPECT_NEAR(crossings, 880, 4);

    // Holds and rests move the next note; C#5 is a note, not a comment.
    ASSERT_TRUE(Tools::RenderScore("channels 2\nseq 0 0.5 square 0.3 C#5*2 - A4\n", &pcm, &loop, &error))
        << error;
    // The held note takes two steps of half a second, the rest one and A4 one: 4 * 0.5 = 2
    // seconds, at the 44100 Hz used when the score names no rate.
    EXPECT_EQ(pcm.Frames(), 2u * 44100);
    // Samples of the two channels alternate, so frame n begins at index 2 * n. Frame 66150 is at
    // 1.5 seconds and frame 70000 at about 1.59.
    EXPECT_EQ(pcm.samples[2 * 66150], 0);  // the rest
    EXPECT_NE(pcm.samples[2 * 70000], 0);  // A4 in the last half second

    // Among these are an unknown note, command and wave form, a score that sets a rate and plays
    // nothing, a volume of 2 and a third channel.
    for (const char* bad : {"tone 0 1 sine H4 0.5\n", "hum 0 1\n", "tone 0 1 pulse A4 0.5\n", "rate 44100\n",
                            "tone 0 1 sine A4 2\n", "channels 3\ntone 0 1 sine A4 0.5\n"}) {
        error.clear();
        EXPECT_FALSE(Tools::RenderScore(bad, &pcm, &loop, &error)) << bad;
        EXPECT_NE(error.find("line"), std::string::npos) << bad;
    }
    // Numbers beyond what their fields hold, or no numbers at all, are refused at their line.
    const struct {
        const char* score;
        const char* error;
    } refused[] = {
        {"tone 0 1 sine A4 0.5\nrate 1e10\n", "line 2: rate 1e10 out of range"},
        {"rate -8000\n", "line 1: rate -8000 out of range"},
        {"channels 65538\ntone 0 1 sine A4 0.5\n", "line 1: channels 65538 is not 1 or 2"},
        {"rate nan\n", "line 1: rate nan out of range"},
        {"tone nan 1 sine A4 0.5\n", "a bad note"},
        {"length nan\n", "length out of range"},
        {"loop -1e300 1\ntone 0 1 sine A4 0.5\n", "loop point out of range"},
    };
    for (const auto& r : refused) {
        error.clear();
        EXPECT_FALSE(Tools::RenderScore(r.score, &pcm, &loop, &error)) << r.score;
        EXPECT_NE(error.find(r.error), std::string::npos) << r.score << ": " << error;
    }
}

// The command-line tool, as the sample game's build runs it.
std::string Le(DWORD v, int bytes) {
    // Low byte first: 0x1234 in two bytes is 34 12. The cast keeps the low eight bits of each
    // shifted value. At most 4 bytes may be asked for, as a 32-bit value must not be shifted by
    // 32.
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}
// A given size replaces only the number in the header, not the body, so a chunk can announce a
// length it does not have. No padding is added after an odd body; the caller appends it, as the
// LIST case does.
std::string Chunk(const char* tag, const std::string& body, std::optional<DWORD> size = {}) {
    return tag + Le(size.value_or(static_cast<DWORD>(body.size())), 4) + body;
}
// A fmt body of 16-bit PCM at 8000 Hz; extensible: WAVE_FORMAT_EXTENSIBLE with that sub-format.
std::string Fmt(WORD channels, std::optional<WORD> extensible = {}) {
    const WORD tag = extensible ? 0xFFFE : 1;
    // The body has 16 bytes. For two channels the byte rate is 8000 * 2 * 2 = 32000 and a frame
    // takes 4 bytes.
    std::string body = Le(tag, 2) + Le(channels, 2) + Le(8000, 4) + Le(8000 * 2 * channels, 4) +
                       Le(2 * channels, 2) + Le(16, 2);
    // The 22 counts the bytes after it: 2 + 4 + 2 + 14. The tail needs its explicit length because
    // it begins with a zero byte, where a plain C string would end.
    if (extensible)
        body += Le(22, 2) + Le(16, 2) + Le(channels == 2 ? 3 : 4, 4) + Le(*extensible, 2) +
                std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return Chunk("fmt ", body);
}
// A size of 0 means the true one: the four bytes of "WAVE" plus the chunks.
std::string Riff(const std::string& chunks, DWORD size = 0) {
    return "RIFF" + Le(size ? size : static_cast<DWORD>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// WAVE files as common tools write them: extensible PCM, a placeholder data size (written to a
// pipe), data before fmt and chunks the reader passes over; and what it must refuse.
TEST(LumaviWavTest, ReadsWaveFilesAsCommonToolsWriteThem) {
    // The same eight bytes serve as four mono samples or two stereo frames, so one expected list
    // fits both. 0xFEDC and 0x8000 are negative as 16-bit samples, which shows that the sign is
    // kept.
    const std::string samples = Le(0x1234, 2) + Le(0xFEDC, 2) + Le(7, 2) + Le(0x8000, 2);
    const std::vector<SHORT> expected = {0x1234, static_cast<SHORT>(0xFEDC), 7, static_cast<SHORT>(0x8000)};
    // In the case cut short, Fmt(1) is 24 bytes long with its header; keeping 20 leaves 12 of the
    // 16 bytes that the chunk announces.
    const struct {
        const char* what;
        std::string file;
        WORD channels;  // 0: refused
        const char* why;
    } cases[] = {
        {"plain PCM", Riff(Fmt(2) + Chunk("data", samples)), 2, ""},
        {"extensible PCM", Riff(Fmt(1, WORD{1}) + Chunk("data", samples)), 1, ""},
        {"placeholder sizes", Riff(Fmt(1) + Chunk("data", samples, 0xFFFFFFFF), 0xFFFFFFFF), 1, ""},
        {"placeholder sizes, espeak-ng", Riff(Fmt(1) + Chunk("data", samples, 0x7FFFFFFF), 0x7FFFFFFF), 1, ""},
        {"data before fmt", Riff(Chunk("LIST", "abc") + std::string(1, '\0') + Chunk("data", samples) + Fmt(2)), 2, ""},
        {"extensible float", Riff(Fmt(1, WORD{3}) + Chunk("data", samples)), 0, "PCM"},
        {"no fmt", Riff(Chunk("data", samples)), 0, "no fmt chunk"},
        {"no data", Riff(Fmt(1)), 0, "no data chunk"},
        {"fmt past the end", Riff(Fmt(1).substr(0, 20)), 0, "past the end"},
        {"not RIFF", "RIFX" + Riff("").substr(4), 0, "not a RIFF WAVE file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Tools::SPcm pcm;
        std::string error;
        const bool read = Tools::ReadWav(std::vector<BYTE>(c.file.begin(), c.file.end()), &pcm, &error);
        EXPECT_EQ(read, c.channels != 0) << error;
        // A refused file has no samples to compare, only a reason.
        if (!read) {
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(pcm.channels, c.channels);
        EXPECT_EQ(pcm.rate, 8000u);
        EXPECT_EQ(pcm.samples, expected);
    }
}

TEST(LumaviToolTest, WritesPacksStreamsSilenceAndOggThatTheProgramReads) {
    TestSupport::LogCapture log;
    TestSupport::CSoundWorld sound;
    TestSupport::CTempDir dir;
    dir.Write("a.score", "rate 22050\nchannels 1\ntone 0 0.2 sine 440 0.5\n");
    dir.Write("b.score", "loop 0.1 0.3\ntone 0 0.4 triangle E5 0.4\n");
    const std::string tool = TestSupport::ToolPath("lumavi");
    // Gives the raw status of the shell command. It is 0 only when the tool exits with 0, so
    // comparing with 0 is enough here.
    const auto run = [&](const std::string& arguments) {
        return std::system((tool + " " + arguments + " 2>/dev/null").c_str());
    };
    const auto path = [&](const char* name) { return dir.File(name).string(); };
    ASSERT_EQ(run("pack " + path("pack.bin") + " " + path("a.score") + " " + path("b.score")), 0);
    ASSERT_EQ(run("silence " + path("silent.bin") + " 0.5"), 0);
    // Writing a file with a fault counts as success for the tool; the damage shows only when the
    // player loads the file below and reports it as corrupt.
    ASSERT_EQ(run("stream " + path("broken.bin") + " " + path("a.score") + " --fault key-byte"), 0);
    ASSERT_EQ(run("ogg " + path("plain.ogg") + " " + path("a.score")), 0);
    EXPECT_NE(run("stream " + path("x.bin") + " " + path("missing.score")), 0);
    EXPECT_NE(run("pack " + path("x.bin") + " " + path("a.score") + " --fault nonsense"), 0);

    CLumaviAudioPlayer player;
    const std::u16string pack = Platform::Utf8ToUtf16(path("pack.bin"));
    // Entries are numbered from 0 in the order of the arguments, so entry 1 is b.score: 0.4
    // seconds at 44100 Hz are 17640 frames, with the loop from 4410 to 13230.
    ASSERT_EQ(LoadLumaviFromPack(&player, pack.c_str(), 1, 0), S_OK);
    EXPECT_EQ(player.GetHeader().length, 17640u);
    EXPECT_EQ(player.GetHeader().loopStart, 4410u);
    EXPECT_EQ(player.GetHeader().loopEnd, 13230u);
    // The same player is loaded again and its header has to follow: a.score has 0.2 * 22050 = 4410
    // frames.
    ASSERT_EQ(LoadLumaviFromPack(&player, pack.c_str(), 0, 1), S_OK);
    EXPECT_EQ(player.GetHeader().length, 4410u);
    ASSERT_EQ(player.LoadFile(Platform::Utf8ToUtf16(path("silent.bin")).c_str(), 1), S_OK);
    EXPECT_EQ(player.GetHeader().length, 22050u);
    EXPECT_EQ(player.LoadFile(Platform::Utf8ToUtf16(path("broken.bin")).c_str(), 1), LUMAVI_E_CORRUPT);
    std::vector<BYTE> ogg;
    ASSERT_TRUE(Tools::ReadFileBytes(path("plain.ogg"), &ogg));
    // The score is mono, so the count of decoded samples equals the count of frames.
    EXPECT_EQ(TestSupport::DecodeOggVorbis(ogg).size(), 4410u);
}

// The sample game's sound files, as the build made them: every entry opens (the music up to the
// staff roll's at 39).
TEST(LumaviToolTest, TheSampleGamesSoundFilesOpen) {
    TestSupport::LogCapture log;
    TestSupport::CSoundWorld sound;
    const std::filesystem::path data = BinDir() / "data";
    struct SFile {
        const char* name;
        DWORD entries;
    };
    for (const SFile& f : {SFile{"bgm0000.bin", 39}, SFile{"se0000.bin", 25}}) {
        const std::u16string pack = Platform::Utf8ToUtf16((data / f.name).string());
        for (DWORD i = 0; i < f.entries; ++i) {
            // A new player for each entry, so that none depends on what an earlier one left
            // behind.
            CLumaviAudioPlayer player;
            EXPECT_EQ(LoadLumaviFromPack(&player, pack.c_str(), i, 0), S_OK) << f.name << " " << i;
        }
        CLumaviAudioPlayer player;
        // Entries run from 0 to the count less one. The index equal to the count has to be
        // refused, which fails if a file gains an entry without its number above being raised.
        EXPECT_EQ(LoadLumaviFromPack(&player, pack.c_str(), f.entries, 0), LUMAVI_E_NOT_FOUND) << f.name;
    }
    CLumaviAudioPlayer silent;
    ASSERT_EQ(silent.LoadFile(Platform::Utf8ToUtf16((data / "silent.bin").string()).c_str(), 1), S_OK);
    ASSERT_EQ(silent.Play(true), S_OK);
    TestSupport::CSoundWorld::Advance(44100);
    EXPECT_TRUE(silent.IsPlaying());
}

}  // namespace
