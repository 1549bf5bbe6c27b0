/*
 * Decodes small PNG images, built or deliberately damaged in memory, and checks the pixels, error
 * numbers, log lines and stream use that result. A loader is first given its read and rewind
 * callbacks by Init; after that ReadHeader, the per-pixel Decode and DecodeToTargets each start
 * again from the beginning of the stream, so they can follow one another. The fixture's DecodeArgb
 * wraps the common path of header, then one 32-bit target. Prefilled buffers show how far a
 * refused, failed or cancelled decode got.
 */
#include "Lib/user/vyk/PngLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Platform/win/CodePage.h"
#include "Platform/win/WinFile.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/ImageKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/TempDir.h"

namespace {

using namespace TestSupport;

constexpr BYTE kFill = 0xA5;
// Four kFill bytes in one pixel. No colour expected in these tests has this value, so it marks a
// pixel that was never written.
constexpr DWORD kFillPixel = 0xA5A5A5A5;

// The rows hold packed pixel bytes without PNG's filter bytes, each row padded to a whole byte:
// ten 1-bit pixels take two bytes.
SPngImage Spec(DWORD width, DWORD height, int depth, int colorType, Bytes rows,
              std::vector<Rgb> palette = {}) {
    SPngImage s;
    s.width = width;
    s.height = height;
    s.bitDepth = depth;
    s.colorType = colorType;
    s.rows = std::move(rows);
    s.palette = std::move(palette);
    return s;
}

// A 4 × 4 RGB picture to break in various ways.
Bytes GoodPng() {
    return MakePng(Spec(4, 4, 8, 2, PatternPixels(4, 4, 3)));
}

// Writes deflate bits least significant first, as a zlib stream carries them.
class CBits {
public:
    CBits() : m_bytes{0x78, 0x01} {}  // zlib header: deflate, 32 KiB window, no dictionary
    // Appends the lowest bit of value first: Put(1, 1) and then Put(2, 2) store 1, 0, 1 and make
    // the byte 0x05. Deflate sends Huffman codes highest bit first instead, which makes no
    // difference here because the codes written are one bit long.
    void Put(DWORD value, int count) {
        for (int i = 0; i < count; ++i) {
            if (m_bit == 0) m_bytes.push_back(0);
            m_bytes.back() |= static_cast<BYTE>(((value >> i) & 1u) << m_bit);
            m_bit = (m_bit + 1) & 7;
        }
    }
    void Repeat(DWORD bit, int count) {
        for (int i = 0; i < count; ++i)
            Put(bit, 1);
    }
    // Returns a copy and adds no Adler-32, since these streams are meant to fail while the block
    // header is still being read.
    Bytes Done() {
        Bytes out = m_bytes;
        out.insert(out.end(), 8, 0);  // room for whatever zlib asks before it gives up
        return out;
    }

private:
    Bytes m_bytes;
    // Next free bit of the last byte. At 0 the next Put opens a new byte, so the two zlib header
    // bytes are never written into.
    int m_bit = 0;
};

// A dynamic block header: final block, HLIT = 257 + hlit, HDIST = 1 + hdist, and the
// code-length code lengths in their stored order.
CBits DynamicBlock(DWORD hlit, DWORD hdist, const std::vector<DWORD>& codeLengthLengths) {
    CBits bits;
    bits.Put(1, 1);
    bits.Put(2, 2);
    bits.Put(hlit, 5);
    bits.Put(hdist, 5);
    // The field stores the count less 4, so the list needs 4 to 19 entries: 18 lengths are written
    // as 14. Each length then takes three bits, which limits it to 7.
    bits.Put(static_cast<DWORD>(codeLengthLengths.size() - 4), 4);
    for (DWORD l : codeLengthLengths)
        bits.Put(l, 3);
    return bits;
}

// Code-length codes 0 and 1 with one bit each (stored order 16 17 18 0 8 7 9 6 10 5 11 4 12 3
// 13 2 14 1): bit 0 writes a length of 0, bit 1 a length of 1.
std::vector<DWORD> ZeroAndOneCodes() {
    // Entry 3 of the stored order is symbol 0 and entry 17 is symbol 1. The list can stop at 18
    // entries because the last symbol, 15, is not used. With equal lengths the lower symbol gets
    // code 0, the higher one code 1.
    std::vector<DWORD> lengths(18, 0);
    lengths[3] = 1;
    lengths[17] = 1;
    return lengths;
}

Bytes CodeLengthsOversubscribed() {
    // Nineteen codes of one bit, where one bit has room for two.
    return DynamicBlock(0, 0, std::vector<DWORD>(19, 1)).Done();
}

Bytes LiteralLengthsOversubscribed() {
    CBits bits = DynamicBlock(0, 0, ZeroAndOneCodes());
    // 257 literal/length codes and one distance code, 258 lengths in all, each set to 1. The
    // literal set is checked before the distances and is the one reported.
    bits.Repeat(1, 258);
    return bits.Done();
}

Bytes DistancesOversubscribed() {
    // The 257 + 3 lengths have to add up exactly. Literal 0 and the end-of-block code take one bit
    // each, which makes a complete set that zlib accepts, so the error comes from the three
    // one-bit distance codes. A zero length for end of block would be reported as a different
    // error.
    CBits bits = DynamicBlock(0, 2, ZeroAndOneCodes());
    bits.Put(1, 1);       // literal 0
    bits.Repeat(0, 255);  // literals 1 to 255
    bits.Put(1, 1);       // end of block
    bits.Repeat(1, 3);    // three distance codes of one bit
    return bits.Done();
}

// Inserts just a length and a type, with neither data nor CRC, so unless the caller adds them the
// bytes that follow in the file are read as the chunk's contents.
Bytes WithChunkAfterHeader(const Bytes& png, DWORD length, const std::string& type) {
    const SPngChunk header = FindPngChunk(png, "IHDR");
    // A chunk is 4 bytes of length, 4 of type, its data and 4 of CRC, so 12 plus the data length
    // leads to the next chunk.
    const size_t at = header.offset + 12 + header.length;
    Bytes out(png.begin(), png.begin() + at);
    const BYTE head[8] = {static_cast<BYTE>(length >> 24), static_cast<BYTE>(length >> 16),
                          static_cast<BYTE>(length >> 8),  static_cast<BYTE>(length),
                          static_cast<BYTE>(type[0]),      static_cast<BYTE>(type[1]),
                          static_cast<BYTE>(type[2]),      static_cast<BYTE>(type[3])};
    out.insert(out.end(), head, head + 8);
    out.insert(out.end(), png.begin() + at, png.end());
    return out;
}

class PngLoaderTest : public ::testing::Test {
protected:
    // ReadHeader, then a decode into one A8R8G8B8 target of the image's size.
    DWORD DecodeArgb(CMemoryStream& stream, std::vector<DWORD>& pixels, DecodeCancelCallback cancel = nullptr,
                     void* user = nullptr) {
        CPngLoader loader;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
        const DWORD e = loader.ReadHeader();
        // On a header error the caller's pixels stay as they were; they are sized and filled only
        // once the dimensions are known.
        if (e) return e;
        pixels.assign(static_cast<size_t>(loader.GetWidth()) * loader.GetHeight(), kFillPixel);
        SDecodeTarget t = ArgbTarget(pixels.data(), loader.GetWidth(), loader.GetHeight());
        return loader.DecodeToTargets(&t, 1, cancel, user);
    }

