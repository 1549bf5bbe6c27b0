// JPEG decoding (baseline and progressive) through libjpeg from a caller's stream (a read and
// a rewind callback): the header, a per-pixel decode, and a decode into SDecodeTarget records
// through the row converters. Grey and RGB output only; other colour spaces give 31. Every
// call builds and destroys its own decompressor, so a loader serves any number of calls, one
// at a time. libjpeg's messages go to the debugger output, never to the log or stderr.
#pragma once

#include "Lib/user/vyk/PixelConverter.h"

// On entry *size is the buffer's capacity (4096); the callback stores the bytes it delivered,
// 0 at the end of the stream. headerFlag is 1 only while ReadHeader reads the header. 0 on
// success.
using JpegReadCallback = DWORD (*)(void* buffer, DWORD* size, DWORD headerFlag, void* user);
// Positions the stream at the first byte of the JPEG data; 0 on success.
using JpegRewindCallback = DWORD (*)(void* user);

constexpr DWORD JPEG_READ_BLOCK = 4096;
// Output colour spaces as libjpeg numbers them.
constexpr DWORD JPEG_COLOR_GRAY = 1;
constexpr DWORD JPEG_COLOR_RGB = 2;

class IJpegLoader : public ICodecObject {
public:
    // 4 when read or rewind is null. Callers pass 0 for both reserved words.
    virtual DWORD Init(JpegReadCallback read, JpegRewindCallback rewind, DWORD reserved1, DWORD reserved2,
                       void* user) = 0;
    virtual DWORD ReadHeader() = 0;
    // One callback per pixel, rows top to bottom, pixels left to right.
    virtual DWORD Decode(DecodedPixelCallback pixelCallback, void* user) = 0;
    // Kinds 7 and 11 only; cancel may be null (never cancels). A count of 0 decodes and writes
    // nothing.
    virtual DWORD DecodeToTargets(SDecodeTarget* targets, DWORD count, DecodeCancelCallback cancel,
                                  void* user) = 0;
    // Of the last ReadHeader, Decode or DecodeToTargets.
    virtual DWORD GetWidth() = 0;
    virtual DWORD GetHeight() = 0;
    // Of the last ReadHeader.
    virtual DWORD IsProgressive() = 0;
    virtual DWORD GetColorSpace() = 0;
};

struct SJpegLoaderState;

class CJpegLoader : public IJpegLoader {
public:
    CJpegLoader() = default;
    CJpegLoader(const CJpegLoader&) = delete;
    CJpegLoader& operator=(const CJpegLoader&) = delete;

    DWORD Init(JpegReadCallback read, JpegRewindCallback rewind, DWORD reserved1, DWORD reserved2,
               void* user) override;
    DWORD ReadHeader() override;
    DWORD Decode(DecodedPixelCallback pixelCallback, void* user) override;
    DWORD DecodeToTargets(SDecodeTarget* targets, DWORD count, DecodeCancelCallback cancel,
                          void* user) override;
    DWORD GetWidth() override { return m_width; }
    DWORD GetHeight() override { return m_height; }
    DWORD IsProgressive() override { return m_progressive; }
    DWORD GetColorSpace() override { return m_colorSpace; }

private:
    friend struct SJpegLoaderState;

    JpegReadCallback m_read = nullptr;
    JpegRewindCallback m_rewind = nullptr;
    void* m_user = nullptr;
    DWORD m_reserved1 = 0;
    DWORD m_reserved2 = 0;
    DWORD m_headerFlag = 0;
    DWORD m_width = 0;
    DWORD m_height = 0;
    DWORD m_colorSpace = 0;
    BYTE m_progressive = 0;
};
