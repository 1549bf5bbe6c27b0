/*
 * Packs decoded rows of 8-bit samples into pixels of a caller-described format, after the checks
 * that make this possible. PrepareDecodeTargets validates each target and turns its channel masks
 * into shifts, a keep mask and a table column; CheckTargetLimits then compares the targets with
 * the image's size. After both, RowConverterTable picks a converter by source layout and column,
 * and ConvertTo runs the loop specialised for that pair. The converters check no bounds
 * themselves, so a decode must keep to that order. ReadSurfacePixel goes the other way, from a
 * masked surface pixel back to 8-bit channels.
 */
#include "Lib/user/vyk/PixelConverter.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"

namespace {

// A coverage-guided fuzz build traces every compare, the sanitizers' own checks too: in these
// per-pixel paths none depends on a pixel's value, so tracing them tells the fuzzer nothing and
// costs more than the pixel.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#endif

// Each layout's samples for one source pixel: Own gives red, green, blue and alpha; One gives
// the byte that feeds every channel when the target names one (channel >= 0). Channel numbers
// are taken unsigned, so any value stays inside the pixel.
template <DWORD Layout>
struct Samples;

template <>
struct Samples<ROW_GRAY> {
    // Grey has a single sample, so One ignores the channel number.
    static constexpr DWORD stride = 1;
    static void Own(const BYTE* s, const BYTE*, DWORD v[4]) {
        v[0] = v[1] = v[2] = s[0];
        v[3] = 255;
    }
    static DWORD One(const BYTE* s, const BYTE*, DWORD) { return s[0]; }
};

template <>
struct Samples<ROW_GRAY_ALPHA> {
    static constexpr DWORD stride = 2;
    static void Own(const BYTE* s, const BYTE*, DWORD v[4]) {
        v[0] = v[1] = v[2] = s[0];
        v[3] = s[1];
    }
    // Channel 0 picks grey and 1 alpha; larger numbers wrap, so 3 picks alpha again.
    static DWORD One(const BYTE* s, const BYTE*, DWORD channel) { return s[channel & 1]; }
};

template <>
struct Samples<ROW_RGB> {
    static constexpr DWORD stride = 3;
    static void Own(const BYTE* s, const BYTE*, DWORD v[4]) {
        v[0] = s[0];
        v[1] = s[1];
        v[2] = s[2];
        v[3] = 255;
    }
    // Three samples need a remainder instead of a bit mask: 3 wraps to red, and a target's channel
    // of -2, unsigned 4294967294, gives 2, blue.
    static DWORD One(const BYTE* s, const BYTE*, DWORD channel) { return s[channel % 3]; }
};

template <>
struct Samples<ROW_RGBA> {
    static constexpr DWORD stride = 4;
    static void Own(const BYTE* s, const BYTE*, DWORD v[4]) {
        v[0] = s[0];
        v[1] = s[1];
        v[2] = s[2];
        v[3] = s[3];
    }
    static DWORD One(const BYTE* s, const BYTE*, DWORD channel) { return s[channel & 3]; }
};

// The palette always has 256 entries (missing ones zero), so every index byte is inside it.
template <>
struct Samples<ROW_PALETTE_INDEX> {
    static constexpr DWORD stride = 1;
    static void Own(const BYTE* s, const BYTE* palette, DWORD v[4]) {
        // Index 255 starts its entry at byte 765, so the last byte read is 767, the end of the
        // 768-byte palette.
        const BYTE* entry = palette + s[0] * 3;
        v[0] = entry[0];
        v[1] = entry[1];
        v[2] = entry[2];
        v[3] = 255;
    }
    static DWORD One(const BYTE* s, const BYTE* palette, DWORD channel) {
        return palette[s[0] * 3 + channel % 3];
    }
};

// Palette entries are plain RGB triples and convert like an RGB row; the difference lies in
// ConvertTo, which leaves y and pitch out for them.
template <>
struct Samples<ROW_PALETTE_ENTRIES> : Samples<ROW_RGB> {};

// Pixels are little-endian in every width; on a little-endian machine a pixel is its bytes.
template <DWORD Bytes>
DWORD LoadPixel(const BYTE* p) {
    if constexpr (std::endian::native == std::endian::little) {
        // Starting from zero keeps the bits above a narrow pixel clear, and copying exactly Bytes
        // bytes avoids reading past the last pixel of a buffer.
        DWORD v = 0;
        std::memcpy(&v, p, Bytes);
        return v;
    } else {
        DWORD v = p[0];
        if constexpr (Bytes >= 2) v |= static_cast<DWORD>(p[1]) << 8;
        if constexpr (Bytes >= 3) v |= static_cast<DWORD>(p[2]) << 16;
        if constexpr (Bytes >= 4) v |= static_cast<DWORD>(p[3]) << 24;
        return v;
    }
}

template <DWORD Bytes>
void StorePixel(BYTE* p, DWORD v) {
    // Only the low Bytes bytes are written, so a 3-byte pixel does not touch its neighbour and
    // higher bits of v are dropped.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, Bytes);
    } else {
        p[0] = static_cast<BYTE>(v);
        if constexpr (Bytes >= 2) p[1] = static_cast<BYTE>(v >> 8);
        if constexpr (Bytes >= 3) p[2] = static_cast<BYTE>(v >> 16);
        if constexpr (Bytes >= 4) p[3] = static_cast<BYTE>(v >> 24);
    }
}