    // Captures last for one whole test, so in tests that loop over cases the records of earlier
    // cases are still there.
    LogCapture m_log;
    CDebugCapture m_debug;
};

struct SKnownImage {
    const char* name;
    SPngImage spec;
    std::vector<DWORD> argb;
};

// Sixteen-bit samples keep their high byte, so 0x12AB becomes 0x12. Grey of fewer bits is
// stretched to the full range: 0x1B holds the 2-bit values 0, 1, 2, 3, which become 00, 55, AA,
// FF. Palette indices are unpacked but not stretched, so 0x20 0x10 gives 2, 0, 1. An index beyond
// the palette gives opaque black.
std::vector<SKnownImage> KnownImages() {
    const std::vector<Rgb> two = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}};
    const std::vector<Rgb> three = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}};
    return {
        {"RGB",
         Spec(2, 2, 8, 2, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0x10, 0x20, 0x30}),
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030}},
        {"RGBA 16-bit",
         Spec(2, 1, 16, 6,
              {0x12, 0xAB, 0x34, 0x56, 0x78, 0x90, 0xFF, 0xFF, 0x00, 0x01, 0xFF, 0x00, 0x80, 0x80, 0x40,
               0x00}),
         {0xFF123478, 0x4000FF80}},
        {"short palette",
         Spec(4, 1, 8, 3, {0, 1, 2, 255}, two),
         {0xFF102030, 0xFF405060, 0xFF000000, 0xFF000000}},
        {"grey + alpha", Spec(2, 1, 8, 4, {0x80, 0x40, 0xFF, 0x00}), {0x40808080, 0x00FFFFFF}},
        {"grey 1-bit",
         Spec(10, 1, 1, 0, {0xB0, 0xC0}),
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
          0xFFFFFFFF, 0xFFFFFFFF}},
        {"grey 2-bit", Spec(4, 1, 2, 0, {0x1B}), {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"grey 16-bit", Spec(1, 1, 16, 0, {0xAB, 0xCD}), {0xFFABABAB}},
        {"palette 4-bit", Spec(3, 1, 4, 3, {0x20, 0x10}, three), {0xFF708090, 0xFF102030, 0xFF405060}},
        {"palette 1-bit, two rows",
         Spec(3, 2, 1, 3, {0xA0, 0x40}, two),
         {0xFF405060, 0xFF102030, 0xFF405060, 0xFF102030, 0xFF405060, 0xFF102030}},
    };
}

