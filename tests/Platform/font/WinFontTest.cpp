/*
 * Exercises the GDI font calls: text metrics, glyph bitmaps and their placement, character widths,
 * private font files and the lifetime of font handles. Most tests take a context for one height
 * and face from CFontDc, request a glyph, and compare the returned box, origin, advance and bits
 * with each other or with a second request. Exact bitmap bytes are compared just for the generated
 * box font; the Japanese faces are held to relations such as ascent plus descent equalling the
 * height. Wherever an error code is checked, it is cleared before the call and read straight after
 * it. The registration and handle tests depend on their order, since each step relies on the state
 * left by the one before.
 */
#include "Platform/font/WinFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/support/FontKit.h"

namespace {

using TestSupport::BoxFont;
using TestSupport::CFontDc;
using TestSupport::CPrivateFontFile;
using TestSupport::kIdentityMatrix;

constexpr const char16_t* kGothic = u"ＭＳ ゴシック";

std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c);
    return out;
}

TEST(FontMetricsTest, MappedFacesKeepTheirNameAndTheirCellIsTheHeight) {
    for (const char16_t* face : {u"ＭＳ ゴシック", u"ＭＳ Ｐゴシック", u"ＭＳ 明朝", u"ＭＳ Ｐ明朝"}) {
        SCOPED_TRACE(Utf8(face));
        TEXTMETRICW tm{};
        {
            // The first context lives in its own block, so it is gone before the second one is
            // created; just the copied metrics outlive it.
            CFontDc dc(24, face);
            EXPECT_EQ(dc.Face(), face);
            tm = dc.Metrics();
        }
        EXPECT_EQ(tm.tmHeight, 24);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, 24);
        EXPECT_GT(tm.tmDescent, 0);
        // These two must stop the test, because the next request is built from the leading.
        // Between 1 and 23 it leaves an em of 23 down to 1, never zero. A leading of 3, for
        // instance, would request a height of -21.
        ASSERT_GT(tm.tmInternalLeading, 0);
        ASSERT_LT(tm.tmInternalLeading, 24);
        // A negative height is the em: asking for the em of the 24-pixel cell gives that cell again.
        CFontDc em(-(24 - tm.tmInternalLeading), face);
        const TEXTMETRICW again = em.Metrics();
        EXPECT_EQ(again.tmHeight, 24);
        EXPECT_EQ(again.tmAscent + again.tmDescent, 24);
        EXPECT_EQ(again.tmInternalLeading, tm.tmInternalLeading);
    }
}

TEST(GlyphOutlineTest, GrayBitmapsHaveAlignedRowsAndTheirLevelRange) {
    CFontDc dc(24, kGothic);
    struct SCase {
        UINT format;
        // The value of a fully covered pixel in this format; levels run from 0 up to and including
        // it.
        BYTE top;
    };
    for (const SCase c :
         {SCase{GGO_GRAY2_BITMAP, 4}, SCase{GGO_GRAY4_BITMAP, 16}, SCase{GGO_GRAY8_BITMAP, 64}}) {
        SCOPED_TRACE(c.format);
        GLYPHMETRICS gm{};
        std::vector<BYTE> bits;
        const DWORD size = dc.Glyph(u'あ', c.format, &gm, &bits);
        // GDI_ERROR is the largest DWORD, so it has to be ruled out by itself before the value is
        // used as a size.
        ASSERT_NE(size, GDI_ERROR);
        ASSERT_GT(gm.gmBlackBoxX, 10u);
        ASSERT_GT(gm.gmBlackBoxY, 10u);
        // Rounds the row up to a multiple of four bytes: a box 21 wide gives (21 + 3) & ~3 = 24,
        // leaving three padding bytes per row.
        const UINT stride = (gm.gmBlackBoxX + 3) & ~3u;
        EXPECT_EQ(size, stride * gm.gmBlackBoxY);
        EXPECT_LE(gm.gmBlackBoxX, static_cast<UINT>(gm.gmCellIncX));
        EXPECT_EQ(gm.gmCellIncY, 0);
        EXPECT_LE(gm.gmptGlyphOrigin.y, dc.Metrics().tmAscent);
        // An exact maximum proves two things: some pixel is fully covered, and no byte goes beyond
        // the range of the format.
        EXPECT_EQ(*std::max_element(bits.begin(), bits.end()), c.top);
        // The padding of every row is zero.
        for (UINT y = 0; y < gm.gmBlackBoxY; ++y)
            for (UINT x = gm.gmBlackBoxX; x < stride; ++x)
                EXPECT_EQ(bits[y * stride + x], 0) << x << "," << y;
    }
}

