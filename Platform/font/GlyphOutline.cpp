/*
 * Answers GDI's glyph bitmap and ABC width calls from FreeType outlines. Both entry points take
 * Lock(), fetch the context's realised font and call LoadGlyph, which applies synthetic bold, the
 * vertical turn and the caller's matrix. For bitmaps, MakeGlyph then renders the outline and
 * repacks its rows for GDI. A face has one glyph slot that the next load overwrites, so results
 * are copied out first, and the last bitmap is kept for a repeated call.
 */
#include <ft2build.h>
#include FT_OUTLINE_H

#include <cstring>
#include <vector>

#include "Platform/font/FontInternal.h"
#include "Platform/font/WinFont.h"

using namespace Platform::FontInr;

namespace {

// A side past this (in pixels) would only come from an absurd matrix; refused before rendering.
constexpr FT_Pos MAX_BITMAP_SIDE = 4096;

// East Asian wide and full-width characters: the ones an '@' face turns.
bool IsFullWidth(UINT c) {
    struct SRange {
        UINT first, last;
    };
    // Both ends are included. Half-width katakana, from U+FF61, fall in a gap and so stay unturned
    // in a vertical font.
    static constexpr SRange kRanges[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
        {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
    };
    for (const auto& r : kRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

FT_Fixed ToFixed(FIXED f) {
    // Joins the halves into 16.16: -0.5 is value -1 and fract 0x8000, giving 0xFFFF8000. The shift
    // is done unsigned, and the cast to 32 bits restores the sign before widening.
    return static_cast<FT_Fixed>(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(f.value)) << 16 | f.fract));
}

// Loads the glyph into the face's slot as an outline with the font's synthesis and the matrix
// applied, and gives its advance after the matrix (26.6, y up).
bool LoadGlyph(const SFontObject& font, UINT code, bool mono, const FT_Matrix* matrix, FT_Vector* advance) {
    FT_Face face = font.realFace->face;
    const FT_UInt index = code < 0x110000 ? FT_Get_Char_Index(face, code) : 0;
    // GDI hints only with the font's own instructions, never automatically.
    const FT_Int32 flags =
        FT_LOAD_NO_BITMAP | FT_LOAD_NO_AUTOHINT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Vector adv{slot->advance.x, 0};
    if (font.embolden) {
        // The strength FreeType's own emboldening of a slot uses.
        const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
        // At 24 pixels per em the strength is 24 * 64 / 24 = 64, one pixel, and the advance grows
        // by the same amount.
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
        adv.x += strength;
    }
    if (font.vertical && IsFullWidth(code)) {
        // A quarter turn counter-clockwise that keeps the em box where it was.
        const FT_Matrix turn{0, -0x10000, 0x10000, 0};
        // The turn maps (x, y) to (-y, x), and the shift brings the box back. With ascent 880 and
        // descent 120, the top left corner (0, 880) goes to (-880, 0) and then to (0, -120), the
        // bottom left. The advance is not turned.
        FT_Outline_Transform(&slot->outline, &turn);
        FT_Outline_Translate(&slot->outline, font.emAscent, -font.emDescent);
    }
    if (matrix) {
        FT_Outline_Transform(&slot->outline, matrix);
        FT_Vector_Transform(&adv, matrix);
    }
    *advance = adv;
    return true;
}

SHORT PixelsOf(FT_Pos v) {
    // Rounds 26.6 to the nearest pixel, halves upwards: 96 gives 2 and -96 gives -1.
    return static_cast<SHORT>((v + 32) >> 6);
}

struct SGlyphKey {
    std::uint64_t font = 0;
    UINT code = 0;
    UINT format = 0;
    FT_Matrix matrix{};
    bool operator==(const SGlyphKey& o) const {
        // The caller's buffer size is not part of the key, so the size call and the bits call
        // match.
        return font == o.font && code == o.code && format == o.format && matrix.xx == o.matrix.xx &&
               matrix.xy == o.matrix.xy && matrix.yx == o.matrix.yx && matrix.yy == o.matrix.yy;
    }
};

// The last glyph made: callers ask for the size and then for the bits with the same arguments.
struct SLastGlyph {
    bool valid = false;
    SGlyphKey key;
    GLYPHMETRICS metrics{};
    std::vector<BYTE> bits;
};

SLastGlyph& LastGlyph() {
    static auto* last = new SLastGlyph;
    return *last;
}

UINT GrayLevels(UINT format) {
    // These are the highest values, not the number of shades: 64 means 0 to 64. MakeGlyph scales
    // coverage to them, so 128 becomes (128 * 64 + 127) / 255 = 32.
    return format == GGO_GRAY2_BITMAP ? 4 : (format == GGO_GRAY4_BITMAP ? 16 : 64);
}

// Renders the glyph into the GDI layout of the format.
bool MakeGlyph(const SFontObject& font, UINT code, UINT format, const FT_Matrix& matrix,
               GLYPHMETRICS* metrics, std::vector<BYTE>* bits) {
    const bool mono = format == GGO_BITMAP;
    FT_Vector advance{};
    if (!LoadGlyph(font, code, mono, &matrix, &advance)) return false;
    *metrics = GLYPHMETRICS{0, 0, {0, 0}, PixelsOf(advance.x), static_cast<SHORT>(-PixelsOf(advance.y))};
    // The advances are already set, so a blank glyph such as a space succeeds with no bits and an
    // empty black box.
    bits->clear();
    FT_GlyphSlot slot = font.realFace->face->glyph;
    if (slot->outline.n_points == 0) return true;
    FT_BBox box;
    // Measured before rendering, so that an oversized bitmap is never allocated. The control box
    // can be larger than the outline but not smaller.
    FT_Outline_Get_CBox(&slot->outline, &box);
    if (box.xMax - box.xMin > MAX_BITMAP_SIDE * 64 || box.yMax - box.yMin > MAX_BITMAP_SIDE * 64)
        return false;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) return true;
    const UINT width = bitmap.width, rows = bitmap.rows;
    // GDI rows fill whole 32-bit words: 33 pixels take 8 bytes in mono, and 5 pixels take 8 bytes
    // in grey.
    const UINT stride = mono ? (width + 31) / 32 * 4 : (width + 3) & ~3u;
    const size_t sourcePitch = static_cast<size_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    bits->assign(static_cast<size_t>(stride) * rows, 0);
    const UINT levels = GrayLevels(format);
    for (UINT y = 0; y < rows; ++y) {
        // A negative pitch means the rows are stored bottom up, so the top row is read from the
        // end.
        const BYTE* source =
            bitmap.pitch < 0 ? bitmap.buffer + (rows - 1 - y) * sourcePitch : bitmap.buffer + y * sourcePitch;
        BYTE* target = bits->data() + static_cast<size_t>(y) * stride;
        if (mono) {
            std::memcpy(target, source, (width + 7) / 8);
        } else {
            for (UINT x = 0; x < width; ++x)
                target[x] = static_cast<BYTE>((source[x] * levels + 127) / 255);
        }
    }
    metrics->gmBlackBoxX = width;
    metrics->gmBlackBoxY = rows;
    metrics->gmptGlyphOrigin = POINT{slot->bitmap_left, slot->bitmap_top};
    return true;
}

}  // namespace

