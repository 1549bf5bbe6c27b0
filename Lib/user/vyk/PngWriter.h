// PNG encoding through libpng: a rectangle of pixels, fetched one at a time from a caller's
// callback, written as an 8-bit PNG (grey, grey + alpha, RGB or RGBA) through a caller's write
// callback. A write callback that fails stops the write with 11.
#pragma once

#include "Lib/user/vyk/PixelConverter.h"

// Writes length bytes (mode 0); non-zero reports a failure and stops the write.
using PngWriteCallback = DWORD (*)(const void* data, DWORD length, DWORD mode, void* user);
// Required by Init; libpng asks for no flush as the writer uses it.
using PngFlushCallback = DWORD (*)(void* user);

class IPngWriter : public ICodecObject {
public:
    // 4 when write or flush is null. Callers pass 0 for both reserved words.
    virtual DWORD Init(PngWriteCallback write, PngFlushCallback flush, DWORD reserved1, DWORD reserved2,
                       void* user) = 0;
    // rect: left, top, right, bottom, right and bottom exclusive; colourType 0, 2, 4 or 6 (grey,
    // RGB, grey + alpha with alpha in green, RGBA). pixelCallback fills each pixel's colour.
    virtual DWORD Write(const RECT* rect, EncodePixelCallback pixelCallback, void* user,
                        DWORD colourType) = 0;
};

struct SPngWriterState;

class CPngWriter : public IPngWriter {
public:
    CPngWriter() = default;
    ~CPngWriter() override;
    CPngWriter(const CPngWriter&) = delete;
    CPngWriter& operator=(const CPngWriter&) = delete;

    DWORD Init(PngWriteCallback write, PngFlushCallback flush, DWORD reserved1, DWORD reserved2,
               void* user) override;
    DWORD Write(const RECT* rect, EncodePixelCallback pixelCallback, void* user, DWORD colourType) override;

private:
    friend struct SPngWriterState;

    void InrEndWrite();

    void* m_png = nullptr;  // libpng write structure, only during Write
    void* m_info = nullptr;
    BYTE* m_row = nullptr;
    PngWriteCallback m_write = nullptr;
    PngFlushCallback m_flush = nullptr;
    void* m_user = nullptr;
    DWORD m_reserved1 = 0;
    DWORD m_reserved2 = 0;
    DWORD m_mode = 0;  // what the write callback is given; always 0
    bool m_writeFailed = false;
};

// The factories' checks: version outside 0xB0000 to 0xBFFFF: 3; minor byte (bits 8 to 15) not
// 0: 25; no place for the result: 5. Logged.
DWORD CheckCodecFactoryArgs(DWORD interfaceVersion, const void* out);
// The factory's checks, then a new writer (no memory: 2 with *out null).
DWORD CreatePngWriter(DWORD interfaceVersion, IPngWriter** out);
// Deletes an object made by a codec factory; null is allowed.
void DestroyCodecObject(ICodecObject* object);