// Both decodes of every layout and depth give the same known pixels.
TEST_F(PngLoaderTest, ImagesDecodeToKnownPixels) {
    for (const SKnownImage& image : KnownImages()) {
        SCOPED_TRACE(image.name);
        const Bytes png = MakePng(image.spec);
        ASSERT_FALSE(png.empty());
        CMemoryStream stream(png);
        std::vector<DWORD> pixels;
        ASSERT_EQ(DecodeArgb(stream, pixels), PIM_OK);
        EXPECT_EQ(pixels, image.argb);

        CPngLoader loader;
        // The first decode has already read the stream, so this one works only if the loader
        // rewinds before reading.
        ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
        struct SSeen {
            std::vector<DWORD> argb;
            DWORD lastX = 0, lastY = 0, width = 0, height = 0;
        } seen;
        // The callback is a plain function pointer and the lambda cannot capture, so the results
        // travel through the user pointer.
        ASSERT_EQ(loader.Decode(
                      [](const SDecodedPixel* p, void* user) {
                          auto& s = *static_cast<SSeen*>(user);
                          // Pixels must arrive row by row, left to right, without gaps: each
                          // position equals the number of pixels already received.
                          EXPECT_EQ(p->y * p->width + p->x, s.argb.size());
                          s.argb.push_back((DWORD(p->alpha) << 24) | (DWORD(p->red) << 16) |
                                           (DWORD(p->green) << 8) | p->blue);
                          s.width = p->width;
                          s.height = p->height;
                      },
                      &seen),
                  PIM_OK);
        EXPECT_EQ(seen.argb, image.argb);
        EXPECT_EQ(seen.width, image.spec.width);
        EXPECT_EQ(seen.height, image.spec.height);
        EXPECT_EQ(loader.GetBitDepth(), static_cast<DWORD>(image.spec.bitDepth));
        EXPECT_EQ(loader.GetColorType(), static_cast<DWORD>(image.spec.colorType));
        // Bit 4 of a PNG colour type stands for an alpha channel, so types 4 and 6 have one while
        // 0, 2 and 3 do not.
        EXPECT_EQ(loader.HasAlpha() != 0, (image.spec.colorType & 4) != 0);
    }
    EXPECT_FALSE(m_log.HasRecord("error"));
}

