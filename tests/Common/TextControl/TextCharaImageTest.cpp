#include "Common/TextControl/TextCharaImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/TextKit.h"

namespace {

using TestSupport::CBoxGlyphs;
using TestSupport::TestCharStyle;

std::vector<BYTE> PlaneBytes(const CAlphaSurface& plane) {
    std::vector<BYTE> bytes;
    for (UINT y = 0; y < plane.GetHeight(); ++y) {
        const BYTE* row = plane.GetTopRow() + static_cast<std::ptrdiff_t>(y) * plane.GetPitch();
        bytes.insert(bytes.end(), row, row + plane.GetWidth());
    }
    return bytes;
}

bool SameLayer(const STextLayerRect& a, const STextLayerRect& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Describe(const STextLayerRect& r) {
    return "{" + std::to_string(r.destX) + ", " + std::to_string(r.destY) + ", " + std::to_string(r.srcX) +
           ", " + std::to_string(r.srcY) + ", " + std::to_string(r.width) + ", " + std::to_string(r.height) +
           "}";
}

TEST(TextGammaTest, BrightensMidLevelsAndKeepsTheEnds) {
    const std::pair<int, BYTE> points[] = {{0, 0},     {1, 17},    {2, 24},    {10, 55},
                                           {64, 140},  {128, 198}, {200, 248}, {209, 253},
                                           {210, 254}, {211, 255}, {254, 255}, {255, 255}};
    for (const auto& [index, value] : points)
        EXPECT_EQ(TextGammaTable()[index], value) << index;
}

TEST(BoxFilterTest, SumsBlocksAndHalvesTheOddEdges) {
    // Five columns and three rows, halved in place to three by two.
    BYTE plane[3][8] = {
        {10, 20, 30, 40, 50, 1, 1, 1}, {60, 70, 80, 90, 100, 1, 1, 1}, {110, 120, 130, 140, 150, 1, 1, 1}};
    BoxFilter2x2(3, 5, &plane[0][0], 8);
    // Blocks (10 + 20 + 60 + 70) >> 2 and (30 + 40 + 80 + 90) >> 2; the odd column takes its top
    // pixel >> 1, the odd row its left pixel >> 1, the corner its pixel >> 2.
    const BYTE expected[2][3] = {{40, 60, 25}, {55, 65, 37}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(plane[y][x], expected[y][x]) << x << "," << y;
}

TEST(CharaImageTest, EveryQualityGivesTheBoxGlyphExactly) {
    CBoxGlyphs glyphs;
    // 'A' is #.#, #.#, .#. on a one-pixel grid: every quality, the supersampled ones at twice the
    // size and halved, ends in the same plane. Quality 9 counts as 6.
    const std::vector<BYTE> expected = {255, 0, 255, 255, 0, 255, 0, 255, 0};
    for (BYTE quality : {0, 1, 2, 3, 4, 5, 6, 9}) {
        SCOPED_TRACE(static_cast<int>(quality));
        STextCharStyle style = TestCharStyle(0);
        style.quality = quality;
        const auto image = glyphs.Make('A', style);
        EXPECT_EQ(PlaneBytes(image->GetBodyPlane()), expected);
        EXPECT_EQ(image->GetAdvance(), 4);
        EXPECT_EQ(image->GetAbcA() + image->GetAbcB() + image->GetAbcC(), 4);
        EXPECT_EQ(image->GetCellHeight(), 8);
    }
}

TEST(CharaImageTest, QualitiesGiveTheLevelsOfTheirFormat) {
    TestSupport::CFontDc dc(24, u"ＭＳ ゴシック");
    // The levels each quality can produce: 1 bit, or gray levels of 4, 16 or 64 through the gamma.
    auto levels = [](UINT top, UINT shift) {
        std::set<BYTE> set;
        for (UINT v = 0; v <= top; ++v)
            set.insert(TextGammaTable()[std::min<UINT>((v * 255) >> shift, 255)]);
        return set;
    };
    const std::set<BYTE> oneBit = {0, 255};
    const struct {
        BYTE quality;
        std::set<BYTE> allowed;
    } cases[] = {{0, oneBit},       {1, levels(4, 2)},  {2, levels(16, 4)}, {3, levels(64, 6)},
                 {4, levels(4, 2)}, {5, levels(16, 4)}, {6, levels(64, 6)}};
    INT directWidth = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        STextCharStyle style = TestCharStyle(0);
        style.quality = c.quality;
        CTextCharaImage image;
        ASSERT_TRUE(image.SetChar(u'永', dc.Font(), nullptr, &style));
        const std::vector<BYTE> bytes = PlaneBytes(image.GetBodyPlane());
        ASSERT_FALSE(bytes.empty());
        const std::set<BYTE> seen(bytes.begin(), bytes.end());
        for (BYTE v : seen)
            EXPECT_TRUE(c.allowed.count(v)) << static_cast<int>(v);
        EXPECT_GT(seen.size(), 1u);
        // Supersampling halves a glyph fetched at twice the size: the plane keeps the size.
        if (c.quality == 3) directWidth = static_cast<INT>(image.GetBodyPlane().GetWidth());
        if (c.quality == 6) {
            EXPECT_NEAR(static_cast<INT>(image.GetBodyPlane().GetWidth()), directWidth, 1);
        }
    }
}

TEST(CharaImageTest, ASpaceOrNoCodeHasNoPlanes) {
    CBoxGlyphs glyphs;
    const auto space = glyphs.Make(' ', TestCharStyle(TEXT_CHAR_SHADOW | TEXT_CHAR_EDGE));
    EXPECT_EQ(space->GetBodyPlane().GetBits(), nullptr);
    EXPECT_EQ(space->GetDilatedPlane().GetBits(), nullptr);
    EXPECT_EQ(space->GetAdvance(), 4);
    RECT rect{};
    ASSERT_TRUE(space->GetImageRect(&rect));
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(rect.bottom - rect.top, 0);
    STextCharLayers layers{};
    ASSERT_TRUE(space->GetLayers(&layers));
    EXPECT_EQ(layers.planeCount, 0u);
    EXPECT_EQ(layers.totalWidth, 0);
    EXPECT_EQ(layers.body.width, 0);

    const auto none = glyphs.Make(0, TestCharStyle());
    EXPECT_EQ(none->GetBodyPlane().GetBits(), nullptr);
    EXPECT_EQ(none->GetAdvance(), 0);
}

TEST(CharaImageTest, MetricsPlaceTheImageAndTheCell) {
    CBoxGlyphs glyphs;
    struct SCase {
        const char* name;
        DWORD flags;
        SHORT shadowX, shadowY;
        POINT imageOffset;
        RECT imageRect;  // relative to the character position
        RECT cellRect;   // in image coordinates
    };
    // 'A' at a cell of 8: ascent 7, no internal leading, black box 3 x 3 at the origin (0, 7),
    // advance 4. Turned a quarter clockwise its black box lies at the origin (4, 0).
    const SCase cases[] = {
        {"shadow (1, 1)", TEXT_CHAR_SHADOW, 1, 1, {0, 0}, {0, 0, 4, 4}, {0, 0, 4, 8}},
        {"shadow (-3, -2)", TEXT_CHAR_SHADOW, -3, -2, {-3, -2}, {-3, -2, 3, 3}, {3, 2, 7, 10}},
        {"no shadow", 0, 5, 5, {0, 0}, {0, 0, 3, 3}, {0, 0, 4, 8}},
        {"rotated", TEXT_CHAR_SHADOW | TEXT_CHAR_ROTATE, 1, 1, {-4, 0}, {-4, 0, 0, 4}, {-9, 0, -1, 4}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        STextCharStyle style = TestCharStyle(c.flags);
        style.shadowX = c.shadowX;
        style.shadowY = c.shadowY;
        const auto image = glyphs.Make('A', style);
        EXPECT_EQ(image->GetImageOffset().x, c.imageOffset.x);
        EXPECT_EQ(image->GetImageOffset().y, c.imageOffset.y);
        RECT rect{};
        ASSERT_TRUE(image->GetImageRect(&rect));
        EXPECT_EQ(std::memcmp(&rect, &c.imageRect, sizeof rect), 0)
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
        ASSERT_TRUE(image->GetCellRect(&rect));
        EXPECT_EQ(std::memcmp(&rect, &c.cellRect, sizeof rect), 0)
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(CharaImageTest, FixedCellHeightReplacesTheFontsCell) {
    CBoxGlyphs glyphs;
    STextCharStyle style = TestCharStyle(TEXT_CHAR_FIXED_CELL);
    style.fixedCellHeight = 30;
    const auto image = glyphs.Make('A', style);
    EXPECT_EQ(image->GetCellHeight(), 30);
    EXPECT_EQ(image->GetBoxHeight(), 30);
}

TEST(CharaImageTest, EdgesOfEitherSignBuildTheSamePlanesInsideTheirBounds) {
    CBoxGlyphs glyphs;
    const DWORD flags = TEXT_CHAR_SHADOW | TEXT_CHAR_EDGE | TEXT_CHAR_SHADOW_RING;
    std::vector<BYTE> dilated, ring;
    struct SCase {
        SHORT edgeX, edgeY, shadowX, shadowY;
        INT marginX, marginY;
    };
    // The margins make room for the outline and for a shadow drawn from the outline.
    const SCase cases[] = {
        {2, 2, 1, 1, 2, 2},
        {-2, -2, 1, 1, 2, 2},
        {2, -2, -20, -20, 22, 22},
        {-2, 2, 30, -7, 2, 9},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.edgeX << "," << c.edgeY << " / " << c.shadowX << "," << c.shadowY);
        STextCharStyle style = TestCharStyle(flags);
        style.edgeX = c.edgeX;
        style.edgeY = c.edgeY;
        style.shadowX = c.shadowX;
        style.shadowY = c.shadowY;
        const auto image = glyphs.Make('A', style);
        // Both effect planes reach two pixels past the 3 x 3 body on every side.
        ASSERT_EQ(image->GetDilatedPlane().GetWidth(), 7u);
        ASSERT_EQ(image->GetDilatedPlane().GetHeight(), 7u);
        ASSERT_EQ(image->GetRingPlane().GetWidth(), 7u);
        EXPECT_EQ(image->GetMargin().x, c.marginX);
        EXPECT_EQ(image->GetMargin().y, c.marginY);
        if (dilated.empty()) {
            dilated = PlaneBytes(image->GetDilatedPlane());
            ring = PlaneBytes(image->GetRingPlane());
        } else {
            EXPECT_EQ(PlaneBytes(image->GetDilatedPlane()), dilated);
            EXPECT_EQ(PlaneBytes(image->GetRingPlane()), ring);
        }
    }
    // The corner gets a third from the body's corner pixel only; the body's own pixels are full,
    // and the ring is the outline without them.
    EXPECT_EQ(dilated[0], 85);
    EXPECT_EQ(dilated[2 * 7 + 2], 255);
    EXPECT_EQ(ring[2 * 7 + 2], 0);
    EXPECT_EQ(ring[0], 85);
    EXPECT_EQ(ring[2 * 7 + 3], 255);  // the gap of 'A', filled by its neighbours

    // An outline reaching past 64 pixels (only a damaged record holds one) is drawn without effect
    // planes rather than with planes of megabytes.
    STextCharStyle wide = TestCharStyle(flags);
    wide.edgeX = -65;
    const auto image = glyphs.Make('A', wide);
    EXPECT_EQ(image->GetDilatedPlane().GetBits(), nullptr);
    EXPECT_EQ(image->GetRingPlane().GetBits(), nullptr);
    EXPECT_EQ(image->GetBodyPlane().GetWidth(), 3u);
}

TEST(CharaImageTest, LayersFollowTheEffectFlags) {
    CBoxGlyphs glyphs;
    // 'A' with an edge of one: body 3 x 3 at (0, 0), outline and ring 5 x 5 at (-1, -1), shadow
    // offset (2, 2).
    const STextLayerRect none{};
    const STextLayerRect body{0, 0, 0, 0, 3, 3};
    const STextLayerRect bodyShadow{2, 2, 0, 0, 3, 3};
    const STextLayerRect dilatedShadow{1, 1, 3, 0, 5, 5};
    const STextLayerRect ringShadow{1, 1, 8, 0, 5, 5};
    const STextLayerRect dilatedEdge{-1, -1, 3, 0, 5, 5};
    const STextLayerRect ringEdge{-1, -1, 8, 0, 5, 5};
    struct SCase {
        DWORD flags;
        UINT planes;
        STextLayerRect body, shadow, edge;
    };
    const SCase cases[] = {
        {0, 1, body, none, none},
        {0x10000, 1, body, bodyShadow, none},
        {0x20000, 2, body, none, dilatedEdge},
        {0x30000, 2, body, bodyShadow, dilatedEdge},
        {0x60000, 3, none, none, ringEdge},
        {0x70000, 3, none, bodyShadow, ringEdge},
        {0xB0000, 2, body, dilatedShadow, dilatedEdge},
        {0x130000, 3, body, ringShadow, dilatedEdge},
        {0x1B0000, 3, body, dilatedShadow, dilatedEdge},  // the outline wins over the ring
        {0x90000, 1, body, bodyShadow, none},             // an outline shadow needs the edge
        {0x40000, 1, body, none, none},                   // a ring needs the edge
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        STextCharStyle style = TestCharStyle(c.flags);
        style.edgeX = style.edgeY = 1;
        style.shadowX = style.shadowY = 2;
        const auto image = glyphs.Make('A', style);
        STextCharLayers layers{};
        ASSERT_TRUE(image->GetLayers(&layers));
        EXPECT_EQ(layers.planeCount, c.planes);
        EXPECT_EQ(layers.totalWidth, c.planes == 1 ? 3 : (c.planes == 2 ? 8 : 13));
        EXPECT_EQ(layers.height, c.planes == 1 ? 3 : 5);
        EXPECT_TRUE(SameLayer(layers.body, c.body)) << Describe(layers.body);
        EXPECT_TRUE(SameLayer(layers.shadow, c.shadow)) << Describe(layers.shadow);
        EXPECT_TRUE(SameLayer(layers.edge, c.edge)) << Describe(layers.edge);
    }
}

TEST(CharaImageTest, ApplyStyleRebuildsOnlyForFlagsAndEdges) {
    CBoxGlyphs glyphs;
    STextCharStyle style = TestCharStyle(TEXT_CHAR_SHADOW | TEXT_CHAR_EDGE);
    style.edgeX = style.edgeY = 1;
    const auto image = glyphs.Make('A', style);
    const BYTE* planeBefore = image->GetDilatedPlane().GetBits();
    struct SCase {
        const char* name;
        void (*change)(STextCharStyle*);
        bool changed;
        UINT dilatedWidth;
    };
    const SCase cases[] = {
        {"colours and alphas", [](STextCharStyle* s) { s->colour = 0x123456, s->edgeAlpha = 9; }, false, 5},
        {"shadow offset", [](STextCharStyle* s) { s->shadowX = -4; }, false, 5},
        {"edge size", [](STextCharStyle* s) { s->edgeX = 2; }, true, 7},
        {"flags", [](STextCharStyle* s) { s->flags |= TEXT_CHAR_EDGE_RING; }, true, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        STextCharStyle next = style;
        c.change(&next);
        bool changed = !c.changed;
        ASSERT_TRUE(image->ApplyStyle(&next, &changed));
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(image->GetDilatedPlane().GetWidth(), c.dilatedWidth);
        if (!c.changed) {
            EXPECT_EQ(image->GetDilatedPlane().GetBits(), planeBefore);
        }
        // Back to the first style for the next case.
        ASSERT_TRUE(image->ApplyStyle(&style, nullptr));
        planeBefore = image->GetDilatedPlane().GetBits();
    }
    // The quality, the fixed cell and the raster flags stay those the glyph was made with.
    STextCharStyle other = style;
    other.quality = 0;
    other.fixedCellHeight = 50;
    other.flags |= TEXT_CHAR_ROTATE;
    ASSERT_TRUE(image->ApplyStyle(&other, nullptr));
    STextCharStyle now{};
    ASSERT_TRUE(image->GetStyle(&now));
    EXPECT_EQ(now.quality, 5);
    EXPECT_EQ(now.fixedCellHeight, 0);
    EXPECT_EQ(now.flags & TEXT_CHAR_ROTATE, 0u);
    EXPECT_EQ(image->GetBoxWidth(), 4);
}

TEST(CharaImageTest, NullOutputsAndFailedGlyphsAreRefused) {
    TestSupport::LogCapture log;
    CBoxGlyphs glyphs;
    const auto image = glyphs.Make('A', TestCharStyle());
    EXPECT_FALSE(image->GetStyle(nullptr));
    EXPECT_FALSE(image->GetCellRect(nullptr));
    EXPECT_FALSE(image->GetImageRect(nullptr));
    EXPECT_FALSE(image->GetLayers(nullptr));
    EXPECT_FALSE(image->ApplyStyle(nullptr, nullptr));
    // A font that cannot be realised (a cell no screen shows) leaves the character without planes.
    HFONT huge =
        CreateFontW(5000, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, u"ＭＳ ゴシック");
    const STextCharStyle style = TestCharStyle();
    EXPECT_FALSE(image->SetChar('B', huge, nullptr, &style));
    EXPECT_EQ(image->GetBodyPlane().GetBits(), nullptr);
    DeleteObject(huge);
    // Without a destination or a metrics output there is nothing to make of an empty glyph.
    TestSupport::CFontDc dc(24, u"ＭＳ ゴシック");
    EXPECT_FALSE(RasterGlyph(nullptr, 0, nullptr, dc.Dc(), ' ', 3, 0, nullptr));
    EXPECT_TRUE(log.HasRecord("error"));
}

TEST(CharaImageTest, TheClipLimitsWhatIsWritten) {
    TestSupport::CFontDc dc(24, u"ＭＳ ゴシック");
    STextGlyphMetrics metrics{};
    ASSERT_TRUE(RasterGlyph(nullptr, 0, nullptr, dc.Dc(), u'■', 3, 0, &metrics));
    ASSERT_GT(metrics.blackBoxX, 8);
    ASSERT_GT(metrics.blackBoxY, 8);
    for (UINT quality : {3u, 6u}) {
        SCOPED_TRACE(quality);
        std::vector<BYTE> plane(static_cast<size_t>(metrics.blackBoxX) * metrics.blackBoxY, 7);
        const RECT clip{2, 3, 6, 5};
        ASSERT_TRUE(RasterGlyph(plane.data(), metrics.blackBoxX, &clip, dc.Dc(), u'■', quality, 0, nullptr));
        for (INT y = 0; y < metrics.blackBoxY; ++y) {
            for (INT x = 0; x < metrics.blackBoxX; ++x) {
                const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
                const BYTE v = plane[static_cast<size_t>(y) * metrics.blackBoxX + x];
                if (inside) {
                    EXPECT_EQ(v, 255) << x << "," << y;  // the inside of a filled square
                } else {
                    EXPECT_EQ(v, 7) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