TEST(GlyphOutlineTest, OneBitRowsAreMostSignificantBitFirstInFourByteRows) {
    CPrivateFontFile file(BoxFont(u"TalvonexBitRows"));
    // Without the registered file the face name would resolve to a substitute, and the exact
    // numbers below would mean nothing.
    ASSERT_EQ(file.Added(), 1);
    CFontDc dc(8, u"TalvonexBitRows");
    GLYPHMETRICS gm{};
    std::vector<BYTE> bits;
    // Three rows of three pixels, each row padded to four bytes, make 12. The gray format below
    // also needs 12, as three one-byte pixels pad to four as well.
    ASSERT_EQ(dc.Glyph('A', GGO_BITMAP, &gm, &bits), 12u);
    EXPECT_EQ(gm.gmBlackBoxX, 3u);
    EXPECT_EQ(gm.gmBlackBoxY, 3u);
    EXPECT_EQ(gm.gmptGlyphOrigin.x, 0);
    EXPECT_EQ(gm.gmptGlyphOrigin.y, 7);
    EXPECT_EQ(gm.gmCellIncX, 4);
    // 0xA0 is 1010 0000, setting pixels 0 and 2; 0x40 is 0100 0000, setting pixel 1. The glyph is
    // thus two rows of X.X above one row of .X.
    const std::vector<BYTE> expected = {0xA0, 0, 0, 0, 0xA0, 0, 0, 0, 0x40, 0, 0, 0};
    EXPECT_EQ(bits, expected);
    // The same cells in 8-bit gray are full coverage exactly where the bits are set.
    ASSERT_EQ(dc.Glyph('A', GGO_GRAY8_BITMAP, &gm, &bits), 12u);
    const std::vector<BYTE> gray = {64, 0, 64, 0, 64, 0, 64, 0, 0, 64, 0, 0};
    EXPECT_EQ(bits, gray);
}

TEST(GlyphOutlineTest, ASpaceHasNoBitsButAnAdvance) {
    CFontDc dc(24, kGothic);
    GLYPHMETRICS gm{};
    // Zero is a successful answer here, distinct from GDI_ERROR: the metrics are still filled in.
    EXPECT_EQ(dc.Glyph(u' ', GGO_GRAY8_BITMAP, &gm), 0u);
    EXPECT_EQ(gm.gmBlackBoxX, 0u);
    EXPECT_EQ(gm.gmBlackBoxY, 0u);
    EXPECT_GT(gm.gmCellIncX, 0);
    BYTE buffer[16] = {};
    // Passing a real buffer must not turn the empty glyph into an error. This call also refills
    // gm, so the advance compared below comes from it.
    EXPECT_EQ(GetGlyphOutlineW(dc.Dc(), u' ', GGO_BITMAP, &gm, sizeof buffer, buffer, &kIdentityMatrix), 0u);
    ABC abc{};
    ASSERT_TRUE(GetCharABCWidthsW(dc.Dc(), u' ', u' ', &abc));
    EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, gm.gmCellIncX);
}

TEST(GlyphOutlineTest, AbcWidthsAddUpToTheAdvance) {
    CFontDc dc(24, u"ＭＳ Ｐ明朝");
    const std::u16string text = u"Aiあ漢字、W.";
    for (char16_t c : text) {
        SCOPED_TRACE(static_cast<int>(c));
        GLYPHMETRICS gm{};
        ASSERT_NE(dc.Glyph(c, GGO_GRAY8_BITMAP, &gm), GDI_ERROR);
        ABC abc{};
        ASSERT_TRUE(GetCharABCWidthsW(dc.Dc(), c, c, &abc));
        // abcB is unsigned while abcA and abcC can be negative, so the cast keeps the sum signed.
        EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, gm.gmCellIncX);
        EXPECT_EQ(abc.abcA, gm.gmptGlyphOrigin.x);
        EXPECT_EQ(abc.abcB, gm.gmBlackBoxX);
    }
    // A range fills one entry a code.
    ABC range[3] = {};
    // Both ends of the range are included, so the array needs last - first + 1 entries: three for
    // A to C.
    ASSERT_TRUE(GetCharABCWidthsW(dc.Dc(), 'A', 'C', range));
    for (const ABC& abc : range)
        EXPECT_GT(abc.abcB, 0u);
}

