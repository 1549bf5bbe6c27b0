/*
 * Turns a text description into an RGBA picture and encodes pictures as PNG or JPEG. DrawPicture
 * reads one statement a line, checks its numbers and colours and draws it. Shapes reach the pixels
 * through Blend, which ignores positions off the picture, while 'gradient' writes the pixels
 * directly. 'size' has to come first because it allocates them. For a PNG the writer pulls pixels
 * and hands back bytes through callbacks; for a JPEG, libjpeg's fatal errors become a jump back to
 * the encoder. Failures return false with an optional message, and what was drawn before a failing
 * line stays in the output.
 */
#include "tools/lib/PictureDraw.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "Lib/user/vyk/PngWriter.h"
#include "Platform/font/WinFont.h"
#include "Platform/win/CodePage.h"
#include "tools/lib/FileBytes.h"

namespace Tools {
namespace {

// Limits the picture's sides and the shapes' coordinates alike, so the pixels take at most 4096 ×
// 4096 × 4 bytes, which is 64 MiB.
constexpr long long kMaxSide = 4096;

// Returns false so that a caller can report and leave in one statement; a null error just drops
// the message.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Takes #rrggbb or #rrggbbaa. Without the last pair the alpha is 255; "#ff000080" gives 255, 0, 0,
// 128. The digits are checked first because strtoul would quietly stop at a bad one.
bool ParseColour(const std::string& text, BYTE out[4]) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    for (int c = 0; c < 4; ++c) {
        const size_t at = 1 + 2 * static_cast<size_t>(c);
        out[c] =
            at < text.size() ? static_cast<BYTE>(std::strtoul(text.substr(at, 2).c_str(), nullptr, 16)) : 255;
    }
    return true;
}

// Lays the colour over the pixel, adding 127 to round to nearest. Colour 200 at alpha 128 over an
// opaque 100 gives (25600 + 12700 + 127) / 255 = 150, and the pixel's alpha becomes 128 + 127 =
// 255, so opaque stays opaque. Alpha must not exceed 255, or the unsigned 255 - alpha wraps round.
void Blend(SPicture& p, long long x, long long y, const BYTE colour[4], DWORD alpha) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height || alpha == 0) return;
    BYTE* d = &p.rgba[(static_cast<size_t>(y) * p.width + static_cast<size_t>(x)) * 4];
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<BYTE>((colour[c] * alpha + d[c] * (255 - alpha) + 127) / 255);
    d[3] = static_cast<BYTE>(alpha + (d[3] * (255 - alpha) + 127) / 255);
}

// The part of the rectangle X Y W H that lies on the picture, as half-open ranges: the work of a
// shape is bounded by the picture, however far the shape reaches past it.
struct SSpan {
    long long x0, x1, y0, y1;
};

// On a picture 100 wide, X -10 and W 30 give 0 to 20. A rectangle wholly outside gives an end at
// or before its start, such as 120 to 100, and the callers' loops then do not run.
SSpan Clip(const SPicture& p, const long long v[4]) {
    const long long w = p.width, h = p.height;
    return {std::max(0ll, v[0]), std::min(w, v[0] + v[2]), std::max(0ll, v[1]), std::min(h, v[1] + v[3])};
}

// Visits the circle's bounding square, cut to the picture, and keeps pixels whose squared distance
// is at most r², so radius 0 draws a single pixel. The picture must not be empty, since height - 1
// is unsigned.
void Disc(SPicture& p, long long cx, long long cy, long long r, const BYTE colour[4], bool glow) {
    for (long long y = std::max(0ll, cy - r); y <= std::min<long long>(p.height - 1, cy + r); ++y) {
        for (long long x = std::max(0ll, cx - r); x <= std::min<long long>(p.width - 1, cx + r); ++x) {
            const long long d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 > r * r) continue;
            DWORD alpha = colour[3];
            if (glow) {
                // A glow of radius 0 is its centre pixel at full strength, as a disc's.
                const double falloff =
                    r > 0 ? 1.0 - static_cast<double>(d2) / static_cast<double>(r * r) : 1.0;
                // The strength falls with the square of 1 - d²/r²: an alpha of 255 halfway to the
                // rim becomes 255 × 0.75² = 143, and on the rim it is 0, which Blend skips.
                alpha = static_cast<DWORD>(colour[3] * falloff * falloff);
            }
            Blend(p, x, y, colour, alpha);
        }
    }
}

