/*
 * Encodes and decodes small PNG and JPEG pictures in memory, edits PNG files chunk by chunk, and
 * serves bytes to loaders through callbacks that can be told to fail. Library errors do not
 * return: the error callbacks jump to a recovery point in the function that drives the library,
 * which then reports failure to its caller for cleanup or cleans up itself. The chunk edits share
 * one walk over the file and one chunk writer that computes the CRC. The stream callbacks share a
 * read position and a failure limit.
 */
#include "tests/support/ImageKit.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace TestSupport {
namespace {

// PNG numbers are big-endian: the bytes 00 00 01 02 give 258.
DWORD Be32(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
           (static_cast<DWORD>(p[2]) << 8) | p[3];
}

void PutBe32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

// A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12. The CRC
// covers type and data but not the length. With 13 bytes of data the chunk takes 25 bytes and its
// CRC sits at offset 21. The type must have at least four characters.
Bytes Chunk(const std::string& type, const Bytes& data) {
    Bytes out(12 + data.size());
    PutBe32(out.data(), static_cast<DWORD>(data.size()));
    std::memcpy(out.data() + 4, type.data(), 4);
    if (!data.empty()) std::memcpy(out.data() + 8, data.data(), data.size());
    const uLong crc = crc32(0, out.data() + 4, static_cast<uInt>(4 + data.size()));
    PutBe32(out.data() + 8 + data.size(), static_cast<DWORD>(crc));
    return out;
}

// libpng requires that its error callback does not return. The jump lands in the setjmp of MakePng
// or DecodePngRows, and the message is dropped.
[[noreturn]] void PngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

void PngAppend(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngNoFlush(png_structp) {}

}  // namespace

// Grey and palette pictures take the default of one channel. Bits are rounded up to whole bytes:
// 10 pixels of 1 bit give (10 + 7) / 8 = 2 bytes, and 3 RGB pixels of 8 bits give (72 + 7) / 8 =
// 9.
size_t PngRowBytes(const SPngImage& spec) {
    int channels = 1;
    switch (spec.colorType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            channels = 2;
            break;
        case PNG_COLOR_TYPE_RGB:
            channels = 3;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            channels = 4;
            break;
        default:
            break;
    }
    return (static_cast<size_t>(spec.width) * channels * spec.bitDepth + 7) / 8;
}

// Both builders give an empty result when the library refuses the picture; every object with
// a destructor is made before the recovery point, so the libraries' jumps skip none.
Bytes MakePng(const SPngImage& spec) {
    const size_t rowBytes = PngRowBytes(spec);
    // libpng takes row pointers without a length, so a short buffer would be read past its end.
    if (spec.rows.size() != rowBytes * spec.height) return {};
    Bytes out;
    std::vector<png_color> palette;
    for (const Rgb& c : spec.palette)
        palette.push_back({c[0], c[1], c[2]});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    png_infop info = png_create_info_struct(png);
    // The first pass through here gets 0; a jump from PngFail comes back with 1 and takes this
    // branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngAppend, PngNoFlush);
    png_set_compression_level(png, spec.compression);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        // Indices past a short palette are what some tests are about.
        png_set_check_for_invalid_index(png, 0);
    }
    png_write_info(png, info);
    // Adam7 needs seven passes. Every row is handed over in each of them, and libpng picks the
    // pixels that belong to the pass.
    const int passes = spec.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (DWORD y = 0; y < spec.height; ++y)
            png_write_row(png, spec.rows.data() + y * rowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// The error callback receives only the library's struct, so client_data points back here to reach
// the jump buffer.
struct SJpegBuild {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    jmp_buf jump;
    unsigned char* buffer;
    unsigned long size;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<SJpegBuild*>(cinfo->client_data)->jump, 1);
}

// The setjmp sits in a function of its own, where no local has a destructor. The state lives in
// the caller's SJpegBuild, so it is still there after a jump.
bool CompressJpeg(SJpegBuild& b, const SJpegSpec& spec) {
    if (setjmp(b.jump)) return false;
    jpeg_create_compress(&b.cinfo);
    b.cinfo.client_data = &b;
    // The buffer starts null, so the library allocates one with malloc; MakeJpeg copies it and
    // frees it.
    jpeg_mem_dest(&b.cinfo, &b.buffer, &b.size);
    b.cinfo.image_width = spec.width;
    b.cinfo.image_height = spec.height;
    b.cinfo.input_components = spec.components;
    b.cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. Quality and progression follow
    // because the defaults would overwrite them.
    jpeg_set_defaults(&b.cinfo);
    jpeg_set_quality(&b.cinfo, spec.quality, TRUE);
    if (spec.progressive) jpeg_simple_progression(&b.cinfo);
    jpeg_start_compress(&b.cinfo, TRUE);
    const size_t stride = static_cast<size_t>(spec.width) * spec.components;
    // jpeg_write_scanlines advances next_scanline, which serves as the loop counter.
    while (b.cinfo.next_scanline < b.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(spec.pixels.data() + b.cinfo.next_scanline * stride);
        jpeg_write_scanlines(&b.cinfo, &row, 1);
    }
    jpeg_finish_compress(&b.cinfo);
    return true;
}

}  // namespace

