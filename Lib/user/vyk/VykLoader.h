// The vyk image container reader: a container of any number of images, each a PNG or JPEG
// picture with an optional alpha picture, a comment, up to three names and mosaic data, all
// scrambled and guarded by CRC-16 records. It opens a container from a path or from an open
// handle (the container then starts at the handle's position), reports its header and each
// image's chunks, and decodes pictures through an embedded PNG and JPEG loader into sinks the
// caller describes. Every operation answers an image-library result number (PixelConverter.h).
//
// File layout (little-endian, CRC-16 stored big-endian after the bytes it guards; positions p
// count from the container start):
//   header   "VYK@", u16 version 0x0300, 64-byte owner text, u32 image count N, A filler
//            bytes, N u32 image-record offsets (scrambled with the index key), B filler bytes,
//            CRC over all of it. A and B come from the open-time key material.
//   record   "DSET", u32 chunk count, CRC; then the chunks: tag, u32 length L, CRC, payload.
//            Everything in a record is scrambled with the data key; CRCs are taken over the
//            bytes as stored and stored as they are.
//   chunks   "PICT"/"EXAL" u32 part flags (bits 16-19: 0 PNG, 1 JPEG), CRC, encoded picture;
//            "CMNT"/"FTAG" cp932 text, CRC; "MOZ_" a mosaic block. Only the first of each kind
//            counts (three "FTAG"); other tags are passed over.
//
// A loader serves one thread at a time; the file position is part of its state.
#pragma once

#include <vector>

#include "Lib/user/vyk/JpegLoader.h"
#include "Lib/user/vyk/PngLoader.h"

constexpr DWORD VYK_VERSION = 0x0300;
constexpr DWORD VYK_OWNER_SIZE = 64;
constexpr DWORD VYK_HEADER_FIXED = 74;  // signature, version, owner block and count
constexpr DWORD VYK_CHUNK_HEAD = 10;
constexpr DWORD VYK_PART_HEAD = 6;
constexpr DWORD VYK_MAX_CHUNK = 0x80000000u;  // most chunks in a record, and most payload bytes
constexpr DWORD VYK_MAX_NAME_BYTES = 1024;
constexpr DWORD VYK_MAX_NAMES = 3;
constexpr DWORD VYK_PART_HAS_ALPHA = 0x2;  // set in reported part flags for a PNG with alpha
constexpr DWORD VYK_ENCODING_PNG = 0;
constexpr DWORD VYK_ENCODING_JPEG = 1;
inline DWORD VykPartEncoding(DWORD flags) {
    return (flags >> 16) & 0xF;
}

struct SPim004Header {
    DWORD size;  // sizeof(SPim004Header)
    WORD version;
    WORD reserved;
    DWORD imageCount;
    BYTE owner[VYK_OWNER_SIZE];  // cp932, zero-padded; taken as stored
    DWORD reserved2;
};

// Where one image's chunks lie: positions are absolute file positions of a payload (just after
// its 10-byte head), 0 when absent. Ordinals count the picture, alpha and mosaic chunks
// recorded before each (−1 when absent).
struct SPim004ImageLayout {
    DWORD picturePosition, pictureLength;
    DWORD alphaPosition, alphaLength;
    DWORD commentPosition, commentLength;
    DWORD mosaicPosition, mosaicLength;
    struct {
        DWORD position, length;
    } names[VYK_MAX_NAMES];
    DWORD nameCount;
    INT pictureOrdinal, alphaOrdinal, mosaicOrdinal;
    DWORD pictureFlags, alphaFlags;  // as stored, descrambled
};

// One picture part: all zero when absent.
struct SPim004PartInfo {
    DWORD encodedSize;  // L − 6
    DWORD width, height;
    DWORD flags;   // the part flags, with VYK_PART_HAS_ALPHA for a PNG with an alpha channel
    DWORD colour;  // PNG colour type, or JPEG output colour space
};

struct SPim004ImageInfo {
    DWORD size;  // sizeof(SPim004ImageInfo)
    DWORD index;
    SPim004PartInfo picture;
    SPim004PartInfo alpha;
    SPim004ImageLayout layout;
};

// Sink kinds of DecodeImage (and kind 7 of DecodeImageWithAlpha).
enum EImageSinkKind : DWORD {
    SINK_RGBA_BYTES = 0,  // 4-byte pixels: red, green, blue, alpha bytes at their offsets
    SINK_RGB_BYTES4 = 1,  // 4-byte pixels: red, green, blue bytes at their offsets, the fourth kept
    SINK_RGB_BYTES3 = 2,  // 3-byte pixels: red, green, blue bytes at their offsets
    SINK_RGBA_16 = 3,     // 2-byte pixels packed through the four masks
    SINK_RGB_16 = 4,      // 2-byte pixels packed through the red, green and blue masks
    SINK_GREY = 5,        // 1 byte: BT.601 grey
    SINK_ALPHA = 6,       // 1 byte: alpha
    SINK_PACKED = 7,      // bytesPerPixel bytes packed through the four masks
};

