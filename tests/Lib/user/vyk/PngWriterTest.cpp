/*
 * Drives the PNG writer through its two callbacks: one supplies a pixel for each position of a
 * rectangle, the other receives the encoded bytes. The bytes land in an in-memory sink, and the
 * round-trip tests feed them to the PNG loader so that decoded pixels can be compared with the
 * source formula. The sink can also start refusing bytes at a chosen size, which exercises the
 * error path. A writer must be initialised before it writes, may be used for several writes, and
 * is released with DestroyCodecObject.
 */
#include "Lib/user/vyk/PngWriter.h"

#include <gtest/gtest.h>

#include <array>

#include "Lib/user/vyk/PngLoader.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/ImageKit.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace TestSupport;

// A 5 × 4 source of distinct colours; the writer reads a rectangle of it.
struct SSource {
    static constexpr int kWidth = 5, kHeight = 4;
    // Within 5 × 4 no channel overflows a byte: red tops out at 4 * 50 + 3 = 203 and alpha stays
    // at 212 or more. At(1, 2) is {53, 127, 29, 243}, so swapped channels or a wrong position show
    // up as different values.
    std::array<BYTE, 4> At(int x, int y) const {
        return {static_cast<BYTE>(x * 50 + 3), static_cast<BYTE>(y * 60 + 7),
                static_cast<BYTE>(x * 7 + y * 11), static_cast<BYTE>(255 - x * 10 - y)};
    }
    // Counts the pixels asked for, which lets a test prove that a refused write stopped before
    // reading the source.
    int calls = 0;
};

void FromSource(SEncodePixel* p, void* user) {
    auto& s = *static_cast<SSource*>(user);
    ++s.calls;
    // x and y count from the rectangle's corner, so left and top must be added to reach the source
    // pixel.
    const auto c = s.At(p->left + static_cast<int>(p->x), p->top + static_cast<int>(p->y));
    p->red = c[0];
    p->green = c[1];
    p->blue = c[2];
    p->alpha = c[3];
}

// Collects what the write callback is given; failAfter makes every write past that many
// bytes fail.
struct SSink {
    Bytes bytes;
    // The largest size_t stands for no limit, because the byte count cannot exceed it.
    size_t failAfter = static_cast<size_t>(-1);
    int writes = 0;
    int writesAfterFailure = 0;
    bool failed = false;
    std::vector<DWORD> modes;

    static DWORD Write(const void* data, DWORD length, DWORD mode, void* user) {
        auto& s = *static_cast<SSink*>(user);
        ++s.writes;
        // Mode and count are recorded before the failure check, so refused writes are counted too.
        s.modes.push_back(mode);
        if (s.failed) ++s.writesAfterFailure;
        // A write that would cross the limit is refused whole: nothing of it is stored, and bytes
        // keeps what was accepted before.
        if (s.bytes.size() + length > s.failAfter) {
            s.failed = true;
            return PIM_ERR_WRITE;
        }
        const BYTE* p = static_cast<const BYTE*>(data);
        s.bytes.insert(s.bytes.end(), p, p + length);
        return PIM_OK;
    }
    static DWORD Flush(void*) { return PIM_OK; }
};

struct SDecoded {
    DWORD width = 0, height = 0;
    // Pixels are appended in callback order, so indexing by y * width + x relies on the loader
    // going row by row.
    std::vector<std::array<BYTE, 4>> pixels;
};

SDecoded Decode(const Bytes& png, DWORD* colorType) {
    CMemoryStream stream(png);
    CPngLoader loader;
    SDecoded out;
    // EXPECT is used here because the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(loader.Init(CMemoryStream::PngRead, CMemoryStream::Rewind, 0, 0, &stream), PIM_OK);
    EXPECT_EQ(loader.Decode(
                  [](const SDecodedPixel* p, void* user) {
                      auto& d = *static_cast<SDecoded*>(user);
                      d.width = p->width;
                      d.height = p->height;
                      d.pixels.push_back({p->red, p->green, p->blue, p->alpha});
                  },
                  &out),
              PIM_OK);
    *colorType = loader.GetColorType();
    EXPECT_EQ(loader.GetBitDepth(), 8u);
    return out;
}

class PngWriterTest : public ::testing::Test {
protected:
    // The sink must outlive the writer, whose callbacks receive its address. The caller releases
    // the writer.
    IPngWriter* NewWriter(SSink& sink) {
        IPngWriter* writer = nullptr;
        EXPECT_EQ(CreatePngWriter(PIM_INTERFACE_VERSION, &writer), PIM_OK);
        EXPECT_EQ(writer->Init(SSink::Write, SSink::Flush, 0, 0, &sink), PIM_OK);
        return writer;
    }