Bytes MakeJpeg(const SJpegSpec& spec) {
    if (spec.pixels.size() != static_cast<size_t>(spec.width) * spec.height * spec.components) return {};
    SJpegBuild b;
    // With everything zero, the cleanup below works even when jpeg_create_compress itself fails:
    // the destroy call skips a null memory manager and free accepts null.
    std::memset(&b, 0, sizeof b);
    b.cinfo.err = jpeg_std_error(&b.err);
    b.err.error_exit = JpegFail;
    // Set before the library is first called, so that JpegFail can find the jump buffer from the
    // start.
    b.cinfo.client_data = &b;
    const bool ok = CompressJpeg(b, spec);
    Bytes out;
    if (ok) out.assign(b.buffer, b.buffer + b.size);
    jpeg_destroy_compress(&b.cinfo);
    free(b.buffer);
    return out;
}

namespace {

struct SPngMemory {
    const Bytes* bytes;
    size_t pos;
};

// The position moves only after the check, so it never passes the size and the subtraction cannot
// wrap. With 100 bytes and the position at 96, a request for 8 finds 4 left and png_error jumps to
// DecodePngRows.
void PngFromMemory(png_structp png, png_bytep data, size_t length) {
    auto& m = *static_cast<SPngMemory*>(png_get_io_ptr(png));
    if (length > m.bytes->size() - m.pos) png_error(png, "Read Error");
    std::memcpy(data, m.bytes->data() + m.pos, length);
    m.pos += length;
}

// On false, out may already be resized and partly filled, while width and height are untouched.
bool DecodePngRows(png_structp png, png_infop info, Bytes& out, DWORD* width, DWORD* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_set_strip_16(png);
    // The row size is right only after this update: a 10-pixel RGB row of 16-bit samples shrinks
    // from 60 bytes to 30.
    png_read_update_info(png, info);
    const DWORD w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    out.resize(rowBytes * h);
    for (DWORD y = 0; y < h; ++y)
        png_read_row(png, out.data() + y * rowBytes, nullptr);
    // Reading on to the end refuses a file that is cut off after its last row.
    png_read_end(png, nullptr);
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

struct SJpegRead {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jmp_buf jump;
};

[[noreturn]] void JpegReadFail(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<SJpegRead*>(cinfo->client_data)->jump, 1);
}

// Keeps the library's warnings off stderr; fatal errors go through JpegReadFail.
void JpegQuiet(j_common_ptr) {}

bool DecodeJpegRows(SJpegRead& r, const Bytes& jpeg, Bytes& out, DWORD* width, DWORD* height,
                    int* components) {
    if (setjmp(r.jump)) return false;
    jpeg_create_decompress(&r.cinfo);
    r.cinfo.client_data = &r;
    jpeg_mem_src(&r.cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&r.cinfo, TRUE);
    jpeg_start_decompress(&r.cinfo);
    // The output size and component count are settled by jpeg_start_decompress, so they are not
    // read earlier.
    const size_t stride = static_cast<size_t>(r.cinfo.output_width) * r.cinfo.output_components;
    out.resize(stride * r.cinfo.output_height);
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        JSAMPROW row = out.data() + r.cinfo.output_scanline * stride;
        jpeg_read_scanlines(&r.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&r.cinfo);
    if (width) *width = r.cinfo.output_width;
    if (height) *height = r.cinfo.output_height;
    if (components) *components = r.cinfo.output_components;
    return true;
}

}  // namespace