TEST(GlyphOutlineTest, TheMatrixTurnsAndScalesTheGlyph) {
    CFontDc dc(24, kGothic);
    GLYPHMETRICS plain{};
    ASSERT_NE(dc.Glyph(u'ー', GGO_GRAY8_BITMAP, &plain), GDI_ERROR);
    // The clear difference between width and height matters: with a nearly square box, the swapped
    // sizes below could match without any turn.
    ASSERT_GT(plain.gmBlackBoxX, plain.gmBlackBoxY + 8);  // a long, flat bar

    // A quarter turn clockwise: the box stands up and the advance points down.
    const MAT2 turn{{0, 0}, {0, -1}, {0, 1}, {0, 0}};
    // MAT2 lists eM11, eM12, eM21, eM22, and each FIXED puts its fraction before its whole part,
    // so {0, -1} is minus one.
    GLYPHMETRICS turned{};
    ASSERT_NE(dc.Glyph(u'ー', GGO_GRAY8_BITMAP, &turned, nullptr, turn), GDI_ERROR);
    EXPECT_EQ(turned.gmBlackBoxX, plain.gmBlackBoxY);
    EXPECT_EQ(turned.gmBlackBoxY, plain.gmBlackBoxX);
    EXPECT_EQ(turned.gmCellIncX, 0);
    EXPECT_EQ(turned.gmCellIncY, plain.gmCellIncX);

    // Twice the size: twice the box (give or take the pixel rounding) and twice the advance.
    const MAT2 twice{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    GLYPHMETRICS large{};
    ASSERT_NE(dc.Glyph(u'ー', GGO_GRAY8_BITMAP, &large, nullptr, twice), GDI_ERROR);
    EXPECT_NEAR(large.gmBlackBoxX, 2 * plain.gmBlackBoxX, 2);
    EXPECT_NEAR(large.gmBlackBoxY, 2 * plain.gmBlackBoxY, 2);
    EXPECT_EQ(large.gmCellIncX, 2 * plain.gmCellIncX);
}

TEST(GlyphOutlineTest, TheVerticalFaceTurnsFullWidthGlyphsOnly) {
    CFontDc across(24, kGothic);
    CFontDc down(24, u"@ＭＳ ゴシック");
    EXPECT_EQ(down.Face(), u"@ＭＳ ゴシック");
    GLYPHMETRICS a{}, b{};
    ASSERT_NE(across.Glyph(u'ー', GGO_GRAY8_BITMAP, &a), GDI_ERROR);
    ASSERT_NE(down.Glyph(u'ー', GGO_GRAY8_BITMAP, &b), GDI_ERROR);
    EXPECT_NEAR(b.gmBlackBoxX, a.gmBlackBoxY, 1);
    EXPECT_NEAR(b.gmBlackBoxY, a.gmBlackBoxX, 1);
    // Unlike the matrix turn, which moves the advance to gmCellIncY, the vertical face keeps it in
    // gmCellIncX.
    EXPECT_EQ(b.gmCellIncX, a.gmCellIncX);
    // The turned glyph stays inside the em box of its cell.
    const TEXTMETRICW tm = down.Metrics();
    EXPECT_GE(b.gmptGlyphOrigin.x, 0);
    EXPECT_LE(b.gmptGlyphOrigin.x + static_cast<LONG>(b.gmBlackBoxX), b.gmCellIncX);
    EXPECT_LE(b.gmptGlyphOrigin.y, tm.tmAscent);
    // The origin is the top of the box with y pointing up, so subtracting the height gives the
    // bottom. The cast keeps this signed: an origin of 10 and a height of 12 must give -2, not a
    // huge unsigned number.
    EXPECT_GE(b.gmptGlyphOrigin.y - static_cast<LONG>(b.gmBlackBoxY), -tm.tmDescent);

    ASSERT_NE(across.Glyph('l', GGO_GRAY8_BITMAP, &a), GDI_ERROR);
    ASSERT_NE(down.Glyph('l', GGO_GRAY8_BITMAP, &b), GDI_ERROR);
    EXPECT_EQ(b.gmBlackBoxX, a.gmBlackBoxX);
    EXPECT_EQ(b.gmBlackBoxY, a.gmBlackBoxY);
}

TEST(GlyphOutlineTest, BoldOnAFaceWithoutBoldIsEmboldened) {
    CFontDc normal(24, kGothic, FW_NORMAL);
    CFontDc bold(24, kGothic, FW_BOLD);
    EXPECT_EQ(bold.Face(), kGothic);
    EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);
    EXPECT_EQ(bold.Metrics().tmHeight, 24);
    GLYPHMETRICS a{}, b{};
    std::vector<BYTE> thin, thick;
    ASSERT_NE(normal.Glyph(u'木', GGO_GRAY8_BITMAP, &a, &thin), GDI_ERROR);
    ASSERT_NE(bold.Glyph(u'木', GGO_GRAY8_BITMAP, &b, &thick), GDI_ERROR);
    // One pixel more advance at this size, and more ink.
    EXPECT_EQ(b.gmCellIncX, a.gmCellIncX + 1);
    EXPECT_GE(b.gmBlackBoxX, a.gmBlackBoxX);
    auto ink = [](const std::vector<BYTE>& bits) {
        long sum = 0;
        for (BYTE v : bits)
            sum += v;
        return sum;
    };
    // Multiplying before dividing keeps the ten percent margin in integer arithmetic; 11 / 10 by
    // itself would be 1. Thin ink of 1000 demands more than 1100.
    EXPECT_GT(ink(thick), ink(thin) * 11 / 10);
}