constexpr DWORD IMAGE_SINK_KEEP_OWN_ALPHA = 0x1;  // DecodeImageWithAlpha: no alpha from the alpha part

// One sink of a decode. width and height are the largest image it holds: a pitch narrower
// than width pixels, or a larger image, is refused before anything is written.
struct SImageTarget {
    DWORD size;  // sizeof(SImageTarget)
    DWORD kind;  // EImageSinkKind
    DWORD flags;
    LONG pitch;
    DWORD width;
    DWORD height;
    DWORD red, green, blue, alpha;  // masks (kinds 3, 4, 7) or byte offsets (kinds 0, 1, 2)
    DWORD bytesPerPixel;            // kind 7: 1 to 4
    BYTE* bits;                     // first byte of row 0
    BYTE* cursor;                   // kept by the loader
    BYTE position[4];               // computed: lowest set bit of each mask
    BYTE drop[4];                   // computed: 8 minus each mask's width
};

// A sink with the caller's fields set and every other field zero; masks are byte offsets for
// kinds 0 to 2.
SImageTarget MakeImageTarget(void* bits, LONG pitch, DWORD width, DWORD height, DWORD kind,
                             DWORD bytesPerPixel, const DWORD (&masks)[4], DWORD flags = 0);

// Called before the last pixel of each row is stored; the result is not used.
using VykProgressCallback = DWORD (*)(DWORD row, DWORD height, void* user);

class IPim004Loader : public ICodecObject {
public:
    // A copy of the data key; null, a length of 0, or a key of one byte (which has no byte
    // to scramble with) give 4.
    virtual DWORD SetKeyData(const void* material, DWORD length) = 0;
    virtual void ClearKeyData() = 0;
    // Opens the container that starts at the handle's current position; the handle stays the
    // caller's and must not be moved by anyone else while the loader works with it.
    virtual DWORD OpenHandle(HANDLE file, const void* keyMaterial, DWORD keyLength) = 0;
    // Opens the container that starts at start in the file and reads it at offsets the loader
    // tracks itself, never moving the handle's position: the handle may be a duplicate whose
    // position another thread uses meanwhile.
    virtual DWORD OpenHandleAt(HANDLE file, ULONGLONG start, const void* keyMaterial, DWORD keyLength) = 0;
    // Opens a container file, which the loader owns.
    virtual DWORD OpenFile(const WCHAR* path, const void* keyMaterial, DWORD keyLength) = 0;
    virtual DWORD GetImageCount() = 0;  // 0 when closed
    virtual DWORD GetHeader(SPim004Header* out) = 0;
    virtual DWORD GetImageInfo(DWORD index, SPim004ImageInfo* out) = 0;
    // The comment's cp932 bytes, not terminated.
    virtual DWORD ReadComment(DWORD index, void* buffer, DWORD size) = 0;
    // Per-pixel decode of the picture into every sink; without a progress callback every
    // sink must be of kind 7.
    virtual DWORD DecodeImage(DWORD index, SImageTarget* sinks, DWORD count, VykProgressCallback progress,
                              void* user) = 0;
    // Row decode of the picture, then of the alpha part into the alpha bits; kind-7 sinks only.
    virtual DWORD DecodeImageWithAlpha(DWORD index, SImageTarget* sinks, DWORD count,
                                       DecodeCancelCallback cancel, void* user) = 0;
    virtual void Close() = 0;
    virtual DWORD ReadMosaicData(DWORD index, void* buffer, DWORD size) = 0;
    // A part's encoded PNG or JPEG stream, descrambled.
    virtual DWORD ReadPictData(DWORD index, void* buffer, DWORD size) = 0;
    virtual DWORD ReadAlphaData(DWORD index, void* buffer, DWORD size) = 0;
    // size in characters; the name's characters are copied without a terminating zero, so
    // callers pass a zeroed buffer of at least the name's byte length + 1.
    virtual DWORD ReadImageName(DWORD index, DWORD nameIndex, WCHAR* buffer, DWORD size) = 0;
};

class CPim004Loader : public IPim004Loader {
public:
    CPim004Loader();
    ~CPim004Loader() override;
    CPim004Loader(const CPim004Loader&) = delete;
    CPim004Loader& operator=(const CPim004Loader&) = delete;

