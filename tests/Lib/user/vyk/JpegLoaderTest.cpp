/*
 * Checks the JPEG loader against libjpeg's own decode of pictures made on the spot. A loader gets
 * read and rewind callbacks over a memory stream, then delivers the picture pixel by pixel to a
 * callback or row by row into decode targets. Buffers are filled with a known pattern first, so
 * the tests can tell written pixels from untouched ones. The log and the debugger output are
 * captured separately, because libjpeg's messages belong in the latter alone.
 */
#include "Lib/user/vyk/JpegLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/support/DebugCapture.h"
#include "tests/support/ImageKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"

namespace {

using namespace TestSupport;

constexpr DWORD kFillPixel = 0xA5A5A5A5;

Bytes Jpeg(DWORD width, DWORD height, int components, bool progressive = false) {
    SJpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.components = components;
    spec.progressive = progressive;
    spec.pixels = PatternPixels(width, height, components);
    return MakeJpeg(spec);
}

// The library's own decode of the file, as A8R8G8B8.
std::vector<DWORD> Reference(const Bytes& jpeg) {
    int components = 0;
    Bytes samples;
    EXPECT_TRUE(BareDecodeJpeg(jpeg, samples, nullptr, nullptr, &components));
    std::vector<DWORD> argb;
    for (size_t i = 0; i + components <= samples.size(); i += components) {
        const BYTE* s = &samples[i];
        // A grey sample is repeated in all three colours, so 0x80 becomes 0xFF808080; otherwise
        // the three samples are red, green and blue in that order.
        argb.push_back(components == 1 ? 0xFF000000u | s[0] * 0x010101u
                                       : 0xFF000000u | (DWORD(s[0]) << 16) | (DWORD(s[1]) << 8) | s[2]);
    }
    return argb;
}

// Records the header flag of every read besides delivering the bytes.
struct SFlaggedStream {
    CMemoryStream stream;
    std::vector<DWORD> flags;
    static DWORD Read(void* buffer, DWORD* size, DWORD headerFlag, void* user) {
        auto& s = *static_cast<SFlaggedStream*>(user);
        s.flags.push_back(headerFlag);
        return CMemoryStream::JpegRead(buffer, size, headerFlag, &s.stream);
    }
    static DWORD Rewind(void* user) {
        return CMemoryStream::Rewind(&static_cast<SFlaggedStream*>(user)->stream);
    }
};

class JpegLoaderTest : public ::testing::Test {
protected:
    // Makes a new loader for each call but shares the caller's stream, which may already have been
    // read. The buffer is sized and filled here, so its earlier contents are lost.
    DWORD DecodeArgb(CMemoryStream& stream, std::vector<DWORD>& pixels, DWORD width, DWORD height,
                     DecodeCancelCallback cancel = nullptr, void* user = nullptr) {
        CJpegLoader loader;
        EXPECT_EQ(loader.Init(CMemoryStream::JpegRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
        pixels.assign(static_cast<size_t>(width) * height, kFillPixel);
        SDecodeTarget t = ArgbTarget(pixels.data(), width, height);
        return loader.DecodeToTargets(&t, 1, cancel, user);
    }

    LogCapture m_log;
    CDebugCapture m_debug;
};

// Grey, RGB and progressive pictures: the header, and both decodes equal to the library's
// own decode (grey as 0xFF and the sample three times).
TEST_F(JpegLoaderTest, PicturesDecodeAsTheLibraryDoes) {
    struct {
        const char* name;
        int components;
        bool progressive;
        DWORD colorSpace;
    } cases[] = {
        {"grey", 1, false, JPEG_COLOR_GRAY},
        {"RGB", 3, false, JPEG_COLOR_RGB},
        {"progressive", 3, true, JPEG_COLOR_RGB},
        {"progressive grey", 1, true, JPEG_COLOR_GRAY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 37 is 4 * 8 + 5 and 21 is 2 * 8 + 5, so the last blocks of the rows and columns are used
        // only in part.
        const DWORD width = 37, height = 21;  // not whole blocks
        const Bytes jpeg = Jpeg(width, height, c.components, c.progressive);
        ASSERT_FALSE(jpeg.empty());
        const std::vector<DWORD> expected = Reference(jpeg);
        ASSERT_EQ(expected.size(), size_t{width} * height);

        CMemoryStream stream(jpeg);
        CJpegLoader loader;
        ASSERT_EQ(loader.Init(CMemoryStream::JpegRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
        ASSERT_EQ(loader.ReadHeader(), PIM_OK);
        EXPECT_EQ(loader.GetWidth(), width);
        EXPECT_EQ(loader.GetHeight(), height);
        EXPECT_EQ(loader.GetColorSpace(), c.colorSpace);
        EXPECT_EQ(loader.IsProgressive(), c.progressive ? 1u : 0u);

        std::vector<DWORD> pixels;
        // This second loader reads the same stream to its end. The Decode below still works
        // because a decode rewinds the stream before it reads.
        EXPECT_EQ(DecodeArgb(stream, pixels, width, height), PIM_OK);
        EXPECT_EQ(pixels, expected);

        std::vector<DWORD> perPixel;
        ASSERT_EQ(loader.Decode(
                      [](const SDecodedPixel* p, void* user) {
                          auto& out = *static_cast<std::vector<DWORD>*>(user);
                          // Pixels must arrive row by row from the top left: the index made from x
                          // and y has to equal the number of pixels already received.
                          EXPECT_EQ(p->y * p->width + p->x, out.size());
                          out.push_back((DWORD(p->alpha) << 24) | (DWORD(p->red) << 16) |
                                        (DWORD(p->green) << 8) | p->blue);
                      },
                      &perPixel),
                  PIM_OK);
        EXPECT_EQ(perPixel, expected);
    }
    EXPECT_FALSE(m_log.HasRecord("error"));
    EXPECT_FALSE(m_debug.Contains("libjpeg"));
}

// A8R8G8B8 rows that libjpeg writes itself, top-down or bottom-up, equal the converted ones; a
// target without an alpha mask keeps the old top byte of every pixel.
TEST_F(JpegLoaderTest, WholePixelTargetsEqualTheConvertedRows) {
    constexpr DWORD kWidth = 37, kHeight = 21;
    const Bytes jpeg = Jpeg(kWidth, kHeight, 3);
    const std::vector<DWORD> rows = Reference(jpeg);
    ASSERT_EQ(rows.size(), size_t{kWidth} * kHeight);
    constexpr DWORD kNoAlpha[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    struct {
        const char* name;
        const DWORD* masks;
        bool bottomUp;
    } cases[] = {
        {"A8R8G8B8", kArgbMasks, false},
        {"A8R8G8B8 bottom-up", kArgbMasks, true},
        {"no alpha mask", kNoAlpha, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DWORD> pixels(rows.size(), kFillPixel);
        const LONG pitch = static_cast<LONG>(kWidth * 4);
        // A bottom-up target starts at its last row in memory and steps back: with a pitch of 148
        // the first picture row lies at byte 20 * 148 = 2960, and the pitch is passed as -148.
        BYTE* first = reinterpret_cast<BYTE*>(pixels.data()) + (c.bottomUp ? (kHeight - 1) * pitch : 0);
        SDecodeTarget t =
            MakeDecodeTarget(first, c.bottomUp ? -pitch : pitch, kWidth, kHeight, DECODE_KIND_PIXELS, 4,
                             {c.masks[0], c.masks[1], c.masks[2], c.masks[3]});
        CMemoryStream stream(jpeg);
        CJpegLoader loader;
        ASSERT_EQ(loader.Init(CMemoryStream::JpegRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
        ASSERT_EQ(loader.DecodeToTargets(&t, 1, nullptr, nullptr), PIM_OK);
        for (DWORD y = 0; y < kHeight; ++y) {
            for (DWORD x = 0; x < kWidth; ++x) {
                const DWORD want = rows[y * kWidth + x] & (c.masks[3] ? 0xFFFFFFFF : 0x00FFFFFF);
                // Without an alpha mask the top byte keeps the fill value, so a picture pixel
                // 0xFF102030 must end up as 0xA5102030.
                const DWORD kept = c.masks[3] ? 0 : kFillPixel & 0xFF000000;
                const DWORD row = c.bottomUp ? kHeight - 1 - y : y;
                ASSERT_EQ(pixels[row * kWidth + x], want | kept) << x << "," << y;
            }
        }
    }
}

// A CMYK picture has a header but no decode; nothing is written.
TEST_F(JpegLoaderTest, CmykIsAnUnsupportedColourSpace) {
    // Four components make a CMYK file. Its header can be read, so the refusal comes only when a
    // decode is asked for, and neither the target nor the pixel callback may see anything.
    CMemoryStream stream(Jpeg(16, 8, 4));
    CJpegLoader loader;
    ASSERT_EQ(loader.Init(CMemoryStream::JpegRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
    ASSERT_EQ(loader.ReadHeader(), PIM_OK);
    EXPECT_EQ(loader.GetColorSpace(), 4u);  // libjpeg's CMYK
    std::vector<DWORD> pixels;
    EXPECT_EQ(DecodeArgb(stream, pixels, 16, 8), PIM_ERR_IMAGE_KIND);
    EXPECT_EQ(pixels, std::vector<DWORD>(16 * 8, kFillPixel));
    int calls = 0;
    EXPECT_EQ(loader.Decode([](const SDecodedPixel*, void* n) { ++*static_cast<int*>(n); }, &calls),
              PIM_ERR_IMAGE_KIND);
    EXPECT_EQ(calls, 0);
}

// A stream cut short decodes to its end with libjpeg's warning on the debugger output; an
// empty one, garbage and failing callbacks are libjpeg errors with its text there too.
TEST_F(JpegLoaderTest, StreamEndsAndFailures) {
    const Bytes good = Jpeg(64, 48, 3);
    // A fail position of -1 lies beyond any stream and so never applies. Only the stream that
    // stops halfway gives PIM_OK, since libjpeg treats a missing end as a warning and fills in the
    // rest; a failing rewind is reported as a read error.
    struct {
        const char* name;
        Bytes bytes;
        size_t failAt;
        DWORD rewindResult;
        DWORD result;
        const char* debugText;
    } cases[] = {
        {"cut short", good, good.size() / 2, 0, PIM_OK, "libjpeg : Premature end of JPEG file\n"},
        {"empty", {}, static_cast<size_t>(-1), 0, PIM_ERR_JPEG, "libjpeg : Empty input file\n"},
        {"not JPEG",
         {'G', 'I', 'F', '8', '9', 'a'},
         static_cast<size_t>(-1),
         0,
         PIM_ERR_JPEG,
         "libjpeg : Not a JPEG file"},
        {"rewind fails", good, static_cast<size_t>(-1), 6, PIM_ERR_JPEG, "libjpeg : Input file read error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryStream stream(c.bytes);
        stream.SetFailAt(c.failAt);
        stream.SetRewindResult(c.rewindResult);
        std::vector<DWORD> pixels;
        EXPECT_EQ(DecodeArgb(stream, pixels, 64, 48), c.result);
        EXPECT_TRUE(m_debug.Contains(c.debugText)) << m_debug.Text();
        // libjpeg's text must go to the debugger output and stay out of the log.
        EXPECT_FALSE(m_log.HasRecord("libjpeg"));
    }
}

TEST_F(JpegLoaderTest, ReadCallbackFailures) {
    // The size argument goes in as the room available and comes out as the bytes delivered. The
    // second callback reports success with one byte more than a block, which must be refused just
    // like an error code.
    struct {
        const char* name;
        DWORD (*read)(void*, DWORD*, DWORD, void*);
    } cases[] = {
        {"error", [](void*, DWORD*, DWORD, void*) -> DWORD { return 55; }},
        {"claims more than the buffer",
         [](void*, DWORD* size, DWORD, void*) -> DWORD {
             *size = JPEG_READ_BLOCK + 1;
             return 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryStream stream(Jpeg(8, 8, 1));
        CJpegLoader loader;
        ASSERT_EQ(loader.Init(c.read, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
        EXPECT_EQ(loader.ReadHeader(), PIM_ERR_JPEG);
    }
    // Only the first case returns 55, so its code is logged once over both cases.
    EXPECT_EQ(CountLines(m_log, "gr=55"), 1u);
}

// The header flag is set for ReadHeader's reads only, and a header costs one block.
TEST_F(JpegLoaderTest, HeaderFlag) {
    SFlaggedStream s{CMemoryStream(Jpeg(300, 200, 3)), {}};
    // The file must span more than three blocks, otherwise one read could deliver all of it and
    // the count of header reads would prove nothing.
    ASSERT_GT(s.stream.Data().size(), 3 * JPEG_READ_BLOCK);
    CJpegLoader loader;
    ASSERT_EQ(loader.Init(SFlaggedStream::Read, SFlaggedStream::Rewind, 0, 0, &s), PIM_OK);
    ASSERT_EQ(loader.ReadHeader(), PIM_OK);
    // One read, flagged 1, was enough for the header.
    EXPECT_EQ(s.flags, std::vector<DWORD>{1u});
    s.flags.clear();
    ASSERT_EQ(loader.Decode([](const SDecodedPixel*, void*) {}, nullptr), PIM_OK);
    ASSERT_GT(s.flags.size(), 1u);
    // Decode starts again from the beginning of the file and passes the header once more, yet its
    // reads carry the flag 0.
    EXPECT_EQ(s.flags, std::vector<DWORD>(s.flags.size(), 0u));
}

// A segment that claims more bytes than the stream holds ends the skip at the stream's end: the
// stand-in end marker is read once, not a block read for every two bytes the segment claimed.
TEST_F(JpegLoaderTest, SkipPastTheEndStopsAtTheEnd) {
    // A start marker is followed by a segment whose length field says 65535. That length includes
    // its own two bytes, so 65533 should be skipped, but only 100 follow. Supplying the missing
    // part two bytes at a time would take over 32000 reads.
    Bytes cut = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF};
    cut.resize(cut.size() + 100, 0x20);
    SFlaggedStream s{CMemoryStream(cut), {}};
    CJpegLoader loader;
    ASSERT_EQ(loader.Init(SFlaggedStream::Read, SFlaggedStream::Rewind, 0, 0, &s), PIM_OK);
    EXPECT_EQ(loader.ReadHeader(), PIM_ERR_JPEG);
    // The bound leaves room for the read of the data and for reads that find the end, but not for
    // a loop over the claimed length.
    EXPECT_LE(s.flags.size(), 3u);
    EXPECT_TRUE(m_debug.Contains("libjpeg : Premature end of JPEG file\n")) << m_debug.Text();
}

// A stream that hands over less than a block at a time still decodes whole.
TEST_F(JpegLoaderTest, ShortBlocks) {
    const Bytes jpeg = Jpeg(120, 90, 3, true);
    // More than 3000 bytes at 1000 a read take at least four reads, so the loader has to join
    // short blocks.
    ASSERT_GT(jpeg.size(), 3000u);
    CMemoryStream stream(jpeg);
    stream.SetBlockLimit(1000);
    std::vector<DWORD> pixels;
    EXPECT_EQ(DecodeArgb(stream, pixels, 120, 90), PIM_OK);
    EXPECT_EQ(pixels, Reference(jpeg));
    EXPECT_FALSE(m_debug.Contains("libjpeg"));
}

// A cancel right after the header leaves the target untouched; one between rows keeps the
// rows already written.
TEST_F(JpegLoaderTest, Cancel) {
    const Bytes jpeg = Jpeg(16, 16, 3);
    const std::vector<DWORD> whole = Reference(jpeg);
    struct SCancel {
        int answerAt;
        int calls = 0;
    };
    // The callback is asked once after the header and then before each row. Answering at call 5
    // therefore leaves 5 - 2 = 3 rows, or 48 pixels, written, while calls 1 and 2 both come before
    // the first row.
    for (const int answerAt : {1, 2, 5}) {  // after the header, then before each row
        SCOPED_TRACE(answerAt);
        CMemoryStream stream(jpeg);
        SCancel cancel{answerAt};
        std::vector<DWORD> pixels;
        EXPECT_EQ(DecodeArgb(
                      stream, pixels, 16, 16,
                      [](void* user) -> BOOL {
                          auto& c = *static_cast<SCancel*>(user);
                          return ++c.calls == c.answerAt;
                      },
                      &cancel),
                  PIM_ERR_CANCELLED);
        // Call 1 is handled apart because 1 - 2 would wrap around once converted to an unsigned
        // size.
        const size_t rowsDone = static_cast<size_t>(answerAt > 1 ? answerAt - 2 : 0);
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(pixels[i], i < rowsDone * 16 ? whole[i] : kFillPixel) << "pixel " << i;
    }
    // Each of the three cancelled decodes logs one line.
    EXPECT_EQ(CountLines(m_log, "cancel"), 3u);
}

TEST_F(JpegLoaderTest, TargetsAndArguments) {
    const Bytes jpeg = Jpeg(8, 4, 3);
    CMemoryStream stream(jpeg);
    CJpegLoader loader;
    std::vector<DWORD> pixels(32, kFillPixel);
    SDecodeTarget t = ArgbTarget(pixels.data(), 8, 4);
    // Before a successful Init the missing stream is reported, even though the other arguments are
    // valid.
    EXPECT_EQ(loader.ReadHeader(), PIM_ERR_NO_STREAM);
    EXPECT_EQ(loader.DecodeToTargets(&t, 1, nullptr, nullptr), PIM_ERR_NO_STREAM);
    EXPECT_EQ(loader.Decode([](const SDecodedPixel*, void*) {}, nullptr), PIM_ERR_NO_STREAM);
    EXPECT_EQ(loader.Init(nullptr, CMemoryStream::Rewind, 0, 0, &stream), PIM_ERR_ARGUMENT);
    EXPECT_EQ(loader.Init(CMemoryStream::JpegRead, nullptr, 0, 0, &stream), PIM_ERR_ARGUMENT);
    ASSERT_EQ(loader.Init(CMemoryStream::JpegRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
    EXPECT_EQ(loader.Decode(nullptr, nullptr), PIM_ERR_ARGUMENT);
    EXPECT_EQ(loader.DecodeToTargets(nullptr, 1, nullptr, nullptr), PIM_ERR_ARGUMENT);

    // Kinds the JPEG loader does not take are refused before the stream is read.
    for (const DWORD kind : {DECODE_KIND_PALETTE, DECODE_KIND_REFUSED, DECODE_KIND_INDICES}) {
        SCOPED_TRACE(kind);
        SDecodeTarget bad = ArgbTarget(pixels.data(), 8, 4);
        bad.kind = kind;
        // Index targets get their natural one byte per pixel, so that the kind and not a
        // mismatched pixel size is the reason for the refusal.
        bad.bytesPerPixel = kind == DECODE_KIND_INDICES ? 1 : 4;
        EXPECT_EQ(loader.DecodeToTargets(&bad, 1, nullptr, nullptr), PIM_ERR_TARGET);
    }
    // A decode rewinds before it reads, so a count of 0 shows that the stream was not touched.
    EXPECT_EQ(stream.Rewinds(), 0u);

    // No targets: the picture is decoded and nothing written; an inert target stays as it was.
    EXPECT_EQ(loader.DecodeToTargets(nullptr, 0, nullptr, nullptr), PIM_OK);
    // The size is known here without a ReadHeader call, because the decode reads the header
    // itself.
    EXPECT_EQ(loader.GetWidth(), 8u);
    SDecodeTarget inert = ArgbTarget(pixels.data(), 8, 4);
    inert.kind = DECODE_KIND_INERT;
    EXPECT_EQ(loader.DecodeToTargets(&inert, 1, nullptr, nullptr), PIM_OK);
    EXPECT_EQ(pixels, std::vector<DWORD>(32, kFillPixel));

    // A target narrower than a row is refused before anything is written.
    SDecodeTarget narrow = ArgbTarget(pixels.data(), 7, 4);
    EXPECT_EQ(loader.DecodeToTargets(&narrow, 1, nullptr, nullptr), PIM_ERR_TARGET);
    EXPECT_EQ(pixels, std::vector<DWORD>(32, kFillPixel));

    // Two targets in list order: A8R8G8B8 and 5-6-5 of the same rows.
    std::vector<WORD> rgb565(32, 0xA5A5);
    SDecodeTarget two[2] = {ArgbTarget(pixels.data(), 8, 4), ArgbTarget(pixels.data(), 8, 4)};
    two[1].bits = reinterpret_cast<BYTE*>(rgb565.data());
    // Eight pixels of two bytes make 16 bytes a row. The fields set here replace the four-byte
    // layout that ArgbTarget filled in.
    two[1].pitch = 16;
    two[1].bytesPerPixel = 2;
    std::copy(std::begin(kRgb565Masks), std::end(kRgb565Masks), two[1].mask);
    ASSERT_EQ(loader.DecodeToTargets(two, 2, nullptr, nullptr), PIM_OK);
    const std::vector<DWORD> expected = Reference(jpeg);
    EXPECT_EQ(pixels, expected);
    for (size_t i = 0; i < expected.size(); ++i) {
        const DWORD c = expected[i];
        // The low bits of each colour are cut off, not rounded: 0xFF804020 gives 0x8000 for red,
        // 0x0200 for green and 0x0004 for blue, together 0x8204.
        EXPECT_EQ(rgb565[i], ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F)) << i;
    }
}

}  // namespace
