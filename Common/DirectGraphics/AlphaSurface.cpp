/*
 * Each plane is one malloc block whose row order is recorded only in the sign of the pitch, so row
 * y lies at GetTopRow() + y * pitch in either order.
 */
#include "Common/DirectGraphics/AlphaSurface.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "Lib/app/Log.h"

CAlphaSurface::~CAlphaSurface() {
    Release();
}

bool CAlphaSurface::Create(UINT width, UINT height, UINT alignment, bool bottomUp) {
    if (width == 0 || height == 0 || (alignment & (alignment - 1)) != 0) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // Refused arguments return before this point and keep the old pixels; a failed allocation
    // comes after it, when they are already gone.
    Release();
    const ULONGLONG align = alignment ? alignment : 1;
    // Width 5 at alignment 4 gives (5 + 3) / 4 * 4 = 8. The sum is done in 64 bits, so a width
    // near the UINT limit cannot wrap.
    const ULONGLONG pitch = (static_cast<ULONGLONG>(width) + align - 1) / align * align;
    const ULONGLONG bytes = pitch * height;
    // The pitch is stored signed; a plane too large for it, or for memory, is refused.
    BYTE* bits = pitch <= static_cast<ULONGLONG>(std::numeric_limits<INT>::max())
                     ? static_cast<BYTE*>(std::malloc(static_cast<size_t>(bytes)))
                     : nullptr;
    if (!bits) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    m_pBits = bits;
    m_Pitch = bottomUp ? -static_cast<INT>(pitch) : static_cast<INT>(pitch);
    m_Height = height;
    m_Width = width;
    return true;
}

void CAlphaSurface::Release() {
    std::free(m_pBits);
    m_pBits = nullptr;
    m_Width = 0;
    m_Height = 0;
    m_Pitch = 0;
}

BYTE* CAlphaSurface::GetTopRow() const {
    if (!m_pBits || m_Pitch >= 0) return m_pBits;
    // With pitch -8 and height 3 the top row starts at byte 16, and adding the pitch steps down to
    // bytes 8 and 0.
    return m_pBits + static_cast<size_t>(-static_cast<LONGLONG>(m_Pitch)) * (m_Height - 1);
}

bool CAlphaSurface::Fill(BYTE value) {
    if (!m_pBits) return false;
    BYTE* top = GetTopRow();
    std::memset(top, value, m_Width);
    for (UINT y = 1; y < m_Height; ++y) {
        std::memcpy(top + static_cast<std::ptrdiff_t>(y) * m_Pitch, top, m_Width);
    }
    return true;
}

bool CAlphaSurface::Clear() {
    if (!m_pBits) return false;
    // Clearing runs from the start of the block, so only the size of the pitch matters, not its
    // sign.
    const size_t pitch = static_cast<size_t>(m_Pitch < 0 ? -static_cast<LONGLONG>(m_Pitch) : m_Pitch);
    std::memset(m_pBits, 0, pitch * m_Height);
    return true;
}
