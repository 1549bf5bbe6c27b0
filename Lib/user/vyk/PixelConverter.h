// The image library's shared ground: result numbers, decode targets, the row converters that
// pack decoded rows into any caller-described pixel format through four channel masks, the
// per-pixel records of the decoders and the PNG writer, and the surface pixel reader.
// Decoders never know the destination format: each row, in one of six source layouts, goes
// through RowConverterTable[layout * 6 + target.column] for every target.
#pragma once

#include "Lib/app/Log.h"
#include "Platform/win/WinTypes.h"

// Result numbers of every operation of the image library; 0 is success.
enum EPimResult : DWORD {
    PIM_OK = 0,
    PIM_ERR_NO_MEMORY = 2,
    PIM_ERR_VERSION = 3,        // interface version outside 0xB0000 to 0xBFFFF
    PIM_ERR_ARGUMENT = 4,       // a required pointer, buffer or callback missing, or no targets
    PIM_ERR_TARGET = 5,         // invalid target, sink, handle, or no place for a factory's result
    PIM_ERR_OPEN = 6,           // opening a file failed (other causes than 39 to 41)
    PIM_ERR_NOT_CONTAINER = 7,  // not a vyk container, header CRC, chunk length
    PIM_ERR_UNSUPPORTED = 8,    // interlaced PNG, a colour type or bit depth not handled
    PIM_ERR_CORRUPT = 9,        // data error, CRC mismatch, wrong tags or heads
    PIM_ERR_READ = 10,          // read failure or short read
    PIM_ERR_WRITE = 11,         // write failure
    PIM_ERR_BUFFER_SMALL = 12,  // the caller's buffer is too small
    PIM_ERR_PNG_READ_STRUCT = 13,
    PIM_ERR_PNG_WRITE_STRUCT = 14,
    PIM_ERR_PNG_INFO_STRUCT = 15,
    PIM_ERR_NO_STREAM = 16,  // the loader or writer has no stream callbacks yet
    PIM_ERR_EMPTY_RECT = 17,
    PIM_ERR_PNG = 18,  // any other libpng error
    PIM_ERR_CANCELLED = 20,
    PIM_ERR_SEEK = 21,
    PIM_ERR_RECORD_SIZE = 22,  // a record's size field is wrong
    PIM_ERR_NOT_OPEN = 23,
    PIM_ERR_INDEX = 24,
    PIM_ERR_VERSION_MINOR = 25,  // interface version's bits 8 to 15 not zero
    PIM_ERR_CONTAINER_VERSION = 26,
    PIM_ERR_NO_KEY = 28,
    PIM_ERR_IMAGE_KIND = 31,  // unsupported part kind, or a JPEG colour space other than grey and RGB
    PIM_ERR_NO_PALETTE = 32,  // an index target with an image that has no palette
    PIM_ERR_JPEG = 33,
    PIM_ERR_ABSENT = 34,
    PIM_ERR_TARGET_KIND = 38,
    PIM_ERR_ACCESS_DENIED = 39,
    PIM_ERR_SHARING = 40,
    PIM_ERR_FILE_NOT_FOUND = 41,
};

// Interface versions the factories accept: 0xB0000 to 0xBFFFF with a zero minor byte.
constexpr DWORD PIM_INTERFACE_VERSION = 0xB0001;

// What kind of target a decode writes (SDecodeTarget::kind).
enum EDecodeKind : DWORD {
    DECODE_KIND_PIXELS = 7,    // every row, through the masks
    DECODE_KIND_PALETTE = 8,   // (PNG) the palette, one pixel per entry from bits on; no rows
    DECODE_KIND_REFUSED = 9,   // refused by every decode
    DECODE_KIND_INDICES = 10,  // (PNG) the raw palette indices of each row; 1 byte per pixel
    DECODE_KIND_INERT = 11,    // nothing; lets one list of targets serve several decodes
};

// Kind sets for PrepareDecodeTargets, one bit per kind.
constexpr DWORD DECODE_KINDS_PNG = (1u << 7) | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11);
constexpr DWORD DECODE_KINDS_JPEG = (1u << 7) | (1u << 11);

// Source layouts of decoded rows (rows of RowConverterTable); every sample is 8 bits.
enum ERowLayout : DWORD {
    ROW_GRAY = 0,             // 1 byte, alpha 255
    ROW_GRAY_ALPHA = 1,       // 2 bytes
    ROW_RGB = 2,              // 3 bytes, alpha 255
    ROW_RGBA = 3,             // 4 bytes
    ROW_PALETTE_INDEX = 4,    // 1 byte, looked up in a 256-entry RGB palette; alpha 255
    ROW_PALETTE_ENTRIES = 5,  // 3 bytes per palette entry, alpha 255; written from bits on
};
constexpr DWORD ROW_LAYOUT_COUNT = 6;
constexpr DWORD TARGET_COLUMN_COUNT = 6;
constexpr DWORD TARGET_COLUMN_INDICES = 5;

