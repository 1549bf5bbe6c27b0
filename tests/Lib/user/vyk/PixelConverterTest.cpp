/*
 * Checks how decoded image rows are packed into pixel targets, and how a locked surface is read
 * back into 8-bit colours, against values worked out by hand. PrepareDecodeTargets derives fields
 * such as column, keep and position from a target's masks and kind, and ConvertRow then writes the
 * row, so preparation comes first unless a test sets column itself. Buffers start with known
 * contents, which makes bytes that must stay untouched as checkable as those written. Other tests
 * call the mask arithmetic, the preparation and the limit check on their own.
 */
#include "Lib/user/vyk/PixelConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/ImageKit.h"

namespace {

// A packed pixel layout. The masks stand in the order red, green, blue, alpha; a zero mask means
// the format does not store that channel.
struct SFormat {
    const char* name;
    DWORD bytesPerPixel;
    DWORD mask[4];
};

constexpr SFormat k565{"R5G6B5", 2, {0xF800, 0x07E0, 0x001F, 0}};
constexpr SFormat kArgb{"A8R8G8B8", 4, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
constexpr SFormat kXrgb{"X8R8G8B8", 4, {0xFF0000, 0xFF00, 0xFF, 0}};
constexpr SFormat kArgb4{"A4R4G4B4", 2, {0x0F00, 0x00F0, 0x000F, 0xF000}};
constexpr SFormat kRgb332{"R3G3B2", 1, {0xE0, 0x1C, 0x03, 0}};
constexpr SFormat kA8{"A8", 1, {0, 0, 0, 0xFF}};
constexpr SFormat kRgb24{"R8G8B8", 3, {0xFF0000, 0xFF00, 0xFF, 0}};
// SRowCase::expected is indexed by position in this list, so adding or moving a format means
// changing every entry of kRowCases the same way.
const SFormat* const kFormats[] = {&k565, &kArgb, &kXrgb, &kArgb4, &kRgb332, &kA8, &kRgb24};
constexpr size_t kFormatCount = std::size(kFormats);

constexpr BYTE kFill = 0xA5;  // what every target holds before a conversion

// A target one row high whose rows fill the pitch.
SDecodeTarget Target(const SFormat& f, BYTE* bits, LONG pitch, DWORD kind = DECODE_KIND_PIXELS,
                     LONG channel = -1) {
    // The pitch may be negative, so its magnitude gives the width: -400 with 4-byte pixels makes
    // 100.
    const DWORD width = static_cast<DWORD>(pitch < 0 ? -pitch : pitch) / f.bytesPerPixel;
    return MakeDecodeTarget(bits, pitch, width, 1, kind, f.bytesPerPixel, f.mask, channel);
}

// Joins the bytes lowest address first: 00 80 FF reads as 0xFF8000. Bits above the pixel's size
// stay zero, so the result compares directly with a DWORD.
DWORD PixelAt(const BYTE* p, DWORD bytes) {
    DWORD v = 0;
    for (DWORD i = 0; i < bytes; ++i)
        v |= static_cast<DWORD>(p[i]) << (8 * i);
    return v;
}

// Palette for index rows: entry 0 = (12,34,56), entry 1 = (FF,80,00); the rest zero.
std::vector<BYTE> Palette() {
    std::vector<BYTE> p(768, 0);
    const BYTE e[] = {0x12, 0x34, 0x56, 0xFF, 0x80, 0x00};
    std::memcpy(p.data(), e, sizeof e);
    return p;
}

// Two source pixels per layout and, per target format, the two pixels they pack to (worked
// out by hand from the masks). Formats in kFormats order.
struct SRowCase {
    DWORD layout;
    std::vector<BYTE> source;
    DWORD expected[kFormatCount][2];
};

// Each channel loses its low bits and moves to its mask: grey 0x80 in R5G6B5 gives 16 << 11, 32 <<
// 5 and 16, together 0x8410. Sources without alpha count as opaque, hence 0xFF in A8. The 0xA5 on
// top of the X8R8G8B8 values is kFill showing through, since no mask covers that byte.
const SRowCase kRowCases[] = {
    {ROW_GRAY,
     {0x80, 0xFF},
     {{0x8410, 0xFFFF},
      {0xFF808080, 0xFFFFFFFF},
      {0xA5808080, 0xA5FFFFFF},
      {0xF888, 0xFFFF},
      {0x92, 0xFF},
      {0xFF, 0xFF},
      {0x808080, 0xFFFFFF}}},
    {ROW_GRAY_ALPHA,
     {0x80, 0x40, 0xFF, 0x00},
     {{0x8410, 0xFFFF},
      {0x40808080, 0x00FFFFFF},
      {0xA5808080, 0xA5FFFFFF},
      {0x4888, 0x0FFF},
      {0x92, 0xFF},
      {0x40, 0x00},
      {0x808080, 0xFFFFFF}}},
    {ROW_RGB,
     {0xFF, 0x80, 0x00, 0x12, 0x34, 0x56},
     {{0xFC00, 0x11AA},
      {0xFFFF8000, 0xFF123456},
      {0xA5FF8000, 0xA5123456},
      {0xFF80, 0xF135},
      {0xF0, 0x05},
      {0xFF, 0xFF},
      {0xFF8000, 0x123456}}},
    {ROW_RGBA,
     {0xFF, 0x80, 0x00, 0x40, 0x12, 0x34, 0x56, 0x00},
     {{0xFC00, 0x11AA},
      {0x40FF8000, 0x00123456},
      {0xA5FF8000, 0xA5123456},
      {0x4F80, 0x0135},
      {0xF0, 0x05},
      {0x40, 0x00},
      {0xFF8000, 0x123456}}},
    {ROW_PALETTE_INDEX,
     {1, 0},
     {{0xFC00, 0x11AA},
      {0xFFFF8000, 0xFF123456},
      {0xA5FF8000, 0xA5123456},
      {0xFF80, 0xF135},
      {0xF0, 0x05},
      {0xFF, 0xFF},
      {0xFF8000, 0x123456}}},
    {ROW_PALETTE_ENTRIES,
     {0xFF, 0x80, 0x00, 0x12, 0x34, 0x56},
     {{0xFC00, 0x11AA},
      {0xFFFF8000, 0xFF123456},
      {0xA5FF8000, 0xA5123456},
      {0xFF80, 0xF135},
      {0xF0, 0x05},
      {0xFF, 0xFF},
      {0xFF8000, 0x123456}}},
};

// Every layout into every target format, with the row written at y = 1 of a two-row buffer
// through a positive and a negative pitch (row 1 below row 0's address); palette entries
// ignore y and pitch and land from bits on.
TEST(PixelConverterTest, EveryLayoutIntoEveryFormat) {
    const std::vector<BYTE> palette = Palette();
    for (const SRowCase& c : kRowCases) {
        for (size_t f = 0; f < kFormatCount; ++f) {
            const SFormat& format = *kFormats[f];
            for (const LONG sign : {1, -1}) {
                SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " into " << format.name
                                                  << " pitch " << (sign > 0 ? "+" : "-"));
                const LONG rowBytes = 2 * static_cast<LONG>(format.bytesPerPixel);
                std::vector<BYTE> buffer(2 * rowBytes, kFill);
                // With a negative pitch row 0 starts at the higher address. An R5G6B5 row here is
                // 4 bytes: pitch 4 puts y = 1 at byte 4, pitch -4 puts it at byte 0.
                BYTE* row0 = sign > 0 ? buffer.data() : buffer.data() + rowBytes;
                SDecodeTarget t = Target(format, row0, sign * rowBytes);
                // Derives the column and keep that the conversion depends on, so it has to succeed
                // before ConvertRow.
                ASSERT_EQ(PrepareDecodeTargets(&t, 1, DECODE_KINDS_PNG), PIM_OK);
                ASSERT_EQ(t.column, format.bytesPerPixel);
                ASSERT_EQ(ConvertRow(t, c.layout, c.source.data(), 1, 2, palette.data()), PIM_OK);

                const bool entries = c.layout == ROW_PALETTE_ENTRIES;
                const BYTE* written = entries ? row0 : (sign > 0 ? buffer.data() + rowBytes : buffer.data());
                // The row the conversion must not reach. It has to be all kFill afterwards, which
                // catches a wrong pitch sign or a write past two pixels.
                const BYTE* spared = written == buffer.data() ? buffer.data() + rowBytes : buffer.data();
                for (int i = 0; i < 2; ++i)
                    EXPECT_EQ(PixelAt(written + i * format.bytesPerPixel, format.bytesPerPixel),
                              c.expected[f][i])
                        << "pixel " << i;
                EXPECT_EQ(std::vector<BYTE>(spared, spared + rowBytes), std::vector<BYTE>(rowBytes, kFill));
            }
        }
    }
}

// One source byte feeding only the alpha bits of a 32-bit target: the other bits keep the
// whole old pixel. Which byte feeds is the channel number within the source pixel.
TEST(PixelConverterTest, AlphaOnlyPassKeepsColour) {
    const std::vector<BYTE> palette = Palette();
    const SFormat alphaOnly{"alpha", 4, {0, 0, 0, 0xFF000000}};
    // Channel numbers past the last byte wrap by the size of the source pixel: 5 mod 3 is 2, and
    // -2 taken as unsigned 0xFFFFFFFE also leaves 2. An index is looked up first, so channel 1 of
    // index 1 is the 0x80 in palette entry (FF,80,00).
    struct {
        DWORD layout;
        std::vector<BYTE> source;  // one pixel
        LONG channel;
        BYTE alpha;
    } cases[] = {
        {ROW_GRAY, {0x80}, 0, 0x80},
        {ROW_GRAY, {0x80}, 7, 0x80},
        {ROW_GRAY_ALPHA, {0x80, 0x40}, 0, 0x80},
        {ROW_GRAY_ALPHA, {0x80, 0x40}, 3, 0x40},
        {ROW_RGB, {0x11, 0x22, 0x33}, 0, 0x11},
        {ROW_RGB, {0x11, 0x22, 0x33}, 5, 0x33},
        {ROW_RGBA, {0x11, 0x22, 0x33, 0x44}, 3, 0x44},
        {ROW_RGBA, {0x11, 0x22, 0x33, 0x44}, 6, 0x33},
        {ROW_PALETTE_INDEX, {1}, 1, 0x80},
        {ROW_PALETTE_ENTRIES, {0x11, 0x22, 0x33}, 2, 0x33},
        {ROW_RGB, {0x11, 0x22, 0x33}, -2, 0x33},  // any other negative number names a byte too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " channel " << c.channel);
        // Reads as 0x11223344; a source byte of 0x80 must turn it into 0x80223344.
        BYTE pixel[4] = {0x44, 0x33, 0x22, 0x11};
        SDecodeTarget t = Target(alphaOnly, pixel, 4, DECODE_KIND_PIXELS, c.channel);
        ASSERT_EQ(PrepareDecodeTargets(&t, 1, DECODE_KINDS_PNG), PIM_OK);
        EXPECT_EQ(t.keep, 0x00FFFFFFu);
        ASSERT_EQ(ConvertRow(t, c.layout, c.source.data(), 0, 1, palette.data()), PIM_OK);
        EXPECT_EQ(PixelAt(pixel, 4), (static_cast<DWORD>(c.alpha) << 24) | 0x223344u);
    }
}

// Columns 0 and 5: nothing, the index copy, and the refusal of rows without a palette.
TEST(PixelConverterTest, IndexAndEmptyColumns) {
    const std::vector<BYTE> palette = Palette();
    const BYTE source[8] = {7, 9, 11, 13, 15, 17, 19, 21};
    // Column 5 takes index bytes as they are, so rows carrying colours are refused, while palette
    // entries are accepted and ignored. Column 0 accepts the layouts tried here and writes
    // nothing.
    struct {
        DWORD layout;
        DWORD column;
        DWORD result;
        bool copies;
    } cases[] = {
        {ROW_GRAY, 5, PIM_ERR_NO_PALETTE, false},
        {ROW_GRAY_ALPHA, 5, PIM_ERR_NO_PALETTE, false},
        {ROW_RGB, 5, PIM_ERR_NO_PALETTE, false},
        {ROW_RGBA, 5, PIM_ERR_NO_PALETTE, false},
        {ROW_PALETTE_INDEX, 5, PIM_OK, true},
        {ROW_PALETTE_ENTRIES, 5, PIM_OK, false},
        {ROW_GRAY, 0, PIM_OK, false},
        {ROW_RGBA, 0, PIM_OK, false},
        {ROW_PALETTE_INDEX, 0, PIM_OK, false},
        {ROW_PALETTE_ENTRIES, 0, PIM_OK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " column " << c.column);
        std::vector<BYTE> buffer(8, kFill);
        // Row 0 sits at byte 4 and the pitch is -4, so y = 1 lands at the start of the buffer and
        // the indices 7, 9, 11 belong in bytes 0 to 2.
        SDecodeTarget t = Target(kA8, buffer.data() + 4, -4, DECODE_KIND_INDICES);
        // Set by hand instead of by PrepareDecodeTargets, so both columns can be tried on the same
        // target.
        t.column = c.column;
        EXPECT_EQ(ConvertRow(t, c.layout, source, 1, 3, palette.data()), c.result);
        std::vector<BYTE> expected(8, kFill);
        if (c.copies) std::memcpy(expected.data(), source, 3);
        EXPECT_EQ(buffer, expected);
    }
}

TEST(PixelConverterTest, MaskShifts) {
    // Drop is how many low bits of an 8-bit channel are lost, position the shift to the mask's
    // lowest bit: 0x07E0 has six bits from bit 5, so 2 and 5. A mask wider than eight bits drops
    // nothing. An empty mask, or one outside the pixel's bytes like 0xFF0000 with two bytes, gives
    // 0 and 0.
    struct {
        DWORD mask;
        DWORD bytes;
        BYTE drop;
        BYTE position;
    } cases[] = {
        {0xF800, 2, 3, 11},  {0x07E0, 2, 2, 5},      {0x001F, 2, 3, 0}, {0xFF000000, 4, 0, 24},
        {0x8000, 2, 7, 15},  {0x0F00, 2, 4, 8},      {0x0FFF, 2, 0, 0}, {0, 4, 0, 0},
        {0xFF0000, 2, 0, 0}, {0x00FF0000, 3, 0, 16}, {0x1, 1, 7, 0},    {0xFF, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "mask " << c.mask << " bytes " << c.bytes);
        // No case expects 99, so a result of 0 must really have been written.
        BYTE drop = 99, position = 99;
        ComputeMaskShifts(c.mask, c.bytes, &drop, &position);
        EXPECT_EQ(drop, c.drop);
        EXPECT_EQ(position, c.position);
    }
}

TEST(PixelConverterTest, PreparationRefusesBadTargets) {
    BYTE bits[16] = {};
    auto good = [&] { return Target(kArgb, bits, 8); };
    // Width 3 needs 12 bytes of an 8-byte pitch. Width 0x40000001 needs 0x100000004 bytes, which
    // cut to 32 bits would be 4 and seem to fit, so the check must not rest on a wrapped product.
    // The lambdas capture nothing because spoil is a plain function pointer.
    struct {
        const char* what;
        void (*spoil)(SDecodeTarget&);
        DWORD kinds;
        DWORD result;
    } cases[] = {
        {"size", [](SDecodeTarget& t) { t.size = 60; }, DECODE_KINDS_PNG, PIM_ERR_RECORD_SIZE},
        {"null bits", [](SDecodeTarget& t) { t.bits = nullptr; }, DECODE_KINDS_PNG, PIM_ERR_TARGET},
        {"pitch 0", [](SDecodeTarget& t) { t.pitch = 0; }, DECODE_KINDS_PNG, PIM_ERR_TARGET},
        {"row wider than the pitch", [](SDecodeTarget& t) { t.width = 3; }, DECODE_KINDS_PNG, PIM_ERR_TARGET},
        {"row wider than 32 bits", [](SDecodeTarget& t) { t.width = 0x40000001u; }, DECODE_KINDS_PNG,
         PIM_ERR_TARGET},
        {"0 bytes", [](SDecodeTarget& t) { t.bytesPerPixel = 0; }, DECODE_KINDS_PNG, PIM_ERR_TARGET},
        {"5 bytes", [](SDecodeTarget& t) { t.bytesPerPixel = 5; }, DECODE_KINDS_PNG, PIM_ERR_TARGET},
        {"kind 6", [](SDecodeTarget& t) { t.kind = 6; }, DECODE_KINDS_PNG, PIM_ERR_TARGET},
        {"kind 12", [](SDecodeTarget& t) { t.kind = 12; }, DECODE_KINDS_PNG, PIM_ERR_TARGET},
        {"kind 40", [](SDecodeTarget& t) { t.kind = 40; }, DECODE_KINDS_PNG, PIM_ERR_TARGET},
        {"wide indices", [](SDecodeTarget& t) { t.kind = DECODE_KIND_INDICES; }, DECODE_KINDS_PNG,
         PIM_ERR_TARGET},
        {"JPEG palette", [](SDecodeTarget& t) { t.kind = DECODE_KIND_PALETTE; }, DECODE_KINDS_JPEG,
         PIM_ERR_TARGET},
        {"JPEG refused", [](SDecodeTarget& t) { t.kind = DECODE_KIND_REFUSED; }, DECODE_KINDS_JPEG,
         PIM_ERR_TARGET},
        {"JPEG indices",
         [](SDecodeTarget& t) {
             t.kind = DECODE_KIND_INDICES;
             // Index targets need one byte per pixel; setting it leaves the kind as the only
             // ground for refusal.
             t.bytesPerPixel = 1;
         },
         DECODE_KINDS_JPEG, PIM_ERR_TARGET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first target is fine and gets its fields; the second ends the preparation.
        SDecodeTarget targets[2] = {good(), good()};
        c.spoil(targets[1]);
        EXPECT_EQ(PrepareDecodeTargets(targets, 2, c.kinds), c.result);
        // Targets are filled in list order, and a later failure does not undo the earlier ones.
        EXPECT_EQ(targets[0].column, 4u);
        EXPECT_EQ(targets[0].position[MASK_ALPHA], 24);
    }
}

TEST(PixelConverterTest, PreparationFillsColumnsAndKeep) {
    BYTE bits[4] = {};
    // For pixels, keep is every bit outside the masks, counted over 32 bits even when the pixel is
    // narrower: R5G6B5 covers 0xFFFF and leaves 0xFFFF0000. An index target gets 0 although A8
    // masks only 0xFF.
    struct {
        DWORD kind;
        SFormat format;
        DWORD column;
        DWORD keep;
    } cases[] = {
        {DECODE_KIND_PIXELS, k565, 2, 0xFFFF0000},    {DECODE_KIND_PIXELS, kXrgb, 4, 0xFF000000},
        {DECODE_KIND_PALETTE, kRgb24, 0, 0xFF000000}, {DECODE_KIND_INDICES, kA8, 5, 0},
        {DECODE_KIND_REFUSED, kArgb, 0, 0},           {DECODE_KIND_INERT, kArgb, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " " << c.format.name);
        SDecodeTarget t = Target(c.format, bits, 4, c.kind);
        ASSERT_EQ(PrepareDecodeTargets(&t, 1, DECODE_KINDS_PNG), PIM_OK);
        EXPECT_EQ(t.column, c.column);
        EXPECT_EQ(t.keep, c.keep);
    }
}

// An image fits a target when it is no wider and no higher than the target, and its palette
// no longer than a palette target; inert targets take anything.
TEST(PixelConverterTest, ImagesMustFitTheirTargets) {
    BYTE bits[4] = {};
    SDecodeTarget targets[4] = {Target(kArgb, bits, -400), Target(kA8, bits, 100, DECODE_KIND_INDICES),
                                Target(kArgb, bits, 4, DECODE_KIND_PALETTE), Target(kArgb, bits, 4)};
    // The first target now sets the tightest image size, 100 by 20, although the second would take
    // 30 rows. The palette target limits only the palette, to 16 entries, not the image.
    targets[0].height = 20;
    targets[1].height = 30;
    targets[2].width = 16;
    targets[3].kind = DECODE_KIND_INERT;
    // Width 0xFFFFFFFF would pass as -1 in a signed comparison, so the limits have to be compared
    // unsigned.
    struct {
        DWORD width, height, palette;
        DWORD result;
    } cases[] = {
        {100, 20, 16, PIM_OK},
        {101, 20, 0, PIM_ERR_TARGET},
        {100, 21, 0, PIM_ERR_TARGET},
        {1, 1, 17, PIM_ERR_TARGET},
        {0, 0, 0, PIM_OK},
        {0xFFFFFFFFu, 1, 0, PIM_ERR_TARGET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " palette " << c.palette);
        EXPECT_EQ(CheckTargetLimits(targets, 4, c.width, c.height, c.palette), c.result);
    }
}

// A rectangle of a locked surface read back to 8-bit colours, alpha always 255.
TEST(PixelConverterTest, ReadSurfacePixelWalksTheRectangle) {
    // 3 × 3 R5G6B5 surface with a 2-byte pad per row; the rectangle is (1,1)-(3,3).
    const WORD pixels[3][4] = {{0, 0, 0, 0}, {0, 0xF800, 0x07E0, 0}, {0, 0x001F, 0x8410, 0}};
    SSurfacePixelSource source = TestSupport::Rgb565Source(pixels, 8);
    // Channels are shifted up with zero low bits, not stretched to the full range: 5-bit red 31
    // becomes 0xF8 and 6-bit green 63 becomes 0xFC.
    const BYTE expected[2][2][3] = {{{0xF8, 0, 0}, {0, 0xFC, 0}}, {{0, 0, 0xF8}, {0x80, 0x80, 0x80}}};
    SEncodePixel pixel{2, 2, 0, 0, 1, 1, 0, 0, 0, 0};
    for (DWORD y = 0; y < 2; ++y) {
        for (DWORD x = 0; x < 2; ++x) {
            // Coordinates count from the rectangle's corner, so (0,0) reads pixels[1][1], the red
            // one.
            pixel.x = x;
            pixel.y = y;
            // Cleared before each call so that the 255 checked below must come from that call.
            pixel.alpha = 0;
            ReadSurfacePixel(&pixel, &source);
            EXPECT_EQ(pixel.red, expected[y][x][0]) << x << "," << y;
            EXPECT_EQ(pixel.green, expected[y][x][1]) << x << "," << y;
            EXPECT_EQ(pixel.blue, expected[y][x][2]) << x << "," << y;
            EXPECT_EQ(pixel.alpha, 255);
        }
    }
}

}  // namespace