// The target's masks and shifts.
struct SPack {
    DWORD mask[4];
    DWORD drop[4];
    DWORD position[4];
    DWORD keep;

    explicit SPack(const SDecodeTarget& t) : keep(t.keep) {
        for (int c = 0; c < 4; ++c) {
            mask[c] = t.mask[c];
            drop[c] = t.drop[c];
            position[c] = t.position[c];
        }
    }
};

// Where the machine has wider vector units, the loops also come in a version for them, chosen
// once when the program loads; the three-byte source layouts only vectorise with byte shuffles.
// (clang does not clone templates; its builds keep the one version. Nor does the ThreadSanitizer
// build: the chooser runs while the program loads, before the sanitizer's runtime is up.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define TVX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TVX_VECTOR_CLONES
#endif

// The row's loop with the masks, shifts and keep mask in locals; indexed by size_t so that the
// compiler can vectorise it.
template <DWORD Layout, DWORD Bytes, bool Merge, bool OneChannel>
TVX_VECTOR_CLONES void ConvertLoop(const SPack& pack, BYTE* __restrict out, const BYTE* __restrict source,
                                   size_t count, const BYTE* __restrict palette, DWORD channel) {
    using S = Samples<Layout>;
    // Stores through a BYTE pointer may alias other objects, so values read from memory inside the
    // loop could need reloading after each pixel.
    const DWORD m0 = pack.mask[0], m1 = pack.mask[1], m2 = pack.mask[2], m3 = pack.mask[3];
    const DWORD d0 = pack.drop[0], d1 = pack.drop[1], d2 = pack.drop[2], d3 = pack.drop[3];
    const DWORD p0 = pack.position[0], p1 = pack.position[1], p2 = pack.position[2], p3 = pack.position[3];
    const DWORD keep = pack.keep;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* s = source + i * S::stride;
        BYTE* o = out + i * Bytes;
        DWORD v[4];
        if constexpr (OneChannel) {
            v[0] = v[1] = v[2] = v[3] = S::One(s, palette, channel);
        } else {
            S::Own(s, palette, v);
        }
        // A sample loses its low bits, moves to its field and is trimmed by the mask. With red
        // mask 0xF800, drop 3 and position 11, sample 200 becomes 25, then 25 << 11 = 0xC800. A
        // zero mask clears its term whatever the shifts are.
        DWORD pixel = (((v[0] >> d0) << p0) & m0) | (((v[1] >> d1) << p1) & m1) |
                      (((v[2] >> d2) << p2) & m2) | (((v[3] >> d3) << p3) & m3);
        // For a pixel under 4 bytes, keep also has bits set above the pixel; LoadPixel returns
        // zeros there, so they add nothing.
        if constexpr (Merge) pixel |= LoadPixel<Bytes>(o) & keep;
        StorePixel<Bytes>(o, pixel);
    }
}