TEST_F(PngLoaderTest, HeaderFieldsAndModes) {
    CPngLoader loader;
    EXPECT_EQ(loader.GetWidth() | loader.GetHeight() | loader.GetBitDepth() | loader.GetColorType(), 0u);
    SPngImage spec = Spec(3, 2, 8, 6, PatternPixels(3, 2, 4));
    // Interlacing prevents decoding but not reading the header, and it gives GetInterlaceType a
    // value other than zero to report.
    spec.interlaced = true;
    CMemoryStream stream(MakePng(spec));
    ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
    ASSERT_EQ(loader.ReadHeader(), PIM_OK);
    EXPECT_EQ(loader.GetWidth(), 3u);
    EXPECT_EQ(loader.GetHeight(), 2u);
    EXPECT_EQ(loader.GetBitDepth(), 8u);
    EXPECT_EQ(loader.GetColorType(), 6u);
    EXPECT_EQ(loader.GetInterlaceType(), 1u);
    EXPECT_EQ(loader.GetCompressionType(), 0u);
    EXPECT_EQ(loader.GetFilterType(), 0u);
    EXPECT_NE(loader.HasAlpha(), 0u);
    EXPECT_EQ(stream.Rewinds(), 1u);
    // One bit is set per mode passed to the read callback. Equality shows that the header was read
    // in header mode alone.
    EXPECT_EQ(stream.ModesSeen(), 1u << PNG_MODE_HEADER);
}

// Interlaced images are refused by both decodes, before any pixel is written.
TEST_F(PngLoaderTest, InterlacedIsUnsupported) {
    SPngImage spec = Spec(8, 8, 8, 2, PatternPixels(8, 8, 3));
    spec.interlaced = true;
    CMemoryStream stream(MakePng(spec));
    std::vector<DWORD> pixels;
    EXPECT_EQ(DecodeArgb(stream, pixels), PIM_ERR_UNSUPPORTED);
    EXPECT_EQ(pixels, std::vector<DWORD>(64, kFillPixel));
    // A fresh stream over the same bytes, so that ModesSeen below covers only the per-pixel decode
    // and not the header pass of DecodeArgb.
    CMemoryStream again(stream.Data());
    CPngLoader loader;
    ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &again), PIM_OK);
    int calls = 0;
    EXPECT_EQ(loader.Decode([](const SDecodedPixel*, void* n) { ++*static_cast<int*>(n); }, &calls),
              PIM_ERR_UNSUPPORTED);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loader.GetInterlaceType(), 1u);
    EXPECT_EQ(again.ModesSeen(), 1u << PNG_MODE_DECODE);
}