// Capitals, digits and the punctuation of key caps, 5 x 7 pixels, bit 4 the leftmost column; '_'
// is a space. Enough for the labels and key caps of the sample's window art.
struct SGlyph {
    char ch;
    BYTE rows[7];
};
constexpr SGlyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'*', {0x00, 0x15, 0x0E, 0x1F, 0x0E, 0x15, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'@', {0x0E, 0x11, 0x17, 0x15, 0x17, 0x10, 0x0E}},
    {'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}}, {']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},
    {'^', {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}}, {'\\', {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}},
};
// Five columns of a glyph and one blank column between neighbours.
constexpr long long kGlyphAdvance = 6;

// Null tells Text to refuse the word. Lower-case letters have no entry and are not folded to
// capitals.
const SGlyph* FindGlyph(char ch) {
    for (const SGlyph& g : kGlyphs) {
        if (g.ch == ch) return &g;
    }
    return nullptr;
}

// The word centred in the box; false when a character has no glyph or the word does not fit.
bool Text(SPicture& p, const long long box[4], const BYTE colour[4], const std::string& word) {
    // The last character needs no gap behind it: three characters take 3 × 6 - 1 = 17 pixels, and
    // in a box 20 wide they start 1 pixel in.
    const long long width = static_cast<long long>(word.size()) * kGlyphAdvance - 1;
    if (width > box[2] || 7 > box[3]) return false;
    const long long left = box[0] + (box[2] - width) / 2, top = box[1] + (box[3] - 7) / 2;
    for (size_t i = 0; i < word.size(); ++i) {
        const SGlyph* g = FindGlyph(word[i]);
        // Characters are looked up as they are drawn, so a word refused here has its earlier
        // characters on the picture already.
        if (!g) return false;
        for (long long y = 0; y < 7; ++y) {
            for (long long x = 0; x < 5; ++x) {
                // 0x10 is bit 4, so x runs from the leftmost column at 0 to bit 0 at 4.
                if (g->rows[y] & (0x10 >> x))
                    Blend(p, left + static_cast<long long>(i) * kGlyphAdvance + x, top + y, colour,
                          colour[3]);
            }
        }
    }
    return true;
}