// One converter per source layout and target width; the choice between the target's own
// samples or one channel, and whether old bits survive, is made once per row.
template <DWORD Layout, DWORD Bytes>
DWORD ConvertTo(SDecodeTarget& t, const BYTE* source, DWORD y, DWORD count, const BYTE* palette) {
    BYTE* out = t.bits;
    // The signed cast comes before the multiplication so that a negative pitch steps to lower
    // addresses: row 2 at pitch -64 starts 128 bytes before bits.
    if constexpr (Layout != ROW_PALETTE_ENTRIES) out += static_cast<std::ptrdiff_t>(y) * t.pitch;
    const SPack pack(t);
    const bool one = t.channel != -1;
    const DWORD channel = static_cast<DWORD>(t.channel);
    // keep is zero only when the masks together cover all 32 bits; then the old pixel need not be
    // read.
    if (pack.keep == 0) {
        if (one)
            ConvertLoop<Layout, Bytes, false, true>(pack, out, source, count, palette, channel);
        else
            ConvertLoop<Layout, Bytes, false, false>(pack, out, source, count, palette, channel);
    } else {
        if (one)
            ConvertLoop<Layout, Bytes, true, true>(pack, out, source, count, palette, channel);
        else
            ConvertLoop<Layout, Bytes, true, false>(pack, out, source, count, palette, channel);
    }
    return PIM_OK;
}

#if defined(__clang__)
#pragma clang attribute pop
#endif

// Serves column 0, where palette and inert targets stay during the rows. Returning success lets
// the decode go on to the other targets.
DWORD ConvertNothing(SDecodeTarget&, const BYTE*, DWORD, DWORD, const BYTE*) {
    return PIM_OK;
}

// The preparation runs before the image's layout is known, so an index target that meets a
// non-palette image is refused here, when its first row is converted.
DWORD RejectIndexTarget(SDecodeTarget&, const BYTE*, DWORD, DWORD, const BYTE*) {
    return PIM_ERR_NO_PALETTE;
}

// Needs neither masks nor palette; one byte per pixel holds because PrepareDecodeTargets refuses
// index targets of another width.
DWORD CopyIndexRow(SDecodeTarget& t, const BYTE* source, DWORD y, DWORD count, const BYTE*) {
    BYTE* out = t.bits + static_cast<std::ptrdiff_t>(y) * t.pitch;
    for (DWORD i = 0; i < count; ++i)
        out[i] = source[i];
    return PIM_OK;
}

// Element n is the converter for n + 1 bytes per pixel, which puts the four into table columns 1
// to 4.
template <DWORD Layout>
constexpr RowConverter kPixelColumns[4] = {ConvertTo<Layout, 1>, ConvertTo<Layout, 2>, ConvertTo<Layout, 3>,
                                           ConvertTo<Layout, 4>};

#define TVX_PIXEL_ROW(layout, column5)                                                            \
    ConvertNothing, kPixelColumns<layout>[0], kPixelColumns<layout>[1], kPixelColumns<layout>[2], \
        kPixelColumns<layout>[3], column5

}  // namespace