    LogCapture m_log;
    CDebugCapture m_debug;
};

// Every colour type the writer takes, read back through the loader: the stored channels are
// the callback's, byte for byte (grey in red, grey + alpha in red and green).
TEST_F(PngWriterTest, RoundTripKeepsThePixels) {
    const RECT rect{1, 2, 4, 4};  // 3 × 2 from (1, 2)
    for (const DWORD colourType : {0u, 2u, 4u, 6u}) {
        SCOPED_TRACE(colourType);
        SSink sink;
        SSource source;
        IPngWriter* writer = NewWriter(sink);
        ASSERT_EQ(writer->Write(&rect, FromSource, &source, colourType), PIM_OK);
        DestroyCodecObject(writer);
        // One call for each of the 3 × 2 pixels, with no second pass over the source.
        EXPECT_EQ(source.calls, 6);
        for (DWORD mode : sink.modes)
            EXPECT_EQ(mode, 0u);

        // 99 is none of the colour types under test, so a value left unset cannot pass the
        // comparison.
        DWORD decodedType = 99;
        const SDecoded d = Decode(sink.bytes, &decodedType);
        EXPECT_EQ(decodedType, colourType);
        ASSERT_EQ(d.width, 3u);
        ASSERT_EQ(d.height, 2u);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const auto c = source.At(1 + x, 2 + y);
                std::array<BYTE, 4> expected = c;
                // The loader spreads grey over red, green and blue, and a type without alpha reads
                // back as 255. For the pixel from (1, 2) type 0 gives {53, 53, 53, 255}, and type
                // 4 gives {53, 53, 53, 127}, its alpha being the callback's green.
                if (colourType == 0) expected = {c[0], c[0], c[0], 255};
                if (colourType == 4) expected = {c[0], c[0], c[0], c[1]};
                if (colourType == 2) expected[3] = 255;
                EXPECT_EQ(d.pixels[y * 3 + x], expected) << x << "," << y;
            }
        }
    }
}

// The pixel record carries the rectangle's size and origin, and x, y within it, row by row.
TEST_F(PngWriterTest, PixelRecordWalksTheRectangle) {
    SSink sink;
    IPngWriter* writer = NewWriter(sink);
    std::vector<std::array<LONG, 6>> seen;
    // Right and bottom are exclusive, so this is 2 × 1. The negative left edge checks that the
    // origin stays signed on its way to the callback.
    const RECT rect{-3, 7, -1, 8};
    ASSERT_EQ(writer->Write(
                  &rect,
                  [](SEncodePixel* p, void* user) {
                      // The callback sets no colours, since only the position fields are under
                      // test here.
                      static_cast<std::vector<std::array<LONG, 6>>*>(user)->push_back(
                          {LONG(p->width), LONG(p->height), LONG(p->x), LONG(p->y), p->left, p->top});
                  },
                  &seen, 2),
              PIM_OK);
    DestroyCodecObject(writer);
    EXPECT_EQ(seen, (std::vector<std::array<LONG, 6>>{{2, 1, 0, 0, -3, 7}, {2, 1, 1, 0, -3, 7}}));
}

