/*
 * Tests the movie decoder on its own and then the DsMovie player built for a Direct3D device. The
 * decoder tests make small card movies in memory, open them and step through the pictures,
 * checking times, colours, error codes and the choice to drop a sound stream. The player tests
 * write a movie to a temporary folder, play it on a headless device and a test sound clock, and
 * compare the peaks of the sound at two volumes. A last test makes calls before a movie is opened.
 */
#include "Platform/movie/DsMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Platform/movie/MovieDecoder.h"
#include "Platform/movie/MovieTestHooks.h"
#include "Platform/snd/SndTestHooks.h"
#include "Platform/win/CodePage.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/MovieKit.h"
#include "tests/support/SoundKit.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::CardMovie;
using TestSupport::MovieBytes;
using TestSupport::MovieCardColour;
using TestSupport::NearColour;

const HRESULT kBadData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The pictures come in order at their times, each converted to its card's colour in every
// format the player writes.
TEST(MovieDecoderTest, PicturesComeAtTheirTimesInTheirColours) {
    // Ten pictures at ten a second, so picture k is due at k * 100 ms.
    const std::vector<BYTE> bytes = MovieBytes(CardMovie(32, 24, 10, 10));
    Platform::CMovieDecoder decoder;
    ASSERT_EQ(decoder.OpenMemory(bytes.data(), bytes.size()), S_OK) << Platform::Utf16ToUtf8(decoder.ErrorText());
    EXPECT_EQ(decoder.Info().width, 32u);
    EXPECT_EQ(decoder.Info().height, 24u);
    EXPECT_EQ(decoder.Info().frameMs, 100u);
    EXPECT_FALSE(decoder.Info().hasSound);
    // Without a sound stream the sound counts as ended from the start.
    EXPECT_TRUE(decoder.IsSoundEnded());
    std::vector<DWORD> pixels(32 * 24);
    for (DWORD k = 0; k < 10; ++k) {
        // Starts at -1 so that a time left unwritten can't pass for picture 0, which is due at 0.
        LONGLONG ms = -1;
        ASSERT_EQ(decoder.NextFrame(&ms), S_OK) << k;
        EXPECT_EQ(ms, static_cast<LONGLONG>(k) * 100);
        ASSERT_EQ(decoder.ConvertFrame(reinterpret_cast<BYTE*>(pixels.data()), 32 * 4, D3DFMT_X8R8G8B8), S_OK);
        // Looks at row 5, column 7, which is index 5 * 32 + 7 = 167. The unused top byte is masked
        // off here and checked separately to be 0xFF.
        EXPECT_TRUE(NearColour(pixels[5 * 32 + 7] & 0xFFFFFF, MovieCardColour(k))) << k;
        EXPECT_EQ(pixels[5 * 32 + 7] >> 24, 0xFFu);
        std::vector<WORD> small(32 * 24);
        ASSERT_EQ(decoder.ConvertFrame(reinterpret_cast<BYTE*>(small.data()), 32 * 2, D3DFMT_R5G6B5), S_OK);
        const WORD p = small[5 * 32 + 7];
        // Widens the 5, 6 and 5 bit channels to 8 bits: 31 gives 255 and 16 gives 16 * 255 / 31 =
        // 131. Five bits move in steps of about 8, hence the wider tolerance of 20 below.
        const DWORD rgb = ((p >> 11) & 0x1F) * 255 / 31 << 16 | ((p >> 5) & 0x3F) * 255 / 63 << 8 | (p & 0x1F) * 255 / 31;
        EXPECT_TRUE(NearColour(rgb, MovieCardColour(k), 20)) << k;
    }
    LONGLONG ms = 0;
    EXPECT_EQ(decoder.NextFrame(&ms), S_FALSE);
    // After the end there is no current picture to convert. The next line shows that the format is
    // judged first: one that isn't supported gives E_INVALIDARG even in this state.
    EXPECT_EQ(decoder.ConvertFrame(reinterpret_cast<BYTE*>(pixels.data()), 32 * 4, D3DFMT_X8R8G8B8), E_PENDING);
    EXPECT_EQ(decoder.ConvertFrame(reinterpret_cast<BYTE*>(pixels.data()), 32 * 4, D3DFMT_A4R4G4B4), E_INVALIDARG);
}