// The text in the system's Japanese gothic face of `size` pixels, centred in the box, each line of
// it ('|' breaks one) on its own; false when the face is missing, a character has no glyph or the
// text does not fit.
bool Label(SPicture& p, const long long box[4], const BYTE colour[4], long long size,
           const std::string& utf8) {
    if (size < 6 || size > 96) return false;
    HDC dc = GetDC(nullptr);
    if (!dc) return false;
    HFONT font = CreateFontW(static_cast<int>(size), 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0,
                             0, u"ＭＳ ゴシック");
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    // From here failures are collected in ok instead of returning at once, so that every path
    // reaches the release of the font and the device context at the end.
    bool ok = previous != nullptr;
    TEXTMETRICW metrics{};
    ok = ok && GetTextMetricsW(dc, &metrics);
    // A FIXED holds its fraction before its whole part, so {0, 1} is 1.0 and the glyphs are
    // neither scaled nor turned.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    std::vector<std::u16string> lines;
    std::u16string all = Platform::Utf8ToUtf16(utf8);
    // The <= keeps an empty line after a closing '|', and two breaks in a row give an empty line
    // that still takes its height. Without a further '|' the end is the text's length, and start
    // then passes it and ends the loop.
    for (size_t start = 0; start <= all.size();) {
        const size_t end = std::min(all.find(u'|', start), all.size());
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    const long long lineHeight = metrics.tmHeight;
    const long long blockTop = box[1] + (box[3] - lineHeight * static_cast<long long>(lines.size())) / 2;
    ok = ok && lineHeight * static_cast<long long>(lines.size()) <= box[3];
    for (size_t n = 0; ok && n < lines.size(); ++n) {
        long long width = 0;
        std::vector<std::pair<GLYPHMETRICS, std::vector<BYTE>>> glyphs;
        for (const char16_t c : lines[n]) {
            GLYPHMETRICS gm{};
            // The first call, without a buffer, asks for the bitmap's size, and the second fetches
            // it. A blank such as a space has 0 bytes; it is kept with an empty bitmap so that it
            // still moves the pen.
            const DWORD bytes = GetGlyphOutlineW(dc, c, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
            if (bytes == GDI_ERROR) {
                ok = false;
                break;
            }
            std::vector<BYTE> bits(bytes);
            if (bytes &&
                GetGlyphOutlineW(dc, c, GGO_GRAY8_BITMAP, &gm, bytes, bits.data(), &identity) == GDI_ERROR) {
                ok = false;
                break;
            }
            width += gm.gmCellIncX;
            glyphs.emplace_back(gm, std::move(bits));
        }
        // A line's glyphs are all fetched and measured before one is drawn, since centring needs
        // the full width. A line that fails is not drawn at all, but the lines above it already
        // are.
        if (!ok || width > box[2]) {
            ok = false;
            break;
        }
        long long penX = box[0] + (box[2] - width) / 2;
        const long long baseline = blockTop + lineHeight * static_cast<long long>(n) + metrics.tmAscent;
        for (const auto& [gm, bits] : glyphs) {
            // Rows of the grey bitmap are padded to four bytes; levels run 0..64.
            const long long pitch = (gm.gmBlackBoxX + 3) & ~3u;
            // A black box 9 pixels wide has rows of 12 bytes, so rows are stepped by the pitch and
            // not by the width.
            for (long long y = 0; !bits.empty() && y < gm.gmBlackBoxY; ++y)
                for (long long x = 0; x < gm.gmBlackBoxX; ++x) {
                    const long long level = bits[static_cast<size_t>(y * pitch + x)];
                    // The glyph origin's y counts upwards from the baseline to the bitmap's top
                    // row while the picture's y grows downwards, hence the subtraction. Level 32
                    // with a colour alpha of 200 blends at 100.
                    if (level > 0)
                        Blend(p, penX + gm.gmptGlyphOrigin.x + x, baseline - gm.gmptGlyphOrigin.y + y, colour,
                              static_cast<BYTE>(colour[3] * std::min(level, 64ll) / 64));
                }
            penX += gm.gmCellIncX;
        }
    }
    // The old font goes back into the context before the new one is deleted, because GDI must not
    // lose a font that is still selected; the context is released last.
    if (previous) SelectObject(dc, previous);
    if (font) Platform::DeleteFontObject(font);
    ReleaseDC(nullptr, dc);
    return ok;
}

// Pixels whose centres lie inside the triangle, whichever way round its corners go.
void Triangle(SPicture& p, const long long v[6], const BYTE colour[4]) {
    // The cross product of the edge a to b with the point: its sign tells on which side of the
    // edge the point lies, and 0 means on it.
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const long long x0 = std::max(0ll, std::min({v[0], v[2], v[4]}));
    const long long x1 = std::min<long long>(p.width - 1, std::max({v[0], v[2], v[4]}));
    const long long y0 = std::max(0ll, std::min({v[1], v[3], v[5]}));
    const long long y1 = std::min<long long>(p.height - 1, std::max({v[1], v[3], v[5]}));
    for (long long y = y0; y <= y1; ++y) {
        for (long long x = x0; x <= x1; ++x) {
            const double px = static_cast<double>(x) + 0.5, py = static_cast<double>(y) + 0.5;
            const double a = side(v[0], v[1], v[2], v[3], px, py);
            const double b = side(v[2], v[3], v[4], v[5], px, py);
            const double c = side(v[4], v[5], v[0], v[1], px, py);
            // Equal signs mean inside, and accepting both signs covers both corner orders. For
            // (0,0), (4,0), (0,4) the centre of pixel (0,0) gives 2, 12 and 2 and is painted;
            // pixel (3,3) gives 14, -12 and 14 and is not. A centre exactly on an edge counts as
            // inside, so two triangles sharing that edge both paint it.
            if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0))
                Blend(p, x, y, colour, colour[3]);
        }
    }
}

// pub has to stay the first member: libjpeg keeps a pointer to it alone, and JpegFail casts that
// pointer back to the whole struct.
struct SJpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so control leaves through the jump that EncodeJpeg
// set.
[[noreturn]] void JpegFail(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<SJpegError*>(cinfo->err)->jump, 1);
}