TEST_F(PngWriterTest, RefusedWrites) {
    SSink sink;
    SSource source;
    IPngWriter* writer = NewWriter(sink);
    // A valid rectangle, so that in the first two cases the colour type alone can be the reason
    // for the refusal.
    const RECT rect{0, 0, 2, 2};
    struct {
        const char* what;
        RECT rect;
        DWORD colourType;
        DWORD result;
    } cases[] = {
        {"palette colour type", rect, 3, PIM_ERR_UNSUPPORTED},
        {"colour type 5", rect, 5, PIM_ERR_UNSUPPORTED},
        {"no width", {2, 0, 2, 2}, 6, PIM_ERR_EMPTY_RECT},
        {"upside down", {0, 3, 2, 2}, 6, PIM_ERR_EMPTY_RECT},
        // 4 × 10^9 pixels wide: beyond libpng's limits, refused through the recovery point.
        {"too wide", {-2000000000, 0, 2000000000, 1}, 6, PIM_ERR_PNG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(writer->Write(&c.rect, FromSource, &source, c.colourType), c.result);
    }
    // None of the refusals, not even the one raised inside libpng, came after a pixel had been
    // fetched.
    EXPECT_EQ(source.calls, 0);
    EXPECT_EQ(writer->Write(nullptr, FromSource, &source, 6), PIM_ERR_ARGUMENT);
    EXPECT_EQ(writer->Write(&rect, nullptr, &source, 6), PIM_ERR_ARGUMENT);
    EXPECT_TRUE(m_debug.Contains("CPngWriter : PngError : \"")) << m_debug.Text();
    DestroyCodecObject(writer);

    // Built directly rather than by the factory, to reach the state before Init. An Init refused
    // for a null callback must leave the writer without a stream, hence the repeated Write at the
    // end.
    CPngWriter bare;
    EXPECT_EQ(bare.Write(&rect, FromSource, &source, 6), PIM_ERR_NO_STREAM);
    EXPECT_EQ(bare.Init(nullptr, SSink::Flush, 0, 0, nullptr), PIM_ERR_ARGUMENT);
    EXPECT_EQ(bare.Init(SSink::Write, nullptr, 0, 0, nullptr), PIM_ERR_ARGUMENT);
    EXPECT_EQ(bare.Write(&rect, FromSource, &source, 6), PIM_ERR_NO_STREAM);
}

// A write callback that fails ends the write with 11 at once: no success, no further writes.
TEST_F(PngWriterTest, FailingWriteIsReported) {
    // The limits stop the output at different stages: 0 refuses the first byte, 8 has room for
    // just the PNG signature, and 40 lies beyond the 33 bytes of signature and IHDR chunk.
    for (const size_t failAfter : {size_t{0}, size_t{8}, size_t{40}}) {
        SCOPED_TRACE(failAfter);
        SSink sink;
        sink.failAfter = failAfter;
        SSource source;
        IPngWriter* writer = NewWriter(sink);
        const RECT rect{0, 0, SSource::kWidth, SSource::kHeight};
        EXPECT_EQ(writer->Write(&rect, FromSource, &source, 6), PIM_ERR_WRITE);
        EXPECT_TRUE(sink.failed);
        EXPECT_EQ(sink.writesAfterFailure, 0);
        // The writer stays usable.
        sink.failAfter = static_cast<size_t>(-1);
        sink.failed = false;
        // The bytes accepted before the failure are still in the sink and would otherwise precede
        // the second image.
        sink.bytes.clear();
        EXPECT_EQ(writer->Write(&rect, FromSource, &source, 6), PIM_OK);
        DestroyCodecObject(writer);
    }
    EXPECT_TRUE(m_log.HasRecord("error"));
}

TEST_F(PngWriterTest, FactoryChecksTheVersion) {
    // The cases fix how a version is judged: the part above the low 16 bits must be 0xB, the next
    // byte must be 0, and the lowest byte is ignored. So 0xB00FF passes, while 0xB0100 is a minor
    // mismatch.
    struct {
        DWORD version;
        bool withOut;
        DWORD result;
    } cases[] = {
        {0xB0001, true, PIM_OK},
        {0xB0000, true, PIM_OK},
        {0xB00FF, true, PIM_OK},
        {0xAFFFF, true, PIM_ERR_VERSION},
        {0xC0000, true, PIM_ERR_VERSION},
        {0xB0100, true, PIM_ERR_VERSION_MINOR},
        {0xBFFFF, true, PIM_ERR_VERSION_MINOR},
        {0xB0001, false, PIM_ERR_TARGET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.version);
        IPngWriter* writer = nullptr;
        EXPECT_EQ(CreatePngWriter(c.version, c.withOut ? &writer : nullptr), c.result);
        // The out pointer is set exactly when creation succeeds. After a refusal it is still null,
        // which DestroyCodecObject accepts.
        EXPECT_EQ(writer != nullptr, c.result == PIM_OK);
        DestroyCodecObject(writer);
    }
    DestroyCodecObject(nullptr);
}

// A locked 5-6-5 surface saved through the surface reader comes back with its colours
// widened to 8 bits and opaque.
TEST_F(PngWriterTest, SurfaceThroughTheSurfaceReader) {
    const WORD surface[2][3] = {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 0x8410}};
    // The row size in bytes, 6 here, is passed as the pitch.
    SSurfacePixelSource source = Rgb565Source(surface, sizeof surface[0]);
    SSink sink;
    IPngWriter* writer = NewWriter(sink);
    // Starts at column 1, so red and white from column 0 must not appear in the result.
    const RECT rect{1, 0, 3, 2};
    ASSERT_EQ(writer->Write(&rect, ReadSurfacePixel, &source, 6), PIM_OK);
    DestroyCodecObject(writer);
    DWORD type = 0;
    const SDecoded d = Decode(sink.bytes, &type);
    // Widening shifts the bits up and leaves the low ones zero: 0x07E0 has green 63, giving 63 * 4
    // = 0xFC, and 0x8410 has 16, 32, 16, giving 0x80 in each channel.
    const std::vector<std::array<BYTE, 4>> expected = {
        {0, 0xFC, 0, 255}, {0, 0, 0xF8, 255}, {0, 0, 0, 255}, {0x80, 0x80, 0x80, 255}};
    EXPECT_EQ(d.pixels, expected);
}

}  // namespace