TEST(MovieDecoderTest, BytesThatAreNoMovieOrHaveNoPictureAreRefusedInWords) {
    const std::vector<BYTE> whole = MovieBytes(CardMovie(32, 24, 10, 4));
    const std::vector<BYTE> truncated = MovieBytes(CardMovie(32, 24, 10, 4), Tools::EMovieVariant::Truncated);
    // Makes sure the variant really lost bytes; otherwise the check on it below would prove
    // nothing.
    ASSERT_LT(truncated.size(), whole.size());
    std::vector<BYTE> garbage(4096);
    // A fixed pattern, the same on each run: the product is shifted first and then cut to its low
    // byte, so i = 1 gives 7919 >> 3 = 989, stored as 221.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<BYTE>(i * 7919 >> 3);
    const std::vector<BYTE> empty;
    const std::vector<BYTE>* inputs[] = {&garbage, &empty};
    for (const std::vector<BYTE>* bytes : inputs) {
        Platform::CMovieDecoder decoder;
        // Garbage and no bytes at all must end alike, with the same code and the same words.
        EXPECT_EQ(decoder.OpenMemory(bytes->data(), bytes->size()), kBadData);
        EXPECT_NE(Platform::Utf16ToUtf8(decoder.ErrorText()).find("not a movie"), std::string::npos)
            << Platform::Utf16ToUtf8(decoder.ErrorText());
    }
    // The header reads, but no picture follows.
    Platform::CMovieDecoder decoder;
    ASSERT_EQ(decoder.OpenMemory(truncated.data(), truncated.size()), S_OK);
    LONGLONG ms = 0;
    EXPECT_EQ(decoder.NextFrame(&ms), S_FALSE);

    // A missing file or folder is named as such.
    Platform::CMovieDecoder missing;
    const HRESULT hr = missing.OpenFile(u"/no/such/folder/mv0001.bin");
    EXPECT_TRUE(hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
        << std::hex << hr;
}

// A sound stream of a rate no movie has leaves the pictures playing, silent.
TEST(MovieDecoderTest, SoundOfAnAbsurdRateIsLeftOut) {
    const std::vector<BYTE> good = MovieBytes(CardMovie(32, 24, 10, 4, 441));
    {
        Platform::CMovieDecoder decoder;
        ASSERT_EQ(decoder.OpenMemory(good.data(), good.size()), S_OK);
        EXPECT_TRUE(decoder.Info().hasSound);
    }
    // The track's sampling frequency (EBML element B5) holds 44100 as a big-endian double.
    const BYTE rate44100[] = {0xB5, 0x88, 0x40, 0xE5, 0x88, 0x80, 0, 0, 0, 0};
    const auto at = std::search(good.begin(), good.end(), std::begin(rate44100), std::end(rate44100));
    // The patch below needs these bytes in the file; if the writer stored the rate differently,
    // the test stops here.
    ASSERT_NE(at, good.end());
    // 999 and 1000 lie on either side of the limit: 1000 is still accepted.
    for (const double rate : {2.0, 999.0, 1000.0}) {
        std::vector<BYTE> bytes = good;
        // Skips the element's id and its length byte, where 0x88 means eight bytes, to reach the
        // number itself.
        BYTE* value = bytes.data() + (at - good.begin()) + 2;
        const auto bits = std::bit_cast<uint64_t>(rate);
        // Writes the highest byte first: i = 0 shifts by 56 and i = 7 by 0, so 2.0 becomes 0x40
        // and seven zeros. The length stays at eight bytes, so nothing after it moves.
        for (int i = 0; i < 8; ++i) value[i] = static_cast<BYTE>(bits >> (56 - 8 * i));
        Platform::CMovieDecoder decoder;
        ASSERT_EQ(decoder.OpenMemory(bytes.data(), bytes.size()), S_OK) << rate;
        EXPECT_EQ(decoder.Info().hasSound, rate >= 1000.0) << rate;
        std::vector<SHORT> sound(2 * 4096);
        // Asks for 4096 stereo frames even when the sound was left out; the pictures must still
        // start at 0 ms afterwards.
        decoder.ReadSound(sound.data(), 4096);
        LONGLONG ms = -1;
        EXPECT_EQ(decoder.NextFrame(&ms), S_OK) << rate;
        EXPECT_EQ(ms, 0) << rate;
    }
}

// The movie's sound reaches the output at the volume set, as the sound stand-in's gains give it.
TEST(DsMovieTest, TheSoundReachesTheOutputAtTheMovieVolume) {
    TestSupport::CSoundWorld sound(false);
    TestSupport::CTempDir dir;
    TestSupport::WriteMovieFile(dir.Path(), 1, CardMovie(32, 24, 10, 10, 441, 0.5));
    const std::u16string path = Platform::Utf8ToUtf16((dir.Path() / "mv0001.bin").string());
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    ASSERT_EQ(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params), S_OK);

    std::vector<int> peaks;
    // Volumes are in hundredths of a decibel, so -1200 is -12 dB.
    for (const LONG volume : {0L, -1200L}) {
        DsMovie* movie = nullptr;
        ASSERT_EQ(CreateDsMovie(DSMV_INTERFACE_VERSION, &movie), S_OK);
        ASSERT_EQ(movie->Open(device, D3DFMT_A8R8G8B8, path.c_str(), 1), S_OK);
        movie->SetVolume(volume);
        ASSERT_EQ(movie->Play(), S_OK);
        IDirectSoundBuffer* buffer = Platform::DsmvTestSoundBuffer(movie);
        ASSERT_NE(buffer, nullptr);
        // Moves the test clock by 4410 frames, which is 100 ms at 44100 Hz. No real time passes.
        TestSupport::CSoundWorld::Advance(4410);
        movie->Update();
        std::vector<SHORT> out;
        ASSERT_TRUE(Platform::SndTakeTestOutput(buffer, &out));
        ASSERT_FALSE(out.empty());
        int peak = 0;
        for (const SHORT s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
        peaks.push_back(peak);
        // Each round releases its movie before the device it was opened on goes at the end of the
        // test.
        movie->Release();
    }
    // The tone is heard, and at -12 dB by the output's own gain for that volume.
    EXPECT_GT(peaks[0], 4000);
    // -12 dB is a factor of 10^(-1200 / 2000), about 0.25.
    const double ratio = Platform::SndChannelGains(-1200, 0).left / Platform::SndChannelGains(0, 0).left;
    EXPECT_NEAR(peaks[1], peaks[0] * ratio, peaks[0] * 0.03);
    // The check above takes its ratio from the output's own gains, so this fixed bound catches
    // gains that hardly differ.
    EXPECT_LT(peaks[1], peaks[0] / 3);
    device->Release();
    d3d->Release();
}

TEST(DsMovieTest, CallsOutOfOrderAndOtherVersionsAreRefused) {
    DsMovie* movie = nullptr;
    // A version that isn't known must leave the caller's pointer null.
    EXPECT_EQ(CreateDsMovie(0x2000000, &movie), E_NOINTERFACE);
    EXPECT_EQ(movie, nullptr);
    EXPECT_EQ(CreateDsMovie(DSMV_INTERFACE_VERSION, nullptr), E_INVALIDARG);
    ASSERT_EQ(CreateDsMovie(DSMV_INTERFACE_VERSION, &movie), S_OK);
    // Until Open succeeds, the calls that need a movie answer E_PENDING, and a movie that was
    // never opened does not count as finished.
    EXPECT_EQ(movie->Play(), E_PENDING);
    SDsmvFrameInfo info{};
    EXPECT_EQ(movie->GetFrameInfo(&info), E_PENDING);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(movie->GetFrameTexture(&texture), E_PENDING);
    EXPECT_FALSE(movie->IsFinished());
    // Update and Stop must simply be harmless without a movie.
    movie->Update();
    movie->Stop();
    movie->Release();
}

}  // namespace