    DWORD SetKeyData(const void* material, DWORD length) override;
    void ClearKeyData() override;
    DWORD OpenHandle(HANDLE file, const void* keyMaterial, DWORD keyLength) override;
    DWORD OpenHandleAt(HANDLE file, ULONGLONG start, const void* keyMaterial, DWORD keyLength) override;
    DWORD OpenFile(const WCHAR* path, const void* keyMaterial, DWORD keyLength) override;
    DWORD GetImageCount() override;
    DWORD GetHeader(SPim004Header* out) override;
    DWORD GetImageInfo(DWORD index, SPim004ImageInfo* out) override;
    DWORD ReadComment(DWORD index, void* buffer, DWORD size) override;
    DWORD DecodeImage(DWORD index, SImageTarget* sinks, DWORD count, VykProgressCallback progress,
                      void* user) override;
    DWORD DecodeImageWithAlpha(DWORD index, SImageTarget* sinks, DWORD count, DecodeCancelCallback cancel,
                               void* user) override;
    void Close() override;
    DWORD ReadMosaicData(DWORD index, void* buffer, DWORD size) override;
    DWORD ReadPictData(DWORD index, void* buffer, DWORD size) override;
    DWORD ReadAlphaData(DWORD index, void* buffer, DWORD size) override;
    DWORD ReadImageName(DWORD index, DWORD nameIndex, WCHAR* buffer, DWORD size) override;

    // Sets the file position (absolute).
    DWORD SeekAbsolute(DWORD position);
    // Reads at the current position; crcOfStored runs over the bytes as stored, crcOfPlain over
    // them descrambled with the data key (either may be null).
    DWORD ReadScrambled(void* buffer, DWORD length, WORD* crcOfStored, WORD* crcOfPlain);

    bool IsOpen() const;

private:
    friend struct SVykStream;

    // One image's chunks as found by a scan, with 64-bit positions.
    struct SScan {
        ULONGLONG picture, alpha, comment, mosaic;  // payload positions, 0 = absent
        DWORD pictureLength, alphaLength, commentLength, mosaicLength;
        ULONGLONG name[VYK_MAX_NAMES];
        DWORD nameLength[VYK_MAX_NAMES];
        DWORD nameCount;
        INT pictureOrdinal, alphaOrdinal, mosaicOrdinal;
        DWORD pictureFlags, alphaFlags;
    };

    DWORD InrReadContainerHeader(const void* keyMaterial, DWORD keyLength);
    DWORD InrTell(ULONGLONG* position);
    DWORD InrSeek(ULONGLONG position);
    DWORD InrRead(void* buffer, DWORD length);
    // One read of up to length bytes at the position; short reads count as success.
    BOOL InrReadRaw(void* buffer, DWORD length, DWORD* read);
    DWORD InrReadCrc(void* buffer, DWORD length, WORD* crc);
    DWORD InrSkipCrc(ULONGLONG length, WORD* crc);
    void InrDescramble(void* data, size_t length, ULONGLONG position) const;
    DWORD InrSeekToImage(DWORD index);
    DWORD InrReadGuarded(BYTE* head, DWORD length);
    DWORD InrReadHead(DWORD* tag, DWORD* value);
    DWORD InrReadPartHead(DWORD* flags);
    DWORD InrScanImage(DWORD index, SScan* scan);
    DWORD InrProbePart(ULONGLONG position, DWORD length, SPim004PartInfo* info);
    void InrSetPayload(ULONGLONG position, DWORD length);
    DWORD InrCancelCheck() const;
    DWORD InrDecodePartToTargets(DWORD flags, SDecodeTarget* targets, DWORD count);
    DWORD InrReadPayload(ULONGLONG position, DWORD length, void* buffer, DWORD size);
    DWORD InrReadChunk(DWORD index, DWORD tag, void* buffer, DWORD size);
    static void InrDispatchPixel(const SDecodedPixel* pixel, void* user);

    HANDLE m_file;
    bool m_ownsFile = false;
    ULONGLONG m_start = 0;  // S: where the container starts in the file
    ULONGLONG m_position = 0;  // the file's position, while m_positionKnown
    bool m_positionKnown = false;
    bool m_positional = false;  // reads at m_position without moving the handle (OpenHandleAt)
    SPim004Header m_header;
    std::vector<BYTE> m_dataKey;
    std::vector<BYTE> m_indexKey;
    DWORD m_fillerBefore = 0;
    DWORD m_fillerAfter = 0;
    DWORD m_imageIndex = 0;
    // A running decode.
    SImageTarget* m_sinks = nullptr;
    DWORD m_sinkCount = 0;
    VykProgressCallback m_progress = nullptr;
    DecodeCancelCallback m_cancel = nullptr;
    void* m_user = nullptr;
    bool m_sinkOverflow = false;
    // The part the embedded loaders read: absolute start and end.
    ULONGLONG m_payloadStart = 0;
    ULONGLONG m_payloadEnd = 0;
    CPngLoader m_png;
    CJpegLoader m_jpeg;
};

// The factory's checks (CheckCodecFactoryArgs), then a new loader (no memory: 2, *out null).
// DestroyCodecObject deletes it.
DWORD CreatePim004Loader(DWORD interfaceVersion, IPim004Loader** out);

// The result number of a failed open by the system's error: a missing file 41, access denied
// 39, a sharing violation 40, anything else 6.
DWORD MapOpenError(DWORD systemError);

// Clears out (1025 characters) and converts length bytes of cp932 text into it, at most 1024
// characters (a text that needs more converts to nothing, as MultiByteToWideChar refuses it).
WCHAR* CpToWide1024(WCHAR* out, const char* text, INT length);