// Every pattern of the message table, each produced by a file that makes today's libpng and
// zlib report it, and a text outside the table.
TEST_F(PngLoaderTest, LibraryErrorsMapToNumbers) {
    const Bytes good = GoodPng();
    Bytes badCrc = good;
    const SPngChunk header = FindPngChunk(good, "IHDR");
    // The CRC follows the 8 bytes of length and type and the chunk's data; flipping one bit of it
    // is enough to break the match.
    badCrc[header.offset + 8 + header.length] ^= 0x01;
    Bytes badAdler = PngImageData(good);
    // A zlib stream ends in its Adler-32, so the data still inflates correctly and fails only at
    // the final check.
    badAdler.back() ^= 0x01;
    Bytes zeroWidth(header.length);
    std::memcpy(zeroWidth.data(), &good[header.offset + 8], header.length);
    // IHDR starts with the width as four big-endian bytes, and PNG does not allow a width of zero.
    zeroWidth[0] = zeroWidth[1] = zeroWidth[2] = zeroWidth[3] = 0;
    Bytes badFilter;
    for (int y = 0; y < 4; ++y) {
        // Each row is one filter byte and 4 × 3 colour bytes. PNG defines filters 0 to 4, so the 9
        // makes the third row fail.
        badFilter.push_back(y == 2 ? 9 : 0);
        badFilter.insert(badFilter.end(), 12, 0x40);
    }
    // The GIF text is padded to 16 bytes so that the 8-byte signature can be read in full; a
    // shorter file would end in a read error instead. The cut at 60 bytes lies beyond the
    // signature and header chunk, which end at 8 + 25 = 33.
    struct {
        const char* name;
        Bytes file;
        DWORD number;
        const char* text;
    } cases[] = {
        {"not PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, PIM_ERR_CORRUPT,
         "Not a PNG file"},
        {"header CRC", badCrc, PIM_ERR_CORRUPT, "IHDR: CRC error"},
        {"Adler-32", ReplacePngImageData(good, badAdler), PIM_ERR_CORRUPT, "incorrect data check"},
        {"code lengths", ReplacePngImageData(good, CodeLengthsOversubscribed()), PIM_ERR_CORRUPT,
         "invalid code lengths set"},
        {"literal lengths", ReplacePngImageData(good, LiteralLengthsOversubscribed()), PIM_ERR_CORRUPT,
         "invalid literal/lengths set"},
        {"distances", ReplacePngImageData(good, DistancesOversubscribed()), PIM_ERR_CORRUPT,
         "invalid distances set"},
        {"length above 31 bits", WithChunkAfterHeader(good, 0x80000000u, "tEXt"), PIM_ERR_CORRUPT,
         "PNG unsigned integer out of range"},
        {"cut short", Bytes(good.begin(), good.begin() + 60), PIM_ERR_READ, "Read Error"},
        {"zero width", ReplacePngChunk(good, "IHDR", zeroWidth), PIM_ERR_PNG, "Invalid IHDR data"},
        {"filter", ReplacePngImageData(good, Deflate(badFilter)), PIM_ERR_PNG, "bad adaptive filter value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryStream stream(c.file);
        std::vector<DWORD> pixels;
        CPngLoader loader;
        ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
        EXPECT_EQ(DecodeArgb(stream, pixels), c.number);
        EXPECT_TRUE(m_log.HasRecord(std::string("CPngLoader : PngError : \"")) && m_log.HasRecord(c.text))
            << "log lacks " << c.text;
    }
}

TEST(PngErrorNumberTest, TableOrderAndLimits) {
    // The known pattern starts right after the 1023 characters that are searched, so it must not
    // be found.
    const std::string longText = std::string(1023, 'x') + "crc error";
    // Matching ignores case and finds a pattern anywhere in the text. A text without a known
    // pattern, an empty one and null all give the general PIM_ERR_PNG.
    struct {
        const char* message;
        DWORD number;
    } cases[] = {
        {"Not a PNG file", PIM_ERR_CORRUPT},
        {"oversubscribed distance tree", PIM_ERR_CORRUPT},  // older zlib's texts
        {"Invalid chunk length.", PIM_ERR_CORRUPT},
        {"IDAT: CRC ERROR", PIM_ERR_CORRUPT},
        {"Read Error", PIM_ERR_READ},
        {"Write Error", PIM_ERR_WRITE},
        {"read error: crc error", PIM_ERR_CORRUPT},  // the first pattern of the table wins
        {"PNG file corrupted by ASCII conversion", PIM_ERR_PNG},
        {"", PIM_ERR_PNG},
        {nullptr, PIM_ERR_PNG},
        {longText.c_str(), PIM_ERR_PNG},  // searched in the first 1023 characters only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "(null)");
        EXPECT_EQ(PngErrorNumber(c.message), c.number);
    }
}

// A read callback's failure stops the decode as a read error: its own number is logged,
// never returned, and libpng never sees bytes that were not delivered.
TEST_F(PngLoaderTest, FailedReadStopsWithReadError) {
    const Bytes good = GoodPng();
    // The failures fall inside the 8-byte signature, just after the header chunk that ends at byte
    // 33, and near the end of the file.
    for (const size_t failAt : {size_t{4}, size_t{40}, good.size() - 20}) {
        SCOPED_TRACE(failAt);
        CMemoryStream stream(good);
        stream.SetFailAt(failAt);
        stream.SetReadFailure(77);
        CPngLoader loader;
        ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
        std::vector<DWORD> pixels(16, kFillPixel);
        SDecodeTarget t = ArgbTarget(pixels.data(), 4, 4);
        // DecodeToTargets reads the header itself, so no ReadHeader call is needed before it.
        EXPECT_EQ(loader.DecodeToTargets(&t, 1, nullptr, nullptr), PIM_ERR_READ);
        EXPECT_EQ(loader.GetLastError(), PIM_ERR_READ);
        EXPECT_GE(CountLines(m_log, "gr=77"), 1u);
    }
}

// A cancel at each check before the first row leaves the target untouched; a cancel between
// rows keeps the rows already written.
TEST_F(PngLoaderTest, CancelChecks) {
    const Bytes png = GoodPng();
    std::vector<DWORD> whole;
    CMemoryStream reference(png);
    ASSERT_EQ(DecodeArgb(reference, whole), PIM_OK);
    struct SCancel {
        // Number of the call, counted from 1, that answers yes; the others let the decode go on.
        int answerAt;
        int calls = 0;
    };
    // Checks: before the header, after it, after the palette targets, before rows, then one per row.
    for (int answerAt : {1, 2, 3, 4, 5, 7}) {
        SCOPED_TRACE(answerAt);
        CMemoryStream stream(png);
        SCancel cancel{answerAt};
        std::vector<DWORD> pixels;
        // The callback goes to DecodeToTargets only, so reading the header first inside DecodeArgb
        // does not add to the count.
        EXPECT_EQ(DecodeArgb(
                      stream, pixels,
                      [](void* user) -> BOOL {
                          auto& c = *static_cast<SCancel*>(user);
                          return ++c.calls == c.answerAt;
                      },
                      &cancel),
                  PIM_ERR_CANCELLED);
        // Call 5 is the check before the first row, so nothing is written yet. Call 7 comes before
        // the third row and leaves two rows, or 8 of the 16 pixels.
        const size_t rowsDone = answerAt > 5 ? static_cast<size_t>(answerAt - 5) : 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(pixels[i], i < rowsDone * 4 ? whole[i] : kFillPixel) << "pixel " << i;
    }
    EXPECT_GE(CountLines(m_log, "cancel"), 6u);
}

// Palette, index, inert and refused targets beside a pixel target, in list order.
TEST_F(PngLoaderTest, TargetKinds) {
    const std::vector<Rgb> palette = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}};
    const Bytes indexed = MakePng(Spec(3, 2, 8, 3, {2, 0, 1, 1, 1, 0}, palette));
    CMemoryStream stream(indexed);
    CPngLoader loader;
    ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);

    // One entry more than the palette has, to show that the decode writes three entries and leaves
    // the fourth alone.
    std::vector<DWORD> argb(6, kFillPixel), entries(4, kFillPixel);
    // Index rows are 3 wide in a pitch of 5, so the last two bytes of each row must keep kFill.
    std::vector<BYTE> indices(2 * 5, kFill), inert(4, kFill);
    SDecodeTarget targets[4] = {ArgbTarget(argb.data(), 3, 2), ArgbTarget(entries.data(), 4, 1),
                                ArgbTarget(argb.data(), 3, 2), ArgbTarget(argb.data(), 3, 2)};
    targets[1].kind = DECODE_KIND_PALETTE;
    targets[1].pitch = 1;  // the palette ignores the pitch
    targets[2].kind = DECODE_KIND_INDICES;
    targets[2].bytesPerPixel = 1;
    // Row 0 starts at byte 5 and the pitch goes backwards, so the second image row, 1 1 0, ends up
    // first in the buffer.
    targets[2].bits = indices.data() + 5;
    targets[2].pitch = -5;
    targets[3].kind = DECODE_KIND_INERT;
    // Four bytes could not hold the 3 by 2 pixels this target still claims, so an inert target
    // must really be skipped.
    targets[3].bits = inert.data();
    ASSERT_EQ(loader.DecodeToTargets(targets, 4, nullptr, nullptr), PIM_OK);
    EXPECT_EQ(argb,
              (std::vector<DWORD>{0xFF708090, 0xFF102030, 0xFF405060, 0xFF405060, 0xFF405060, 0xFF102030}));
    EXPECT_EQ(entries, (std::vector<DWORD>{0xFF102030, 0xFF405060, 0xFF708090, kFillPixel}));
    EXPECT_EQ(indices, (std::vector<BYTE>{1, 1, 0, kFill, kFill, 2, 0, 1, kFill, kFill}));
    EXPECT_EQ(inert, std::vector<BYTE>(4, kFill));

    // An image without a palette: the index target refuses the first row, after the pixel
    // target before it took that row.
    CMemoryStream rgb(GoodPng());
    // Init on a used loader replaces the stream, and the palette of the previous image must not
    // carry over, or the index target would accept these rows.
    ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &rgb), PIM_OK);
    std::vector<DWORD> first(16, kFillPixel);
    std::vector<BYTE> none(16, kFill);
    SDecodeTarget two[2] = {ArgbTarget(first.data(), 4, 4), ArgbTarget(first.data(), 4, 4)};
    two[1].kind = DECODE_KIND_INDICES;
    two[1].bytesPerPixel = 1;
    two[1].bits = none.data();
    two[1].pitch = 4;
    EXPECT_EQ(loader.DecodeToTargets(two, 2, nullptr, nullptr), PIM_ERR_NO_PALETTE);
    EXPECT_NE(first[0], kFillPixel);
    // Pixel 4 is the first of the second row: targets are served row by row, so the refusal stops
    // the pixel target there as well.
    EXPECT_EQ(first[4], kFillPixel);
    EXPECT_EQ(none, std::vector<BYTE>(16, kFill));

    // A refused kind ends the decode before any row.
    std::vector<DWORD> untouched(16, kFillPixel);
    SDecodeTarget refused[2] = {ArgbTarget(untouched.data(), 4, 4), ArgbTarget(untouched.data(), 4, 4)};
    // The preparation accepts this kind for PNG; the decode itself then answers with
    // PIM_ERR_TARGET_KIND. The pixel target ahead of it must stay unwritten too.
    refused[1].kind = DECODE_KIND_REFUSED;
    EXPECT_EQ(loader.DecodeToTargets(refused, 2, nullptr, nullptr), PIM_ERR_TARGET_KIND);
    EXPECT_EQ(untouched, std::vector<DWORD>(16, kFillPixel));
}