TEST(GlyphOutlineTest, RefusedCallsAnswerGdiError) {
    CFontDc dc(24, kGothic);
    GLYPHMETRICS gm{};
    const DWORD size = dc.Glyph(u'あ', GGO_GRAY8_BITMAP, &gm);
    ASSERT_GT(size, 4u);
    // One byte short of the size just reported, the tightest buffer that must be refused.
    std::vector<BYTE> small(size - 1);
    const MAT2 absurd{{0, 300}, {0, 0}, {0, 0}, {0, 300}};  // a glyph of thousands of pixels
    struct SCase {
        const char* name;
        HDC dc;
        UINT format;
        GLYPHMETRICS* metrics;
        DWORD bufferSize;
        const MAT2* matrix;
        DWORD error;
    };
    // Each row spoils one argument of an otherwise valid call, so the expected error can be traced
    // to that argument.
    const SCase cases[] = {
        {"unknown context", reinterpret_cast<HDC>(0x1234), GGO_GRAY8_BITMAP, &gm, 0, &kIdentityMatrix,
         ERROR_INVALID_HANDLE},
        {"no matrix", dc.Dc(), GGO_GRAY8_BITMAP, &gm, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"no metrics", dc.Dc(), GGO_GRAY8_BITMAP, nullptr, 0, &kIdentityMatrix, ERROR_INVALID_PARAMETER},
        {"outline format", dc.Dc(), 2, &gm, 0, &kIdentityMatrix, ERROR_INVALID_PARAMETER},
        {"buffer too small", dc.Dc(), GGO_GRAY8_BITMAP, &gm, size - 1, &kIdentityMatrix,
         ERROR_INSUFFICIENT_BUFFER},
        {"absurd matrix", dc.Dc(), GGO_GRAY8_BITMAP, &gm, 0, &absurd, ERROR_CAN_NOT_COMPLETE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the code left by the previous case, which could otherwise satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(GetGlyphOutlineW(c.dc, u'あ', c.format, c.metrics, c.bufferSize,
                                   c.bufferSize ? small.data() : nullptr, c.matrix),
                  GDI_ERROR);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A cell no screen could show is refused when the font is first used.
    CFontDc huge(60000, kGothic);
    TEXTMETRICW tm{};
    SetLastError(0);
    EXPECT_FALSE(GetTextMetricsW(huge.Dc(), &tm));
    EXPECT_EQ(GetLastError(), ERROR_CAN_NOT_COMPLETE);
    EXPECT_EQ(huge.Glyph(u'あ', GGO_GRAY8_BITMAP, &gm), GDI_ERROR);
}

TEST(FontResourcesTest, APrivateFontIsFoundByItsNamesUntilRemoved) {
    CPrivateFontFile file(BoxFont(u"TalvonexPrivateBox", u"タルボックス"));
    ASSERT_EQ(file.Added(), 1);
    // Names match in any letter case; the face answers with the file's own spelling.
    const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"TalvonexPrivateBox", u"TalvonexPrivateBox"},
        {u"talvonexprivatebox", u"TalvonexPrivateBox"},
        {u"タルボックス", u"タルボックス"}};
    for (const auto& [name, answer] : names) {
        CFontDc dc(16, name);
        EXPECT_EQ(dc.Face(), answer) << Utf8(name);
        // Sixteen pixels is already a multiple of four, so the rows carry no padding and the size
        // is exactly 16 * 16 = 256.
        GLYPHMETRICS gm{};
        // The full block of the box font, two pixels a cell at this size.
        ASSERT_EQ(dc.Glyph(u'あ', GGO_GRAY8_BITMAP, &gm), 16u * 16u);
        EXPECT_EQ(gm.gmCellIncX, 16);
    }
    // Registering the file again counts; it then takes two removals.
    EXPECT_EQ(AddFontResourceW(file.Path().c_str()), 1);
    // The count goes from two to one here, so the name must still resolve for the context created
    // next.
    EXPECT_TRUE(RemoveFontResourceW(file.Path().c_str()));
    CFontDc before(16, u"TalvonexPrivateBox");
    EXPECT_EQ(before.Face(), u"TalvonexPrivateBox");
    EXPECT_TRUE(file.Remove());
    // A font already in use keeps its face; a new one gets a substitute that names itself.
    GLYPHMETRICS gm{};
    EXPECT_EQ(before.Glyph(u'あ', GGO_GRAY8_BITMAP, &gm), 16u * 16u);
    CFontDc after(16, u"TalvonexPrivateBox");
    EXPECT_NE(after.Face(), u"TalvonexPrivateBox");
    // Two registrations have met two removals, so a third finds nothing to remove.
    SetLastError(0);
    EXPECT_FALSE(RemoveFontResourceW(file.Path().c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FontResourcesTest, FilesThatAreNoFontsAreRefused) {
    TestSupport::CTempDir dir;
    dir.Write("junk.ttf", "not a font at all");
    struct SCase {
        const char* name;
        std::u16string path;
        DWORD flags;
        DWORD error;
    };
    // The last two rows share one junk file yet expect different errors: a bad flag is reported
    // ahead of bad contents.
    const SCase cases[] = {
        {"missing file", dir.U16() + u"/missing.ttf", FR_PRIVATE, ERROR_FILE_NOT_FOUND},
        {"not a font", dir.U16() + u"/junk.ttf", FR_PRIVATE, ERROR_INVALID_DATA},
        {"unknown flag", dir.U16() + u"/junk.ttf", 0x1, ERROR_INVALID_PARAMETER},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(AddFontResourceExW(c.path.c_str(), c.flags, nullptr), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(FontObjectsTest, ADeletedFontLivesOnWhereItIsSelected) {
    HDC dc = GetDC(nullptr);
    HFONT font =
        CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, kGothic);
    // SelectObject returns the object it replaces; it is kept so that the font can be deselected
    // later.
    HGDIOBJ stock = SelectObject(dc, font);
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(DeleteObject(font));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 20);
    // Deselecting still returns the deleted font's handle value, and this ends its last use.
    EXPECT_EQ(SelectObject(dc, stock), reinterpret_cast<HGDIOBJ>(font));
    // The handle is gone: it can be neither selected nor deleted again.
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_FALSE(DeleteObject(font));
    // The stock font of a fresh context is a cell of 16 and is never deleted.
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_FALSE(DeleteObject(stock));
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    // A context can be released once; afterwards its handle is refused here and by the metrics
    // call.
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_FALSE(GetTextMetricsW(dc, &tm));
}

}  // namespace
