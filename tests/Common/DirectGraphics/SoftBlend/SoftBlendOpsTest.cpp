#include "Common/DirectGraphics/SoftBlend/SoftBlendOps.h"

#include <gtest/gtest.h>

#include "tests/Common/DirectGraphics/SoftBlend/SoftBlendKit.h"

namespace {

using namespace SoftBlend;
using SoftBlendKit::ERegime;

// One pixel (and its alpha bytes) through the plain rectangle array. Pixels are little-endian
// values of bpp bytes.
struct SPixel {
    DWORD mode;
    DWORD bpp;
    ERegime regime;
    DWORD opacity;
    DWORD src;
    BYTE srcA;
    DWORD dst;
    BYTE dstA;
    DWORD outBefore;  // the output is a picture of its own
    DWORD expected;
    int expectedA = -1;  // the output alpha afterwards, when the case checks it
    const WORD* masks = SoftBlendKit::k555;
};

struct SResult {
    DWORD out;
    BYTE outA;
};

SResult BlendPixel(const SPixel& c) {
    BYTE src[4], dst[4], out[4];
    for (int i = 0; i < 4; ++i) {
        src[i] = static_cast<BYTE>(c.src >> (8 * i));
        dst[i] = static_cast<BYTE>(c.dst >> (8 * i));
        out[i] = static_cast<BYTE>(c.outBefore >> (8 * i));
    }
    BYTE srcA = c.srcA, dstA = c.dstA, outA = 0xEE;
    SoftBlendRequest r;
    r.width = r.height = 1;
    r.bytesPerPixel = c.bpp;
    r.source = {src, 4, c.regime == ERegime::NoAlpha ? nullptr : &srcA, 1};
    r.destination = {dst, 4, c.regime == ERegime::Full ? &dstA : nullptr, 1};
    r.output = {out, 4, c.regime == ERegime::Full ? &outA : nullptr, 1};
    r.opacity = c.opacity;
    for (int i = 0; i < 3; ++i)
        r.masks[i] = c.masks[i];
    PlainRectArray()[c.mode]->entry[c.bpp](r);
    return {static_cast<DWORD>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24), outA};
}

DWORD Grey(BYTE v) {
    return v * 0x010101u;
}

void ExpectPixels(const SPixel* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const SPixel& c = cases[i];
        SCOPED_TRACE(testing::Message() << "case " << i << ": mode " << c.mode << ", " << c.bpp << " bytes, "
                                        << SoftBlendKit::Name(c.regime) << ", opacity " << c.opacity);
        const SResult r = BlendPixel(c);
        EXPECT_EQ(r.out, c.expected) << std::hex << r.out << " expected " << c.expected;
        if (c.expectedA >= 0) {
            EXPECT_EQ(r.outA, c.expectedA);
        }
    }
}

TEST(SoftBlendOpsTest, BlendedValuesOfEightBitChannels) {
    // Opacity 256 without alpha gives each mode's blended value exactly. Three-byte pixels carry
    // the same (s, d) in every channel.
    struct SCase {
        DWORD mode;
        BYTE s, d, b;
    };
    const SCase cases[] = {
        {kAdd, 200, 100, 255},        {kAdd, 20, 30, 50},          {kMultiply, 255, 255, 254},
        {kMultiply, 128, 200, 100},   {kScreen, 0, 0, 1},          {kScreen, 255, 10, 255},
        {kScreen, 128, 128, 192},     {kSignedAdd, 127, 90, 90},   {kSignedAdd, 0, 100, 0},
        {kSignedAdd, 255, 100, 255},  {kSignedAdd, 130, 50, 56},   {kDissolve, 255, 1, 255},
        {kDissolve, 100, 20, 120},    {kSubtract, 30, 100, 70},    {kSubtract, 100, 30, 0},
        {kOverlay, 100, 127, 99},   // d < 128: multiply doubled
        {kOverlay, 100, 128, 102},  // screen doubled
        {kHardLight, 127, 200, 198},  {kHardLight, 128, 200, 201}, {kVividLight, 255, 0, 255},
        {kVividLight, 255, 200, 255}, {kVividLight, 0, 255, 0},    {kVividLight, 0, 100, 0},
        {kVividLight, 200, 50, 116},                                // 12800 / 110
        {kVividLight, 128, 254, 255}, {kVividLight, 100, 100, 57},  // (45 x 128) / 100
        {kVividLight, 100, 40, 0},    {kVividLight, 1, 255, 255},   // 256 capped
        {kDarken, 30, 100, 30},       {kLighten, 30, 100, 100},    {kDifference, 30, 100, 70},
        {kDifference, 100, 30, 70},   {kExclusion, 0, 0, 1},       {kExclusion, 255, 0, 254},
        {kExclusion, 128, 128, 127},
    };
    for (const SCase& c : cases) {
        for (DWORD bpp : {3u, 4u}) {
            const SPixel pixel{c.mode,
                               bpp,
                               ERegime::NoAlpha,
                               256,
                               Grey(c.s) | 0x11000000u,
                               0,
                               Grey(c.d) | 0x22000000u,
                               0,
                               0x33000000u,
                               Grey(c.b) | 0x33000000u};
            SCOPED_TRACE(testing::Message() << "s " << int{c.s} << ", d " << int{c.d});
            ExpectPixels(&pixel, 1);
        }
    }
}