DWORD GetGlyphOutlineW(HDC dc, UINT code, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, void* buffer,
                       const MAT2* matrix) {
    const bool known = format == GGO_BITMAP || format == GGO_GRAY2_BITMAP || format == GGO_GRAY4_BITMAP ||
                       format == GGO_GRAY8_BITMAP;
    if (!metrics || !matrix || !known) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    std::lock_guard lock(Lock());
    SFontObject* font = SelectedFont(dc);
    if (!font) return GDI_ERROR;
    // FT_Matrix lists xx, xy, yx, yy, and xy is the share of y in the new x. GDI calls that eM21,
    // hence the crossed order.
    const SGlyphKey key{font->serial, code, format,
                        FT_Matrix{ToFixed(matrix->eM11), ToFixed(matrix->eM21), ToFixed(matrix->eM12),
                                  ToFixed(matrix->eM22)}};
    SLastGlyph& last = LastGlyph();
    if (!last.valid || !(last.key == key)) {
        // Cleared first, because a failed MakeGlyph may leave metrics and bits half replaced.
        last.valid = false;
        if (!MakeGlyph(*font, code, format, key.matrix, &last.metrics, &last.bits)) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return GDI_ERROR;
        }
        last.key = key;
        last.valid = true;
    }
    *metrics = last.metrics;
    const DWORD size = static_cast<DWORD>(last.bits.size());
    if (bufferSize == 0 || !buffer) return size;
    if (bufferSize < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return GDI_ERROR;
    }
    if (size) std::memcpy(buffer, last.bits.data(), size);
    return size;
}

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths) {
    if (!widths || last < first) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(Lock());
    SFontObject* font = SelectedFont(dc);
    if (!font) return FALSE;
    // The exit test sits at the end of the body: with last at the largest UINT, a code <= last
    // condition would wrap round and never stop.
    for (UINT code = first;; ++code) {
        FT_Vector advance{};
        if (!LoadGlyph(*font, code, false, nullptr, &advance)) {
            SetLastError(ERROR_CAN_NOT_COMPLETE);
            return FALSE;
        }
        const int total = PixelsOf(advance.x);
        ABC& abc = widths[code - first];
        const FT_Outline& outline = font->realFace->face->glyph->outline;
        if (outline.n_points == 0) {
            abc = ABC{0, 0, total};
        } else {
            FT_BBox box;
            FT_Outline_Get_CBox(&outline, &box);
            // Rounds outwards to whole pixels: xMin -10 gives -64 and xMax 600 gives 640, so A is
            // -1 and B is 11. With an advance of 11, C is 11 + 1 - 11 = 1, which keeps A + B + C
            // equal to the advance.
            const FT_Pos left = box.xMin & ~63;
            const FT_Pos right = (box.xMax + 63) & ~63;
            abc.abcA = static_cast<int>(left >> 6);
            abc.abcB = static_cast<UINT>((right - left) >> 6);
            abc.abcC = total - abc.abcA - static_cast<int>(abc.abcB);
        }
        if (code == last) break;
    }
    return TRUE;
}