// Everything that a jump may cross lives in the caller.
bool EncodeJpeg(const SPicture& p, jpeg_compress_struct& cinfo, SJpegError& err, std::vector<BYTE>& row,
                unsigned char** buffer, unsigned long* size) {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegFail;
    // Set before the first libjpeg call that can fail. An error in any later call comes back here
    // with a non-zero value and ends as false; the caller does the clean-up.
    if (setjmp(err.jump)) return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = p.width;
    cinfo.image_height = p.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. Each row is repacked from
    // four bytes a pixel to three, dropping the alpha, so row must hold width × 3 bytes.
    while (cinfo.next_scanline < cinfo.image_height) {
        const BYTE* s = &p.rgba[static_cast<size_t>(cinfo.next_scanline) * p.width * 4];
        for (DWORD x = 0; x < p.width; ++x) {
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = s[x * 4 + c];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// Appends to bytes without clearing them. The writer drives the work: it asks pixel for each
// position and passes finished pieces to write, both of which reach their data through the user
// pointers.
bool EncodePng(const SPicture& picture, DWORD colourType, std::vector<BYTE>* bytes) {
    CPngWriter writer;
    auto write = [](const void* data, DWORD length, DWORD, void* user) -> DWORD {
        auto* out = static_cast<std::vector<BYTE>*>(user);
        out->insert(out->end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
        return 0;
    };
    auto flush = [](void*) -> DWORD { return 0; };
    auto pixel = [](SEncodePixel* p, void* user) {
        const SPicture& pic = *static_cast<const SPicture*>(user);
        const BYTE* s = &pic.rgba[(static_cast<size_t>(p->y) * pic.width + p->x) * 4];
        p->red = s[0];
        p->green = s[1];
        p->blue = s[2];
        p->alpha = s[3];
    };
    const RECT rect{0, 0, static_cast<LONG>(picture.width), static_cast<LONG>(picture.height)};
    // Both calls report success as 0. The const_cast only fits the picture through the void
    // pointer; pixel reads it as const.
    return writer.Init(write, flush, 0, 0, bytes) == 0 &&
           writer.Write(&rect, pixel, const_cast<SPicture*>(&picture), colourType) == 0;
}

}  // namespace

bool DrawPicture(const std::string& utf8, SPicture* out, std::string* error) {
    *out = {};
    std::istringstream in(utf8);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        return Fail(error, "line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string item;
        // '#' opens a comment only as the first character of a line, because further on it starts
        // a colour.
        if (!(words >> item) || item[0] == '#') continue;
        // The width is 0 until 'size' succeeds, as the output is reset above, so it doubles as the
        // mark that pixels exist.
        if (item != "size" && out->width == 0) return fail("'size' must come first");
        long long v[5] = {0, 0, 0, 0, 0};
        std::string colour[2];
        BYTE c0[4], c1[4];
        if (item == "size") {
            if (!(words >> v[0] >> v[1]) || v[0] < 1 || v[1] < 1 || v[0] > kMaxSide || v[1] > kMaxSide)
                return fail("expected: size W H (1 to 4096)");
            out->width = static_cast<DWORD>(v[0]);
            out->height = static_cast<DWORD>(v[1]);
            // Starts from transparent black. A second 'size' comes through here too and discards
            // all that was drawn before it.
            out->rgba.assign(static_cast<size_t>(out->width) * out->height * 4, 0);
        } else if (item == "gradient") {
            if (!(words >> colour[0] >> colour[1]) || !ParseColour(colour[0], c0) ||
                !ParseColour(colour[1], c1))
                return fail("expected: gradient TOP BOTTOM");
            // Replaces the pixels, alpha included, instead of blending. t runs from 0 in the top
            // row to 255 in the bottom one: with 3 rows the middle has t = 127. A single row takes
            // the top colour, which also avoids dividing by 0.
            for (DWORD y = 0; y < out->height; ++y) {
                const DWORD t = out->height > 1 ? y * 255 / (out->height - 1) : 0;
                for (DWORD x = 0; x < out->width; ++x) {
                    BYTE* d = &out->rgba[(static_cast<size_t>(y) * out->width + x) * 4];
                    for (int c = 0; c < 4; ++c)
                        d[c] = static_cast<BYTE>((c0[c] * (255 - t) + c1[c] * t + 127) / 255);
                }
            }
        } else if (item == "rect") {
            if (!(words >> v[0] >> v[1] >> v[2] >> v[3] >> colour[0]) || !ParseColour(colour[0], c0) ||
                std::abs(v[0]) > kMaxSide || std::abs(v[1]) > kMaxSide || v[2] < 0 || v[3] < 0 ||
                v[2] > kMaxSide || v[3] > kMaxSide)
                return fail("expected: rect X Y W H COLOUR");
            const SSpan s = Clip(*out, v);
            for (long long y = s.y0; y < s.y1; ++y) {
                for (long long x = s.x0; x < s.x1; ++x)
                    Blend(*out, x, y, c0, c0[3]);
            }
        } else if (item == "frame") {
            if (!(words >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> colour[0]) ||
                !ParseColour(colour[0], c0) || std::abs(v[0]) > kMaxSide || std::abs(v[1]) > kMaxSide ||
                v[2] < 0 || v[3] < 0 || v[2] > kMaxSide || v[3] > kMaxSide || v[4] < 1 || v[4] > kMaxSide)
                return fail("expected: frame X Y W H T COLOUR");
            const SSpan s = Clip(*out, v);
            for (long long y = s.y0; y < s.y1; ++y) {
                for (long long x = s.x0; x < s.x1; ++x) {
                    // Measured from the rectangle as given and not from its clipped part, so a
                    // frame reaching past the picture gets no false edge at the border. With X 10,
                    // W 20 and T 2 the side bars are x < 12 and x >= 28; a T of half the width or
                    // more fills the frame.
                    const bool edge = x < v[0] + v[4] || x >= v[0] + v[2] - v[4] || y < v[1] + v[4] ||
                                      y >= v[1] + v[3] - v[4];
                    if (edge) Blend(*out, x, y, c0, c0[3]);
                }
            }
        } else if (item == "box") {
            if (!(words >> v[0] >> v[1] >> v[2] >> v[3] >> colour[0] >> colour[1]) ||
                !ParseColour(colour[0], c0) || !ParseColour(colour[1], c1) || std::abs(v[0]) > kMaxSide ||
                std::abs(v[1]) > kMaxSide || v[2] < 0 || v[3] < 0 || v[2] > kMaxSide || v[3] > kMaxSide)
                return fail("expected: box X Y W H TOP BOTTOM");
            const SSpan s = Clip(*out, v);
            for (long long y = s.y0; y < s.y1; ++y) {
                // The row is counted from the box's own top even when that lies above the picture,
                // so clipping cuts the gradient instead of squeezing it: with Y -10 and H 21, row
                // 0 has t = 10 × 255 / 20 = 127.
                const long long t = v[3] > 1 ? (y - v[1]) * 255 / (v[3] - 1) : 0;
                BYTE c[4];
                for (int n = 0; n < 4; ++n)
                    c[n] = static_cast<BYTE>((c0[n] * (255 - t) + c1[n] * t + 127) / 255);
                for (long long x = s.x0; x < s.x1; ++x)
                    Blend(*out, x, y, c, c[3]);
            }
        } else if (item == "disc" || item == "glow") {
            if (!(words >> v[0] >> v[1] >> v[2] >> colour[0]) || !ParseColour(colour[0], c0) ||
                std::abs(v[0]) > kMaxSide || std::abs(v[1]) > kMaxSide || v[2] < 0 || v[2] > kMaxSide)
                return fail("expected: " + item + " X Y R COLOUR");
            Disc(*out, v[0], v[1], v[2], c0, item == "glow");
        } else if (item == "text") {
            std::string word;
            if (!(words >> v[0] >> v[1] >> v[2] >> v[3] >> colour[0] >> word) ||
                !ParseColour(colour[0], c0) || std::abs(v[0]) > kMaxSide || std::abs(v[1]) > kMaxSide ||
                v[2] < 0 || v[3] < 0 || v[2] > kMaxSide || v[3] > kMaxSide)
                return fail("expected: text X Y W H COLOUR WORD");
            if (!Text(*out, v, c0, word))
                return fail("the word has a character without a glyph or does not fit");
        } else if (item == "label") {
            long long size = 0;
            std::string text;
            if (!(words >> v[0] >> v[1] >> v[2] >> v[3] >> colour[0] >> size >> text) ||
                !ParseColour(colour[0], c0) || std::abs(v[0]) > kMaxSide || std::abs(v[1]) > kMaxSide ||
                v[2] < 0 || v[3] < 0 || v[2] > kMaxSide || v[3] > kMaxSide)
                return fail("expected: label X Y W H COLOUR SIZE TEXT");
            if (!Label(*out, v, c0, size, text))
                return fail("the label has a character without a glyph or does not fit");
        } else if (item == "tri") {
            long long t[6];
            if (!(words >> t[0] >> t[1] >> t[2] >> t[3] >> t[4] >> t[5] >> colour[0]) ||
                !ParseColour(colour[0], c0) ||
                std::any_of(std::begin(t), std::end(t), [](long long n) { return std::abs(n) > kMaxSide; }))
                return fail("expected: tri X1 Y1 X2 Y2 X3 Y3 COLOUR");
            Triangle(*out, t, c0);
        } else if (item == "dots") {
            if (!(words >> v[0] >> v[1] >> colour[0]) || !ParseColour(colour[0], c0) || v[0] < 0 ||
                v[1] < 0 || v[1] > 100000)
                return fail("expected: dots SEED COUNT COLOUR");
            // An xorshift state of 0 would stay 0 for ever, so the lowest bit is forced on; seeds
            // 4 and 5 therefore draw the same dots.
            DWORD state = static_cast<DWORD>(v[0]) | 1u;
            auto next = [&state] {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                return state;
            };
            for (long long i = 0; i < v[1]; ++i) {
                // Each dot takes three numbers in a fixed order: x, y, then strength. Changing the
                // order or the count changes every picture drawn from a given seed. An opaque
                // colour is blended at an alpha from 128 to 255.
                const DWORD x = next() % out->width, y = next() % out->height;
                Blend(*out, x, y, c0, c0[3] * (128 + next() % 128) / 255);
            }
        } else {
            return fail("unknown item '" + item + "'");
        }
        std::string rest;
        // Checked after the item has been drawn, so the statement's effect is already in the
        // picture when this fails. A remark behind a statement ends here as well.
        if (words >> rest) return fail("more than the item takes: " + rest);
    }
    if (out->width == 0) return Fail(error, "no 'size'");
    return true;
}

bool EncodePicturePng(const SPicture& picture, std::vector<BYTE>* bytes) {
    // EncodePng appends, so old contents have to go first.
    bytes->clear();
    return EncodePng(picture, 6, bytes);
}

bool WritePicture(const std::string& path, const SPicture& picture, std::string* error) {
    const std::string ext = std::filesystem::path(path).extension().string();
    std::vector<BYTE> bytes;
    // The comparison is exact: ".PNG" and ".jpeg" are refused below.
    if (ext == ".png") {
        if (!EncodePng(picture, 6, &bytes)) return Fail(error, "the PNG writer failed");
    } else if (ext == ".jpg") {
        // Zeroed so that jpeg_destroy_compress can run even if the error came before the
        // compressor was set up.
        jpeg_compress_struct cinfo{};
        SJpegError err{};
        std::vector<BYTE> row(static_cast<size_t>(picture.width) * 3);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        const bool ok = EncodeJpeg(picture, cinfo, err, row, &buffer, &size);
        jpeg_destroy_compress(&cinfo);
        // libjpeg allocated the buffer with malloc, so the bytes are copied out before it is
        // freed; after a failure its contents are not used.
        if (ok) bytes.assign(buffer, buffer + size);
        std::free(buffer);
        if (!ok) return Fail(error, "libjpeg failed");
    } else {
        return Fail(error, "the file name must end in .png or .jpg: " + path);
    }
    return WriteFileBytes(path, bytes, error);
}

bool WriteAlphaPicture(const std::string& path, const SPicture& picture, std::string* error) {
    if (std::filesystem::path(path).extension() != ".png")
        return Fail(error, "the alpha picture's name must end in .png: " + path);
    // A grey PNG takes its sample from the red channel.
    SPicture grey = picture;
    // Works on a copy so that the caller's picture keeps its colours. A pixel with alpha 128 is
    // written as grey 128.
    for (size_t i = 0; i + 3 < grey.rgba.size(); i += 4)
        grey.rgba[i] = grey.rgba[i + 3];
    std::vector<BYTE> bytes;
    if (!EncodePng(grey, 0, &bytes)) return Fail(error, "the PNG writer failed");
    return WriteFileBytes(path, bytes, error);
}

}  // namespace Tools