TEST(SoftBlendOpsTest, BlendedValuesOfMaskedChannels) {
    using SoftBlendKit::k555;
    using SoftBlendKit::k565;
    const SPixel cases[] = {
        // SignedAdd with the 5-bit mask: 15 lowers the destination one step, 16 raises it one.
        {kSignedAdd, 2, ERegime::NoAlpha, 256, 15, 0, 10, 0, 0, 9},
        {kSignedAdd, 2, ERegime::NoAlpha, 256, 16, 0, 10, 0, 0, 11},
        // Multiply at opacity 255 without alpha is the OR of the masked products, with no mix.
        {kMultiply, 2, ERegime::NoAlpha, 255, 0xF800, 0, 0xFFFF, 0, 0, 0xF000, -1, k565},
        {kMultiply, 2, ERegime::NoAlpha, 254, 0xF800, 0, 0xFFFF, 0, 0, 0xF820, -1, k565},
        // ... and with alpha once opacity x alpha reaches 65280.
        {kMultiply, 2, ERegime::SrcAlpha, 256, 0xF800, 255, 0xFFFF, 0, 0, 0xF000, -1, k565},
        {kScreen, 2, ERegime::NoAlpha, 256, 0, 0, 0, 0, 0, 0x0421},  // 1 in every channel
        // Exclusion's distance from the middle is masked, not scaled: only the lowest field keeps it.
        {kExclusion, 2, ERegime::NoAlpha, 256, 0, 0, 0, 0, 0, 0x0001},
        {kExclusion, 2, ERegime::NoAlpha, 256, 0x001F, 0, 0, 0, 0, 30},
        {kOverlay, 2, ERegime::NoAlpha, 256, 20, 0, 15, 0, 0, 18},  // d <= m / 2
        {kOverlay, 2, ERegime::NoAlpha, 256, 20, 0, 16, 0, 0, 21},
        {kHardLight, 2, ERegime::NoAlpha, 256, 15, 0, 20, 0, 0, 18},
        {kHardLight, 2, ERegime::NoAlpha, 256, 16, 0, 20, 0, 0, 21},
        {kDissolve, 2, ERegime::NoAlpha, 256, 0x001F, 0, 0x0010, 0, 0, 0x001F},  // saturates
        // Bits outside the masks come out 0 in every mode but Normal and Copy.
        {kDarken, 2, ERegime::NoAlpha, 256, 0xFFFF, 0, 0xFFFF, 0, 0, 0x7FFF},
        {kAdd, 2, ERegime::SrcAlpha, 256, 0x8000, 128, 0x8000, 0, 0, 0},
        // Normal writes the whole source value once the weight is full, bit 15 included.
        {kNormal, 2, ERegime::SrcAlpha, 256, 0x9234, 255, 0x0000, 0, 0, 0x9234},
        // The 2-byte mix adds to the whole destination value, so a lower channel's bits carry.
        {kNormal, 2, ERegime::NoAlpha, 100, 0x7C00, 0, 0x07FF, 0, 0, 0x3672},
        {kNormal, 2, ERegime::SrcAlpha, 256, 0, 100, 20, 0, 0, 12},  // 20 + floor(-2000 / 256)
    };
    ExpectPixels(cases, std::size(cases));
}