// A target narrower than the image's rows is refused before anything is written.
TEST_F(PngLoaderTest, TargetNarrowerThanTheImage) {
    CMemoryStream stream(GoodPng());
    CPngLoader loader;
    ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
    std::vector<DWORD> pixels(16, kFillPixel);
    // Three wide and five high for a 4 by 4 image: the height would do, so the width alone causes
    // the refusal.
    SDecodeTarget t = ArgbTarget(pixels.data(), 3, 5);
    EXPECT_EQ(loader.DecodeToTargets(&t, 1, nullptr, nullptr), PIM_ERR_TARGET);
    EXPECT_EQ(pixels, std::vector<DWORD>(16, kFillPixel));
}

TEST_F(PngLoaderTest, CallsWithoutWhatTheyNeed) {
    CPngLoader loader;
    std::vector<DWORD> pixels(16, kFillPixel);
    SDecodeTarget t = ArgbTarget(pixels.data(), 4, 4);
    // Before Init the three reading calls report the absent stream, even where their other
    // arguments are usable.
    EXPECT_EQ(loader.ReadHeader(), PIM_ERR_NO_STREAM);
    EXPECT_EQ(loader.Decode([](const SDecodedPixel*, void*) {}, nullptr), PIM_ERR_NO_STREAM);
    EXPECT_EQ(loader.DecodeToTargets(&t, 1, nullptr, nullptr), PIM_ERR_NO_STREAM);
    EXPECT_EQ(loader.Init(nullptr, CMemoryStream::Rewind, 0, 0, nullptr), PIM_ERR_ARGUMENT);
    EXPECT_EQ(loader.Init(CMemoryStream::PngRead, nullptr, 0, 0, nullptr), PIM_ERR_ARGUMENT);

    CMemoryStream stream(GoodPng());
    ASSERT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
    EXPECT_EQ(loader.Decode(nullptr, nullptr), PIM_ERR_ARGUMENT);
    EXPECT_EQ(loader.DecodeToTargets(nullptr, 1, nullptr, nullptr), PIM_ERR_ARGUMENT);
    EXPECT_EQ(loader.DecodeToTargets(&t, 0, nullptr, nullptr), PIM_ERR_ARGUMENT);
    // A target whose size field does not match the record is refused before its other fields
    // count.
    t.size = 60;
    EXPECT_EQ(loader.DecodeToTargets(&t, 1, nullptr, nullptr), PIM_ERR_RECORD_SIZE);
    EXPECT_EQ(CountLines(m_log, "gr=22"), 1u);
    EXPECT_EQ(stream.Rewinds(), 0u);  // none of them touched the stream
}