// The read position and the libpng structs live outside the function with the setjmp, so they are
// destroyed here on success and failure alike.
bool BareDecodePng(const Bytes& png, Bytes& out, DWORD* width, DWORD* height) {
    SPngMemory memory{&png, 0};
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    png_infop info = png_create_info_struct(p);
    png_set_read_fn(p, &memory, PngFromMemory);
    const bool ok = DecodePngRows(p, info, out, width, height);
    png_destroy_read_struct(&p, &info, nullptr);
    return ok;
}

bool BareDecodeJpeg(const Bytes& jpeg, Bytes& out, DWORD* width, DWORD* height, int* components) {
    SJpegRead r;
    std::memset(&r, 0, sizeof r);
    r.cinfo.err = jpeg_std_error(&r.err);
    r.err.error_exit = JpegReadFail;
    r.err.output_message = JpegQuiet;
    r.cinfo.client_data = &r;
    const bool ok = DecodeJpegRows(r, jpeg, out, width, height, components);
    jpeg_destroy_decompress(&r.cinfo);
    return ok;
}

// The first channel is a ramp from left to right, the second a ramp from top to bottom, the third
// a checkerboard of 16-pixel squares with values 40 and 200; a fourth repeats the first. At x =
// 128 of 256 the first channel's base is 127, and noise spreads it over 115 to 139. A seed repeats
// its picture within one standard library, but the distribution may differ in another.
Bytes PatternPixels(DWORD width, DWORD height, int channels, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    Bytes out;
    out.reserve(static_cast<size_t>(width) * height * channels);
    for (DWORD y = 0; y < height; ++y) {
        for (DWORD x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int base = c % 3 == 0   ? static_cast<int>(x * 255 / std::max<DWORD>(width, 1))
                                 : c % 3 == 1 ? static_cast<int>(y * 255 / std::max<DWORD>(height, 1))
                                              : static_cast<int>(((x / 16 + y / 16) & 1) * 160 + 40);
                // Without the clamp, 250 + 12 = 262 would wrap to 6 in a byte.
                out.push_back(static_cast<BYTE>(std::clamp(base + noise(random), 0, 255)));
            }
        }
    }
    return out;
}

std::vector<SPngChunk> PngChunks(const Bytes& png) {
    std::vector<SPngChunk> chunks;
    // The first chunk follows the 8-byte signature.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const DWORD length = Be32(&png[at]);
        chunks.push_back({at, length, std::string(png.begin() + at + 4, png.begin() + at + 8)});
        // A chunk whose length runs past the end of the file is still listed, then the walk stops.
        // The loop condition keeps this subtraction from wrapping.
        if (length > png.size() - at - 12) break;
        // A chunk at 8 with 13 bytes of data puts the next one at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return chunks;
}

SPngChunk FindPngChunk(const Bytes& png, const std::string& type) {
    for (const auto& c : PngChunks(png))
        if (c.type == type) return c;
    // Offset 0 can stand for "none" because real chunks start at 8 or later.
    return {0, 0, ""};
}

Bytes ReplacePngChunk(const Bytes& png, const std::string& type, const Bytes& data) {
    const SPngChunk c = FindPngChunk(png, type);
    if (c.offset == 0) throw std::runtime_error("test PNG: no " + type);
    Bytes out(png.begin(), png.begin() + c.offset);
    const Bytes chunk = Chunk(type, data);
    out.insert(out.end(), chunk.begin(), chunk.end());
    // The tail starts after the old chunk, whatever the new size: a chunk at 33 with 768 bytes of
    // data resumes at 813.
    out.insert(out.end(), png.begin() + c.offset + 12 + c.length, png.end());
    return out;
}