// The rows must follow the order of ERowLayout and the columns the numbers PrepareDecodeTargets
// assigns: 0 writes nothing, 1 to 4 are bytes per pixel, 5 takes raw indices. An RGB row for a
// 4-byte target uses entry 2 * 6 + 4 = 16.
const RowConverter RowConverterTable[ROW_LAYOUT_COUNT * TARGET_COLUMN_COUNT] = {
    TVX_PIXEL_ROW(ROW_GRAY, RejectIndexTarget),     TVX_PIXEL_ROW(ROW_GRAY_ALPHA, RejectIndexTarget),
    TVX_PIXEL_ROW(ROW_RGB, RejectIndexTarget),      TVX_PIXEL_ROW(ROW_RGBA, RejectIndexTarget),
    TVX_PIXEL_ROW(ROW_PALETTE_INDEX, CopyIndexRow), TVX_PIXEL_ROW(ROW_PALETTE_ENTRIES, ConvertNothing),
};

#undef TVX_PIXEL_ROW

// The computed fields stay zero until PrepareDecodeTargets fills them; with column 0 such a target
// takes no rows.
SDecodeTarget MakeDecodeTarget(void* bits, LONG pitch, DWORD width, DWORD height, DWORD kind,
                               DWORD bytesPerPixel, const DWORD (&mask)[4], LONG channel) {
    SDecodeTarget t{};
    t.size = sizeof t;
    t.bits = static_cast<BYTE*>(bits);
    t.pitch = pitch;
    t.width = width;
    t.height = height;
    t.kind = kind;
    t.bytesPerPixel = bytesPerPixel;
    for (int c = 0; c < 4; ++c)
        t.mask[c] = mask[c];
    t.channel = channel;
    return t;
}

void ComputeMaskShifts(DWORD mask, DWORD bytesPerPixel, BYTE* drop, BYTE* position) {
    // Only bits inside the pixel count. Mask 0x07E0 in a 2-byte pixel has high 10 and low 5, so
    // width 6, drop 2 and position 5.
    const int top = static_cast<int>(bytesPerPixel > 4 ? 4 : bytesPerPixel) * 8 - 1;
    if (top < 0) {
        *drop = 0;
        *position = 0;
        return;
    }
    int high = 0;
    for (int bit = top; bit > 0; --bit) {
        if ((mask >> bit) & 1u) {
            high = bit;
            break;
        }
    }
    int low = top;
    for (int bit = 0; bit < top; ++bit) {
        if ((mask >> bit) & 1u) {
            low = bit;
            break;
        }
    }
    // An empty mask leaves high at 0 and low at top, for one byte 0 - 7 + 1 = -6, which as
    // unsigned is huge and so joins the fields wider than 8 bits.
    const unsigned width = static_cast<unsigned>(high - low + 1);
    if (width > 8) {
        *drop = 0;
        *position = 0;
    } else {
        *drop = static_cast<BYTE>(8 - width);
        *position = static_cast<BYTE>(low);
    }
}

DWORD PrepareDecodeTargets(SDecodeTarget* targets, DWORD count, DWORD acceptedKinds) {
    for (DWORD i = 0; i < count; ++i) {
        SDecodeTarget& t = targets[i];
        // Size, bits, pitch and byte count are checked for inert targets too.
        if (t.size != sizeof(SDecodeTarget)) return PIM_ERR_RECORD_SIZE;
        if (!t.bits || t.pitch == 0) return PIM_ERR_TARGET;
        if (t.bytesPerPixel < 1 || t.bytesPerPixel > 4) return PIM_ERR_TARGET;
        // The test against 32 comes first because shifting a 32-bit value by 32 or more is
        // undefined.
        if (t.kind >= 32 || !((acceptedKinds >> t.kind) & 1u)) return PIM_ERR_TARGET;
        if (t.kind == DECODE_KIND_PIXELS || t.kind == DECODE_KIND_INDICES) {
            // Both sides are 64-bit: width times 4 can exceed 32 bits, and the lowest LONG has no
            // positive counterpart in its own type.
            const long long row = static_cast<long long>(t.width) * t.bytesPerPixel;
            const long long pitch = t.pitch < 0 ? -static_cast<long long>(t.pitch) : t.pitch;
            if (row > pitch) return PIM_ERR_TARGET;
        }
        switch (t.kind) {
            case DECODE_KIND_PIXELS:
            case DECODE_KIND_PALETTE: {
                DWORD all = 0;
                for (int c = 0; c < 4; ++c) {
                    ComputeMaskShifts(t.mask[c], t.bytesPerPixel, &t.drop[c], &t.position[c]);
                    all |= t.mask[c];
                }
                // Bits that no mask claims survive: masks covering 0x00FFFFFF leave keep
                // 0xFF000000, so a 4-byte pixel retains its old top byte.
                t.keep = ~all;
                t.column = t.kind == DECODE_KIND_PIXELS ? t.bytesPerPixel : 0;
                break;
            }
            case DECODE_KIND_INDICES:
                if (t.bytesPerPixel != 1) return PIM_ERR_TARGET;
                t.column = TARGET_COLUMN_INDICES;
                break;
            default:  // refused by the decode itself, or inert
                t.column = 0;
                break;
        }
    }
    return PIM_OK;
}