// One destination of a decode. The caller fills size, bits, pitch, width, height, kind,
// bytesPerPixel, mask and channel; the loader's preparation fills position, drop, keep and
// column. width and height are the largest image the buffer holds: a pixel or index target
// whose pitch is narrower than width pixels is refused, and so is an image larger than the
// target (a palette target holds width entries), before anything is written.
struct SDecodeTarget {
    DWORD size;           // sizeof(SDecodeTarget); anything else is refused with 22
    BYTE* bits;           // first byte of row 0
    LONG pitch;           // negative for bottom-up memory
    DWORD width;          // pixels in a row (palette entries for a palette target)
    DWORD height;         // rows
    DWORD kind;           // EDecodeKind
    DWORD bytesPerPixel;  // 1 to 4
    DWORD mask[4];        // red, green, blue, alpha; a zero mask takes nothing
    LONG channel;         // -1: each channel from its own sample; else the source byte feeding all four
    BYTE position[4];     // lowest set bit of each mask
    BYTE drop[4];         // 8 minus each mask's width
    DWORD keep;           // bits of the old pixel that survive
    DWORD reserved;
    DWORD column;  // of RowConverterTable
};

enum EMaskChannel { MASK_RED = 0, MASK_GREEN = 1, MASK_BLUE = 2, MASK_ALPHA = 3 };

// What the per-pixel Decode of the loaders hands its callback for each pixel.
struct SDecodedPixel {
    DWORD width;
    DWORD height;
    DWORD x;
    DWORD y;
    BYTE red;
    BYTE green;
    BYTE blue;
    BYTE alpha;
};

// What the PNG writer hands its pixel callback; the callback fills the colour.
struct SEncodePixel {
    DWORD width;  // of the rectangle written
    DWORD height;
    DWORD x;  // within the rectangle
    DWORD y;
    LONG left;  // the rectangle's origin in the source
    LONG top;
    BYTE red;
    BYTE green;
    BYTE blue;
    BYTE alpha;
};

// A locked surface read by ReadSurfacePixel; its caller fills everything but the cursor.
struct SSurfacePixelSource {
    const BYTE* bits;
    LONG pitch;
    DWORD bytesPerPixel;  // 1 to 4
    DWORD mask[4];        // red, green, blue, alpha (alpha is not read)
    BYTE down[4];         // per channel: lowest set bit of the mask
    BYTE up[4];           // per channel: 8 minus the mask's width
    const BYTE* cursor;   // kept by the reader
};

// Callbacks shared by the decoders and the writer.
using DecodedPixelCallback = void (*)(const SDecodedPixel* pixel, void* user);
using DecodeCancelCallback = BOOL (*)(void* user);  // non-zero cancels
using EncodePixelCallback = void (*)(SEncodePixel* pixel, void* user);

// Converts count pixels of one source row into row y of the target; palette (768 bytes, 256
// RGB entries) is read by the palette-index row only.
using RowConverter = DWORD (*)(SDecodeTarget& target, const BYTE* source, DWORD y, DWORD count,
                               const BYTE* palette);
extern const RowConverter RowConverterTable[ROW_LAYOUT_COUNT * TARGET_COLUMN_COUNT];

inline DWORD ConvertRow(SDecodeTarget& target, DWORD layout, const BYTE* source, DWORD y, DWORD count,
                        const BYTE* palette) {
    return RowConverterTable[layout * TARGET_COLUMN_COUNT + target.column](target, source, y, count, palette);
}

// A target with the caller's fields set and every other field zero.
SDecodeTarget MakeDecodeTarget(void* bits, LONG pitch, DWORD width, DWORD height, DWORD kind,
                               DWORD bytesPerPixel, const DWORD (&mask)[4], LONG channel = -1);

// Where an 8-bit sample lands in a mask of a pixel of bytesPerPixel bytes: drop low bits,
// shift up to position. A field wider than 8 bits, or no field, gets 0 and 0.
void ComputeMaskShifts(DWORD mask, DWORD bytesPerPixel, BYTE* drop, BYTE* position);

// Checks every target in order and fills its computed fields; acceptedKinds has bit k set for
// each kind k the loader takes (DECODE_KINDS_PNG, DECODE_KINDS_JPEG). The first failing target
// ends it with its number (22 size, 5 bits, pitch, width, bytes per pixel or kind).
DWORD PrepareDecodeTargets(SDecodeTarget* targets, DWORD count, DWORD acceptedKinds);

// 5 unless an image of width × height pixels fits every pixel and index target, and a palette
// of paletteEntries entries every palette target, so that nothing is written past a buffer.
DWORD CheckTargetLimits(const SDecodeTarget* targets, DWORD count, DWORD width, DWORD height,
                        DWORD paletteEntries);

// The PNG writer's pixel callback for a locked surface (source: an SSurfacePixelSource whose
// rectangle is walked row by row, each from x = 0). Alpha is always 255.
void ReadSurfacePixel(SEncodePixel* pixel, void* source);

// Base of every object the codec factories make; DestroyCodecObject deletes through it.
class ICodecObject {
public:
    virtual ~ICodecObject() = default;
};

// Debugger output of a narrow (cp932) text of the libraries.
void CodecDebugOutputA(const char* text);

// Logging of the image library at the caller's location, passing the number on: a failure
// found here ("error"), a failed step's number ("gr=%u"), a cancellation ("cancel").
DWORD PimLogError(const SSrcLoc* location, DWORD error);
DWORD PimLogPassOn(const SSrcLoc* location, DWORD error);
DWORD PimLogCancel(const SSrcLoc* location);

// The cancel callback that stands in for a null one.
BOOL PimNeverCancel(void* user);
