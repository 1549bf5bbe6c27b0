/*
 * Builds movie descriptions from colour cards, turns them into bytes through the movie writer and
 * stores those in numbered files. Errors go to EXPECT, so a failed step marks the test as failed
 * while the helper still returns what it has. The card colours come from one function, which lets
 * a test work out the expected colour of a decoded picture.
 */
#include "tests/support/MovieKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tools/lib/FileBytes.h"
#include "tools/lib/ToneScore.h"

namespace TestSupport {

DWORD MovieCardColour(DWORD k) {
    static const DWORD kColours[] = {0xE02020, 0x20C040, 0x2040E0, 0xE0E020, 0x20E0E0,
                                     0xE020E0, 0x808080, 0xF0A040, 0x40A0F0, 0x602010};
    // The table wraps round: with its ten entries, picture 10 has the colour of picture 0 again.
    return kColours[k % std::size(kColours)];
}

Tools::SMovieDesc CardMovie(DWORD width, DWORD height, DWORD rate, DWORD frames, DWORD toneHz, double amplitude) {
    Tools::SMovieDesc desc;
    desc.width = width;
    desc.height = height;
    desc.rate = rate;
    desc.frames = frames;
    for (DWORD k = 0; k < frames; ++k)
        desc.scenes.push_back({k, Tools::ColourCard(width, height, MovieCardColour(k))});
    if (toneHz) {
        char score[160];
        // Without the cast the division would drop the fraction: 45 pictures at rate 30 last 1.500
        // seconds, and both the score's length and its tone use that.
        const double seconds = static_cast<double>(frames) / rate;
        std::snprintf(score, sizeof score, "rate 44100\nchannels 2\nlength %.3f\ntone 0 %.3f square %u %.2f\n",
                      seconds, seconds, toneHz, amplitude);
        Tools::SScoreLoop loop;
        std::string error;
        EXPECT_TRUE(Tools::RenderScore(score, &desc.sound, &loop, &error)) << error;
    }
    return desc;
}

std::vector<BYTE> MovieBytes(const Tools::SMovieDesc& desc, Tools::EMovieVariant variant) {
    std::vector<BYTE> bytes;
    std::string error;
    EXPECT_TRUE(Tools::WriteMovie(desc, variant, &bytes, &error)) << error;
    return bytes;
}

void WriteMovieFile(const std::filesystem::path& folder, DWORD number, const Tools::SMovieDesc& desc,
                    Tools::EMovieVariant variant) {
    char name[16];
    std::snprintf(name, sizeof name, "mv%04u.bin", number);
    std::string error;
    EXPECT_TRUE(Tools::WriteFileBytes((folder / name).string(), MovieBytes(desc, variant), &error)) << error;
}

bool NearColour(DWORD actual, DWORD expected, int tolerance) {
    // Only the low three bytes count, so alpha is ignored: 0xFFE02020 against 0xD82A20 differs by
    // 8, 10 and 0, which passes at tolerance 12.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

}  // namespace TestSupport