// One zlib stream may be split over several IDAT chunks, so the pieces are joined in file order.
// The 8 skips length and type.
Bytes PngImageData(const Bytes& png) {
    Bytes data;
    for (const auto& c : PngChunks(png)) {
        if (c.type == "IDAT")
            data.insert(data.end(), png.begin() + c.offset + 8, png.begin() + c.offset + 8 + c.length);
    }
    return data;
}

// The new chunk takes the place of the first IDAT and later ones are dropped; other chunks are
// copied byte for byte, old CRC included. A file without IDAT gets none.
Bytes ReplacePngImageData(const Bytes& png, const Bytes& data) {
    Bytes out(png.begin(), png.begin() + 8);
    bool placed = false;
    for (const auto& c : PngChunks(png)) {
        if (c.type == "IDAT") {
            if (placed) continue;
            const Bytes chunk = Chunk("IDAT", data);
            out.insert(out.end(), chunk.begin(), chunk.end());
            placed = true;
        } else {
            out.insert(out.end(), png.begin() + c.offset, png.begin() + c.offset + 12 + c.length);
        }
    }
    return out;
}

Bytes Deflate(const Bytes& raw, int level) {
    // compressBound gives the worst case; compress2 then writes the real size back, and the vector
    // is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
        throw std::runtime_error("test zlib: compress");
    out.resize(size);
    return out;
}

SSurfacePixelSource Rgb565Source(const void* bits, LONG pitch) {
    SSurfacePixelSource source{};
    source.bits = static_cast<const BYTE*>(bits);
    source.pitch = pitch;
    source.bytesPerPixel = 2;
    // Per channel, down is the lowest bit of its mask and up is the number of bits it lacks to
    // make eight: red has 5 bits from bit 11, so 11 and 3, and green has 6 bits from bit 5, so 5
    // and 2.
    const BYTE down[3] = {11, 5, 0}, up[3] = {3, 2, 3};
    for (int c = 0; c < 3; ++c) {
        source.mask[c] = kRgb565Masks[c];
        source.down[c] = down[c];
        source.up[c] = up[c];
    }
    return source;
}

DWORD CMemoryStream::PngRead(void* buffer, DWORD length, DWORD mode, void* user) {
    auto& s = *static_cast<CMemoryStream*>(user);
    // The mask keeps the shift within 32 bits, so mode 33 would set bit 1.
    s.m_modesSeen |= 1u << (mode & 31);
    const size_t end = std::min(s.m_bytes.size(), s.m_failAt);
    // The inner min gives zero bytes left when SetFailAt puts the limit before the current
    // position. A read that doesn't fit copies nothing and uses up the rest: with the limit at 50
    // and the position at 40, a request for 16 fails and leaves the position at 50.
    if (length > end - std::min(s.m_pos, end)) {
        s.m_pos = end;
        return s.m_readFailure;
    }
    std::memcpy(buffer, s.m_bytes.data() + s.m_pos, length);
    s.m_pos += length;
    return 0;
}

DWORD CMemoryStream::JpegRead(void* buffer, DWORD* size, DWORD, void* user) {
    auto& s = *static_cast<CMemoryStream*>(user);
    const size_t end = std::min(s.m_bytes.size(), s.m_failAt);
    // Delivers the least of the request, the block limit and what is left. The end shows as a size
    // of 0, not as an error: the result is 0 either way.
    const size_t n = std::min({size_t{*size}, s.m_blockLimit, end - std::min(s.m_pos, end)});
    if (n) std::memcpy(buffer, s.m_bytes.data() + s.m_pos, n);
    s.m_pos += n;
    *size = static_cast<DWORD>(n);
    return 0;
}

DWORD CMemoryStream::Rewind(void* user) {
    auto& s = *static_cast<CMemoryStream*>(user);
    // The position goes back to the start even when the configured result is a failure.
    s.m_pos = 0;
    ++s.m_rewinds;
    return s.m_rewindResult;
}

}  // namespace TestSupport
