// An 8-bit plane in ordinary memory (glyph coverage masks, the thumbnail mosaic mask): one byte
// per pixel, rows padded to a power-of-two alignment. The magnitude of the pitch is the width
// rounded up to the alignment; a bottom-up plane has a negative pitch and its top row is the last
// row of the allocation. No lock: a plane belongs to one user at a time.
#pragma once

#include "Platform/win/WinTypes.h"

class CAlphaSurface {
public:
    CAlphaSurface() = default;
    virtual ~CAlphaSurface();
    CAlphaSurface(const CAlphaSurface&) = delete;
    CAlphaSurface& operator=(const CAlphaSurface&) = delete;

    // False (logged, the plane unchanged) for a width or height of 0 or an alignment with more
    // than one bit set; alignments 0 and 1 mean no padding. The new rows are not initialised; a
    // failed allocation leaves the plane empty.
    bool Create(UINT width, UINT height, UINT alignment, bool bottomUp);
    void Release();
    // The first width bytes of every row; the padding is left alone. False for an empty plane.
    bool Fill(BYTE value);
    // Every byte, padding included. False for an empty plane.
    bool Clear();
    BYTE* GetTopRow() const;

    BYTE* GetBits() const { return m_pBits; }
    UINT GetWidth() const { return m_Width; }
    UINT GetHeight() const { return m_Height; }
    // Bytes from a row to the row below it.
    INT GetPitch() const { return m_Pitch; }

private:
    BYTE* m_pBits = nullptr;
    UINT m_Width = 0;
    UINT m_Height = 0;
    INT m_Pitch = 0;
};