// Warnings go to the debugger output only, and do not stop the decode.
TEST_F(PngLoaderTest, WarningsReachTheDebuggerOnly) {
    const Bytes good = GoodPng();
    // The inserted chunk needs its 4 data bytes and CRC added below, otherwise libpng would take
    // the start of the next chunk for them.
    Bytes withText = WithChunkAfterHeader(good, 4, "tEXt");
    const SPngChunk text = FindPngChunk(withText, "tEXt");
    // tEXt is an ancillary chunk, so libpng warns about the bad CRC and goes on, whereas the same
    // damage in IHDR ends the decode.
    const BYTE body[8] = {'a', 0, 'b', 'c', 0, 0, 0, 0};  // "a", "bc" and a CRC that does not match
    // Skips the length and type already in place, so the body lands directly behind them.
    withText.insert(withText.begin() + text.offset + 8, body, body + 8);
    CMemoryStream stream(withText);
    std::vector<DWORD> pixels;
    EXPECT_EQ(DecodeArgb(stream, pixels), PIM_OK);
    EXPECT_TRUE(m_debug.Contains("CPngLoader : PngWarning : \"tEXt: CRC error\"\n")) << m_debug.Text();
    EXPECT_FALSE(m_log.HasRecord("PngWarning"));
}

// The file callbacks: a PNG that starts inside a file, read from its start after any move.
TEST_F(PngLoaderTest, FileCallbacks) {
    CTempDir dir;
    const Bytes png = GoodPng();
    std::string content = "lead";
    content.append(png.begin(), png.end());
    dir.Write("image.bin", content);
    const std::u16string path = Platform::Utf8ToUtf16(dir.File("image.bin").string());
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The PNG starts after the 4 bytes of "lead", and rewinding must return there rather than to
    // the start of the file.
    SPngFileStream record{file, 4};
    // Leaves the file pointer at the end, so the decode succeeds only if the loader rewinds first.
    SetFilePointer(file, 0, nullptr, FILE_END);

    CPngLoader loader;
    ASSERT_EQ(loader.Init(PngFileRead, PngFileRewind, 0, 0, &record), PIM_OK);
    std::vector<DWORD> pixels(16, kFillPixel), expected;
    SDecodeTarget t = ArgbTarget(pixels.data(), 4, 4);
    EXPECT_EQ(loader.DecodeToTargets(&t, 1, nullptr, nullptr), PIM_OK);
    CMemoryStream memory(png);
    ASSERT_EQ(DecodeArgb(memory, expected), PIM_OK);
    EXPECT_EQ(pixels, expected);

    BYTE buffer[8];
    // At the end of a file ReadFile succeeds with zero bytes, so the callback has to compare the
    // count and report a short read as a failure.
    SetFilePointer(file, 0, nullptr, FILE_END);
    EXPECT_EQ(PngFileRead(buffer, 8, 0, &record), PIM_ERR_READ);
    // A start before the beginning of the file cannot be reached, so the rewind reports a seek
    // error.
    SPngFileStream before{file, -1};
    EXPECT_EQ(PngFileRewind(&before), PIM_ERR_SEEK);
    CloseHandle(file);
    // Reuses the handle's value after closing it, so this step has to come last.
    SPngFileStream closed{file, 0};
    EXPECT_EQ(PngFileRead(buffer, 8, 0, &closed), PIM_ERR_READ);
}

}  // namespace
