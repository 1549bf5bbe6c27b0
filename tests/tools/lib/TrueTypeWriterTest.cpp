/*
 * Exercises the font tool library from both ends: parsing a text description into an
 * STrueTypeFont, and writing that structure out as a font. The first test follows the whole path,
 * from source text through a registered font file to glyph bitmaps read back from a device
 * context. The others cover refusals, which the parser reports as false plus a message with the
 * line number, and the writer as an empty result.
 */
#include "tools/lib/TrueTypeWriter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/font/WinFont.h"
#include "tests/support/FontKit.h"

namespace {

constexpr const char* kSource =
    "# a two-glyph font\n"
    "family TalvonexSourceBox\n"
    "family-local ソースボックス\n"
    "grid 4 256 1\n"
    "glyph U+0058 3\n"
    "#.#\n"
    ".#.\n"
    "#.#\n"
    "end\n"
    "glyph U+3042\n"
    "####\n"
    "end\n";

TEST(TrueTypeSourceTest, ADescribedFontRegistersAndDrawsItsCells) {
    Tools::STrueTypeFont font;
    std::string error;
    ASSERT_TRUE(Tools::ParseTrueTypeSource(kSource, &font, &error)) << error;
    ASSERT_EQ(font.glyphs.size(), 2u);
    TestSupport::CPrivateFontFile file(font);
    ASSERT_EQ(file.Added(), 1);
    // A cell of 4 pixels: one grid cell a pixel, the ascent three cells.
    TestSupport::CFontDc dc(4, u"ソースボックス");
    EXPECT_EQ(dc.Face(), u"ソースボックス");
    GLYPHMETRICS gm{};
    std::vector<BYTE> bits;
    // GGO_BITMAP pads each row to 4 bytes, so three rows take 12. The row "#.#" is binary 101 from
    // the top bit down, hence 0xA0.
    ASSERT_EQ(dc.Glyph('X', GGO_BITMAP, &gm, &bits), 12u);
    EXPECT_EQ(gm.gmCellIncX, 3);
    EXPECT_EQ(gm.gmptGlyphOrigin.y, 3);
    const std::vector<BYTE> x = {0xA0, 0, 0, 0, 0x40, 0, 0, 0, 0xA0, 0, 0, 0};
    EXPECT_EQ(bits, x);
    ASSERT_EQ(dc.Glyph(u'あ', GGO_GRAY8_BITMAP, &gm, &bits), 4u);
    EXPECT_EQ(gm.gmBlackBoxX, 4u);
    EXPECT_EQ(gm.gmBlackBoxY, 1u);
}

TEST(TrueTypeSourceTest, MistakesNameTheirLine) {
    // An unclosed glyph is reported at the last line read, 3, not at the glyph line, 2.
    const std::pair<const char*, const char*> cases[] = {
        {"grid 8 128 1\n", "line 1: no family"},
        {"family A\ngrid 8 0 1\n", "line 2: \"grid CELLS UNITS DESCENT\" expected"},
        {"family A\ngrid 8 128 9\n", "line 2: \"grid CELLS UNITS DESCENT\" expected"},
        {"family A\nglyph 41\n", "line 2: \"glyph U+XXXX [ADVANCE]\" expected"},
        {"family A\nglyph U+41 x\n", "line 2: bad advance"},
        {"family A\nglyph U+41\n#\n", "line 3: \"end\" missing"},
        {"family A\nwidth 3\n", "line 2: unknown statement \"width\""},
    };
    for (const auto& [source, message] : cases) {
        Tools::STrueTypeFont font;
        std::string error;
        EXPECT_FALSE(Tools::ParseTrueTypeSource(source, &font, &error)) << source;
        EXPECT_EQ(error, message);
    }
}

TEST(TrueTypeWriterTest, RefusesGlyphsOutsideTheGrid) {
    auto font = TestSupport::BoxFont(u"TalvonexRefused");
    // The untouched font must write first; otherwise the refusals below could come from the base
    // font instead of the added glyph.
    ASSERT_FALSE(Tools::WriteTrueTypeFont(font).empty());
    struct SCase {
        const char* name;
        Tools::STrueTypeGlyph glyph;
    };
    const SCase cases[] = {
        {"row past the grid", {U'B', {"#########"}, 0}},
        {"rows past the grid", {U'B', std::vector<std::string>(9, "#"), 0}},
        {"code given twice", {U'A', {"#"}, 0}},
        {"code past the BMP", {U'\U00020000', {"#"}, 0}},
    };
    for (const SCase& c : cases) {
        auto bad = font;
        bad.glyphs.push_back(c.glyph);
        EXPECT_TRUE(Tools::WriteTrueTypeFont(bad).empty()) << c.name;
    }
}

}  // namespace
