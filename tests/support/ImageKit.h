// Pictures for tests of the image library, made through libpng and libjpeg in memory, the
// PNG chunk edits that make broken files from good ones, and an in-memory stream with the
// callbacks of the PNG and JPEG loaders. Free of GoogleTest, so benchmarks can use it too.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Lib/user/vyk/PixelConverter.h"
#include "Platform/win/WinTypes.h"

namespace TestSupport {

using Bytes = std::vector<BYTE>;
using Rgb = std::array<BYTE, 3>;

// A PNG as libpng takes it: rows packed tight in PNG order (16-bit samples big-endian,
// sub-byte pixels high bits first); colorType and bitDepth as PNG numbers them.
struct SPngImage {
    DWORD width = 1;
    DWORD height = 1;
    int bitDepth = 8;
    int colorType = 2;
    bool interlaced = false;
    std::vector<Rgb> palette;  // written as PLTE when not empty
    Bytes rows;                // height rows of the packed row size
    int compression = 6;       // zlib level
};
Bytes MakePng(const SPngImage& spec);
size_t PngRowBytes(const SPngImage& spec);

// A JPEG of components 1 (grey), 3 (RGB) or 4 (CMYK) samples per pixel, rows packed tight.
struct SJpegSpec {
    DWORD width = 1;
    DWORD height = 1;
    int components = 3;
    bool progressive = false;
    int quality = 95;
    Bytes pixels;
};
Bytes MakeJpeg(const SJpegSpec& spec);

// Plain decodes by the libraries alone, with no conversion, into tight rows of the image's
// own samples (PNG: 8-bit rows as libpng gives them after reducing 16-bit samples; JPEG: the
// default output colour space). out keeps its storage from call to call; false when the
// library refuses the file.
bool BareDecodePng(const Bytes& png, Bytes& out, DWORD* width = nullptr, DWORD* height = nullptr);
bool BareDecodeJpeg(const Bytes& jpeg, Bytes& out, DWORD* width = nullptr, DWORD* height = nullptr,
                    int* components = nullptr);

// A picture-like test pattern (gradients and noise, fixed seed) of width × height × channels.
Bytes PatternPixels(DWORD width, DWORD height, int channels, unsigned seed = 1);

// The chunks of a PNG: offset of each chunk's length field, its data length and its type.
struct SPngChunk {
    size_t offset;
    DWORD length;
    std::string type;
};
std::vector<SPngChunk> PngChunks(const Bytes& png);
// The first chunk of the type; offset 0 when there is none.
SPngChunk FindPngChunk(const Bytes& png, const std::string& type);
// The file with the first chunk of the type given new data and a correct CRC.
Bytes ReplacePngChunk(const Bytes& png, const std::string& type, const Bytes& data);
// The file with all IDAT chunks replaced by one that holds the data.
Bytes ReplacePngImageData(const Bytes& png, const Bytes& data);
// The concatenated data of the IDAT chunks.
Bytes PngImageData(const Bytes& png);
// A zlib stream of the bytes (level as zlib takes it).
Bytes Deflate(const Bytes& raw, int level = 6);

constexpr DWORD kArgbMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
constexpr DWORD kRgb565Masks[4] = {0xF800, 0x07E0, 0x001F, 0};

// An A8R8G8B8 pixel target of height rows of width pixels, tightly packed.
inline SDecodeTarget ArgbTarget(void* bits, DWORD width, DWORD height) {
    return MakeDecodeTarget(bits, static_cast<LONG>(width * 4), width, height, DECODE_KIND_PIXELS, 4,
                            kArgbMasks);
}

// What the surface reader needs of a locked R5G6B5 surface.
SSurfacePixelSource Rgb565Source(const void* bits, LONG pitch);

// An in-memory stream for the loaders. failAt makes reads that would reach past that many
// bytes fail (the PNG loader's exact reads) or stop there (the JPEG loader's block reads stop
// delivering, as at the end of a file).
class CMemoryStream {
public:
    explicit CMemoryStream(Bytes bytes) : m_bytes(std::move(bytes)) {}

    const Bytes& Data() const { return m_bytes; }
    void SetFailAt(size_t failAt) { m_failAt = failAt; }
    void SetRewindResult(DWORD result) { m_rewindResult = result; }
    // The JPEG loader's block reads deliver at most this many bytes each, as a pipe might.
    void SetBlockLimit(size_t limit) { m_blockLimit = limit; }
    DWORD ReadFailure() const { return m_readFailure; }
    void SetReadFailure(DWORD result) { m_readFailure = result; }
    size_t Rewinds() const { return m_rewinds; }
    // Bit m set for each mode m the PNG loader passed to a read.
    DWORD ModesSeen() const { return m_modesSeen; }

    static DWORD PngRead(void* buffer, DWORD length, DWORD mode, void* user);
    static DWORD JpegRead(void* buffer, DWORD* size, DWORD headerFlag, void* user);
    static DWORD Rewind(void* user);

private:
    Bytes m_bytes;
    size_t m_pos = 0;
    size_t m_failAt = static_cast<size_t>(-1);
    size_t m_blockLimit = static_cast<size_t>(-1);
    DWORD m_rewindResult = 0;
    DWORD m_readFailure = 10;  // what a failing PNG read answers
    size_t m_rewinds = 0;
    DWORD m_modesSeen = 0;
};

}  // namespace TestSupport