TEST(SoftBlendOpsTest, NormalCompositesOverTheDestinationAlpha) {
    const SPixel cases[] = {
        // Nothing over nothing: the pixel keeps its value, the alpha becomes 0.
        {kNormal, 3, ERegime::Full, 256, Grey(90), 0, Grey(40), 0, Grey(7), Grey(7), 0},
        {kNormal, 4, ERegime::Full, 256, Grey(90), 0, Grey(40), 0, 0xAA000007u, 0xAA000007u, 0},
        {kNormal, 2, ERegime::Full, 256, 0x1234, 0, 0x4321, 0, 0x0707, 0x0707, 0},
        // Over a transparent destination: the source and the weight.
        {kNormal, 3, ERegime::Full, 256, 0x102030, 200, Grey(40), 0, 0, 0x102030, 200},
        {kNormal, 2, ERegime::Full, 256, 0x9234, 200, 0x1111, 0, 0, 0x9234, 200},
        {kNormal, 3, ERegime::Full, 128, 0x102030, 100, Grey(40), 0, 0, 0x102030, 50},
        // e = 100, f = 78 + 100: 200 + (100 x -200) / 178 truncates toward zero.
        {kNormal, 3, ERegime::Full, 256, 0, 100, Grey(200), 128, 0, Grey(88), 178},
        {kNormal, 4, ERegime::Full, 256, 0, 100, Grey(200) | 0x11000000u, 128, 0x5A000000u,
         Grey(88) | 0x5A000000u, 178},
        {kNormal, 2, ERegime::Full, 256, 0x8000, 100, 20, 128, 0, 9, 178},
        // Without the output plane the same weights mix, with a floor.
        {kNormal, 3, ERegime::SrcAlpha, 256, 0, 100, Grey(200), 128, 0, Grey(121)},
        // Other modes with all three planes neither read the destination alpha nor write the output's.
        {kAdd, 3, ERegime::Full, 256, Grey(10), 255, Grey(20), 0, 0, Grey(29), 0xEE},
    };
    ExpectPixels(cases, std::size(cases));
}

// Channels of every pixel of a picture: bytes 0 to 2, or the three masked fields.
std::vector<int> Channels(const SoftBlendKit::SPicture& p, const WORD (&masks)[3]) {
    std::vector<int> channels;
    for (DWORD y = 0; y < p.height; ++y) {
        for (DWORD x = 0; x < p.width; ++x) {
            const BYTE* px = p.pixels.data() + y * p.pitch + x * p.bpp;
            for (int c = 0; c < 3; ++c)
                channels.push_back(p.bpp == 2 ? Load16(px) & masks[c] : px[c]);
        }
    }
    return channels;
}

TEST(SoftBlendOpsTest, BrighteningModesRiseWithTheWeightFromTheDestination) {
    using SoftBlendKit::SPicture;
    for (const DWORD mode : {kScreen, kAdd, kLighten, kDissolve}) {
        for (const DWORD bpp : {2u, 3u, 4u}) {
            for (const ERegime regime : SoftBlendKit::kRegimes) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << ", " << bpp << " bytes, " << SoftBlendKit::Name(regime));
                SPicture src(9, 4, bpp, 1), dst(9, 4, bpp, 2), out(9, 4, bpp, 3);
                std::vector<int> previous = Channels(dst, SoftBlendKit::k565);
                // Weight by the opacity without alpha, else by a uniform source alpha at full opacity.
                const int steps = regime == ERegime::NoAlpha ? 256 : 255;
                for (int weight = 0; weight <= steps; ++weight) {
                    if (regime != ERegime::NoAlpha) std::fill(src.alpha.begin(), src.alpha.end(), weight);
                    const DWORD opacity = regime == ERegime::NoAlpha ? static_cast<DWORD>(weight) : 256;
                    PlainRectArray()[mode]->entry[bpp](SoftBlendKit::Request(src, dst, out, regime, opacity));
                    const std::vector<int> now = Channels(out, SoftBlendKit::k565);
                    if (weight == 0) {
                        EXPECT_EQ(now, previous) << "weight 0 keeps the destination";
                    }
                    for (std::size_t i = 0; i < now.size(); ++i) {
                        ASSERT_GE(now[i], previous[i]) << "weight " << weight << ", channel " << i;
                    }
                    previous = now;
                }
            }
        }
    }
}

TEST(SoftBlendOpsTest, ProductShiftScalesAProductBackIntoItsMask) {
    EXPECT_EQ(ProductShift(0xF800), 16);
    EXPECT_EQ(ProductShift(0x07E0), 11);
    EXPECT_EQ(ProductShift(0x001F), 5);
    EXPECT_EQ(ProductShift(0x7C00), 15);
    EXPECT_EQ(ProductShift(0x0FFF), 12);  // wider than 8 bits: the width
    EXPECT_EQ(ProductShift(0), 16);       // an empty channel still shifts validly
}

}  // namespace