DWORD CheckTargetLimits(const SDecodeTarget* targets, DWORD count, DWORD width, DWORD height,
                        DWORD paletteEntries) {
    for (DWORD i = 0; i < count; ++i) {
        const SDecodeTarget& t = targets[i];
        if (t.kind == DECODE_KIND_PIXELS || t.kind == DECODE_KIND_INDICES) {
            // Comparing with the declared width is enough, because the preparation has made sure
            // that many pixels fit into the pitch.
            if (width > t.width || height > t.height) return PIM_ERR_TARGET;
        } else if (t.kind == DECODE_KIND_PALETTE) {
            if (paletteEntries > t.width) return PIM_ERR_TARGET;
        }
    }
    return PIM_OK;
}

void ReadSurfacePixel(SEncodePixel* pixel, void* source) {
    SSurfacePixelSource& s = *static_cast<SSurfacePixelSource*>(source);
    // The position is computed at x = 0 and afterwards only moved on by one pixel, so the caller
    // must visit each row from 0 upward without gaps.
    if (pixel->x == 0) {
        const long long row = static_cast<long long>(pixel->top) + pixel->y;
        s.cursor = s.bits + row * s.pitch + static_cast<long long>(pixel->left) * s.bytesPerPixel;
    }
    DWORD value = 0;
    for (DWORD i = 0; i < s.bytesPerPixel && i < 4; ++i)
        value |= static_cast<DWORD>(s.cursor[i]) << (8 * i);
    BYTE* out[3] = {&pixel->red, &pixel->green, &pixel->blue};
    // The low bits are left zero: with mask 0xF800, down 11 and up 3, a full field of 31 becomes
    // 248, not 255. The & 31 keeps each shift within the 32-bit value.
    for (int c = 0; c < 3; ++c)
        *out[c] = static_cast<BYTE>(((value & s.mask[c]) >> (s.down[c] & 31)) << (s.up[c] & 31));
    pixel->alpha = 255;
    s.cursor += s.bytesPerPixel;
}

void CodecDebugOutputA(const char* text) {
    const std::u16string wide = Platform::Cp932ToUtf16(text ? text : "");
    OutputDebugStringW(wide.c_str());
}

// Hands the number back so that a caller can log and leave in one return statement.
DWORD PimLogError(const SSrcLoc* location, DWORD error) {
    Log(location, LOG_ERROR, u"error");
    return error;
}

DWORD PimLogPassOn(const SSrcLoc* location, DWORD error) {
    Log(location, LOG_ERROR, u"gr=%u", error);
    return error;
}

DWORD PimLogCancel(const SSrcLoc* location) {
    Log(location, LOG_CANCEL, u"cancel");
    return PIM_ERR_CANCELLED;
}

BOOL PimNeverCancel(void*) {
    return FALSE;
}
