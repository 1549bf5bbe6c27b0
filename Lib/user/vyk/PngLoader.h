// PNG decoding through libpng from a caller's stream (a read and a rewind callback): the
// header, a per-pixel decode, and a decode into SDecodeTarget records through the row
// converters. Every call rewinds the stream and builds and destroys its own libpng state, so a
// loader serves any number of calls, one at a time. 16-bit samples are reduced to their high
// byte, 1-, 2- and 4-bit images are widened to 8 bits (grey scaled to 0-255, palette indices
// kept), transparency chunks are not applied, and interlaced images are refused (8).
#pragma once

#include "Lib/user/vyk/PixelConverter.h"

// Delivers exactly length bytes at the stream's position; 0 on success. mode is the loader's
// mode word (PNG_MODE_*).
using PngReadCallback = DWORD (*)(void* buffer, DWORD length, DWORD mode, void* user);
// Positions the stream at the PNG signature; the result is not used.
using PngRewindCallback = DWORD (*)(void* user);

enum EPngMode : DWORD { PNG_MODE_IDLE = 0, PNG_MODE_HEADER = 1, PNG_MODE_DECODE = 2 };

class IPngLoader : public ICodecObject {
public:
    // 4 when read or rewind is null. Callers pass 0 for both reserved words.
    virtual DWORD Init(PngReadCallback read, PngRewindCallback rewind, DWORD reserved1, DWORD reserved2,
                       void* user) = 0;
    virtual DWORD ReadHeader() = 0;
    // One callback per pixel, rows top to bottom, pixels left to right.
    virtual DWORD Decode(DecodedPixelCallback pixelCallback, void* user) = 0;
    // cancel may be null (never cancels); a cancel leaves rows not yet reached untouched.
    virtual DWORD DecodeToTargets(SDecodeTarget* targets, DWORD count, DecodeCancelCallback cancel,
                                  void* user) = 0;
    // The header fields of the last stream read (0 before any), as libpng reports them.
    virtual DWORD GetWidth() = 0;
    virtual DWORD GetHeight() = 0;
    virtual DWORD GetBitDepth() = 0;
    virtual DWORD GetColorType() = 0;
    virtual DWORD GetInterlaceType() = 0;
    virtual DWORD GetCompressionType() = 0;
    virtual DWORD GetFilterType() = 0;
    virtual DWORD HasAlpha() = 0;  // colour type AND 4
};

struct SPngLoaderState;

class CPngLoader : public IPngLoader {
public:
    CPngLoader();
    ~CPngLoader() override;
    CPngLoader(const CPngLoader&) = delete;
    CPngLoader& operator=(const CPngLoader&) = delete;

    DWORD Init(PngReadCallback read, PngRewindCallback rewind, DWORD reserved1, DWORD reserved2,
               void* user) override;
    DWORD ReadHeader() override;
    DWORD Decode(DecodedPixelCallback pixelCallback, void* user) override;
    DWORD DecodeToTargets(SDecodeTarget* targets, DWORD count, DecodeCancelCallback cancel,
                          void* user) override;
    DWORD GetWidth() override { return m_width; }
    DWORD GetHeight() override { return m_height; }
    DWORD GetBitDepth() override { return m_bitDepth; }
    DWORD GetColorType() override { return m_colorType; }
    DWORD GetInterlaceType() override { return m_interlaceType; }
    DWORD GetCompressionType() override { return m_compressionType; }
    DWORD GetFilterType() override { return m_filterType; }
    DWORD HasAlpha() override { return m_colorType & 4; }

    // The number of the last libpng error (0 when none was recorded).
    DWORD GetLastError() const { return m_lastError; }

private:
    friend struct SPngLoaderState;

    DWORD InrStartRead();
    void InrEndRead();

    void* m_png = nullptr;  // libpng read structure, only during a call
    void* m_info = nullptr;
    BYTE* m_row = nullptr;  // one decoded row, only during a decode
    PngReadCallback m_read = nullptr;
    PngRewindCallback m_rewind = nullptr;
    void* m_user = nullptr;
    DWORD m_reserved1 = 0;
    DWORD m_reserved2 = 0;
    DWORD m_mode = PNG_MODE_IDLE;
    DWORD m_width = 0;
    DWORD m_height = 0;
    DWORD m_bitDepth = 0;
    DWORD m_colorType = 0;
    DWORD m_interlaceType = 0;
    DWORD m_compressionType = 0;
    DWORD m_filterType = 0;
    DWORD m_lastError = 0;
    DWORD m_paletteCount = 0;
    BYTE m_palette[256 * 3];  // zero past the image's own entries
};

// The number a libpng error text stands for: the message-table pattern found first in its
// lower-cased text, else 18.
DWORD PngErrorNumber(const char* message);

// A PNG that starts at some position of an open file, for the file callbacks below.
struct SPngFileStream {
    HANDLE file;
    LONG start;
};

// Reads exactly length bytes from the record's file (user: SPngFileStream*); a failed or short
// read is logged and gives 10.
DWORD PngFileRead(void* buffer, DWORD length, DWORD mode, void* user);
// Moves the record's file to its start; failure is logged and gives 21.
DWORD PngFileRewind(void* user);
