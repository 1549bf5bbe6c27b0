// Pictures and requests for the software blender's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "Common/DirectGraphics/SoftBlend/SoftBlend.h"

namespace SoftBlendKit {

constexpr WORD k565[3] = {0xF800, 0x07E0, 0x001F};
constexpr WORD k555[3] = {0x7C00, 0x03E0, 0x001F};

// Which alpha planes a request gives.
enum class ERegime { Full, SrcAlpha, NoAlpha };
inline const char* Name(ERegime r) {
    return r == ERegime::Full ? "full" : r == ERegime::SrcAlpha ? "source alpha" : "no alpha";
}
constexpr ERegime kRegimes[] = {ERegime::Full, ERegime::SrcAlpha, ERegime::NoAlpha};

// Bytes that favour the ends of the range, where the formulas change.
class CBytes {
public:
    explicit CBytes(std::uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    BYTE Next() {
        m_state = m_state * 1664525u + 1013904223u;
        const BYTE r = static_cast<BYTE>(m_state >> 24);
        switch ((m_state >> 16) & 15) {
            case 0:
                return 0;
            case 1:
                return 255;
            case 2:
                return static_cast<BYTE>(r & 3);  // 0 to 3
            case 3:
                return static_cast<BYTE>(252 + (r & 3));
            case 4:
                return static_cast<BYTE>(126 + (r & 3));
            default:
                return r;
        }
    }

private:
    std::uint32_t m_state;
};

// A picture with an alpha plane; rows carry a few bytes of padding that no request may touch.
struct SPicture {
    DWORD width, height, bpp;
    LONG pitch, alphaPitch;
    std::vector<BYTE> pixels, alpha;

    SPicture(DWORD w, DWORD h, DWORD bytesPerPixel, std::uint32_t seed, DWORD padding = 3)
        : width(w),
          height(h),
          bpp(bytesPerPixel),
          pitch(static_cast<LONG>(w * bytesPerPixel + padding)),
          alphaPitch(static_cast<LONG>(w + padding)),
          pixels(static_cast<std::size_t>(pitch) * h),
          alpha(static_cast<std::size_t>(alphaPitch) * h) {
        CBytes bytes(seed);
        for (BYTE& b : pixels)
            b = bytes.Next();
        for (BYTE& b : alpha)
            b = bytes.Next();
    }
    BYTE* At(DWORD x, DWORD y) { return pixels.data() + y * pitch + x * bpp; }
    BYTE* AlphaAt(DWORD x, DWORD y) { return alpha.data() + y * alphaPitch + x; }
    SoftBlendImage Image(bool withAlpha) const {
        return {pixels.data(), pitch, withAlpha ? alpha.data() : nullptr, alphaPitch};
    }
    SoftBlendTarget Target(bool withAlpha) {
        return {pixels.data(), pitch, withAlpha ? alpha.data() : nullptr, alphaPitch};
    }
};

// A whole-picture request of src over dst into out in the regime's planes.
inline SoftBlendRequest Request(const SPicture& src, const SPicture& dst, SPicture& out, ERegime regime,
                                DWORD opacity, const WORD (&masks)[3] = k565) {
    SoftBlendRequest r;
    r.width = out.width;
    r.height = out.height;
    r.bytesPerPixel = out.bpp;
    r.source = src.Image(regime != ERegime::NoAlpha);
    r.destination = dst.Image(regime == ERegime::Full);
    r.output = out.Target(regime == ERegime::Full);
    r.opacity = opacity;
    for (int c = 0; c < 3; ++c)
        r.masks[c] = masks[c];
    return r;
}

}  // namespace SoftBlendKit
