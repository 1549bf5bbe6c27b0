#include "Common/WindowControl/PolyWindow.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/Texture.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogCapture.h"

namespace {

using TestSupport::CGfxTestGraphics;

constexpr DWORD kSkip = POLY_SIZE_SKIP;
constexpr float kT = 64.0f;  // the texture's side

class PolyWindowTest : public ::testing::Test {
protected:
    PolyWindowTest() {
        // Texel rows 0..31 red, 32..63 green: the status offset's shift shows as a colour.
        m_texture = TestSupport::MakeFilledTexture(
            m_gfx.Graphics(), m_image, 64, [](UINT, UINT y) { return y < 32 ? 0xFFFF0000u : 0xFF00FF00u; });
    }

    // Margins left 16, right 16, top 16, bottom 16, centre 8 x 8; every part skipped.
    SPolyWindowDesc Desc() const {
        SPolyWindowDesc desc{};
        const LONG margins[POLY_MARGIN_COUNT] = {16, 16, 16, 16, 8, 8};
        std::copy(std::begin(margins), std::end(margins), desc.margins);
        for (SPolyWindowPart& part : desc.parts)
            part = {0, 0, kSkip};
        desc.minWidth = desc.minHeight = desc.maxWidth = desc.maxHeight = -1;
        desc.texture = m_texture;
        return desc;
    }
    // Quad q's four vertices.
    const SPolyVertex* Quad(const CPolyWindow& frame, DWORD q) const { return &frame.GetVertices()[q * 4]; }

    TestSupport::LogCapture m_log;
    CGfxTestGraphics m_gfx;
    CSTexture m_image;
    CVTexture* m_texture = nullptr;
};

TEST_F(PolyWindowTest, MarginsGiveTheLimits) {
    CPolyWindow frame;
    const SPolyWindowDesc desc = Desc();
    ASSERT_EQ(frame.Setup(&desc), S_OK);
    EXPECT_EQ(frame.GetMinWidth(), 40);
    EXPECT_EQ(frame.GetMinHeight(), 40);
    EXPECT_EQ(frame.GetMaxWidth(), 800);
    EXPECT_EQ(frame.GetMaxHeight(), 600);
    frame.SetSize(10, 1000);
    EXPECT_EQ(frame.GetWidth(), 40);
    EXPECT_EQ(frame.GetHeight(), 600);

    SPolyWindowDesc bad = Desc();
    bad.minWidth = 900;
    bad.maxWidth = 850;
    EXPECT_EQ(frame.Setup(&bad), E_INVALIDARG);
    bad = Desc();
    bad.parts[POLY_PART_TOP].x = -1;
    EXPECT_EQ(frame.Setup(&bad), E_INVALIDARG);
    bad = Desc();
    bad.texture = nullptr;
    EXPECT_EQ(frame.Setup(&bad), E_INVALIDARG);
    EXPECT_EQ(frame.SetStatus(0), E_INVALIDARG);  // no status offsets
    EXPECT_EQ(frame.SetBlend(7), E_INVALIDARG);
}

// A Top part wrapping its 8-pixel source over a centre column of 20: two whole tiles and a third
// cut to its left half. A TopRight part in a right column narrower than its source keeps the
// source's right part.
TEST_F(PolyWindowTest, WrappedAndCutTilesTakeTheirPartOfTheSource) {
    CPolyWindow frame;
    SPolyWindowDesc desc = Desc();
    desc.parts[POLY_PART_TOP] = {8, 0, POLY_SIZE_H_WRAP};
    ASSERT_EQ(frame.Setup(&desc), S_OK);
    frame.SetPosition(100, 50);
    frame.SetSize(52, 40);
    ASSERT_EQ(frame.Update(), S_OK);
    ASSERT_EQ(frame.GetTriangleCount(), 6u);
    const SPolyVertex* last = Quad(frame, 2);
    EXPECT_FLOAT_EQ(last[0].x, 100 + 16 + 16 - 0.5f);
    EXPECT_FLOAT_EQ(last[1].x, 100 + 16 + 20 - 0.5f);
    EXPECT_FLOAT_EQ(last[0].u, 8 / kT);
    EXPECT_FLOAT_EQ(last[1].u, 12 / kT);
    EXPECT_FLOAT_EQ(last[2].y, 50 + 16 - 0.5f);

    desc = Desc();
    desc.minWidth = 0;
    desc.parts[POLY_PART_TOP_RIGHT] = {40, 0, 0};
    ASSERT_EQ(frame.Setup(&desc), S_OK);
    frame.SetPosition(0, 0);
    frame.SetSize(20, 40);  // below the side margins: columns of 10 and 10
    ASSERT_EQ(frame.Update(), S_OK);
    ASSERT_EQ(frame.GetTriangleCount(), 2u);
    EXPECT_FLOAT_EQ(Quad(frame, 0)[0].x, 10 - 0.5f);
    EXPECT_FLOAT_EQ(Quad(frame, 0)[1].x, 20 - 0.5f);
    EXPECT_FLOAT_EQ(Quad(frame, 0)[0].u, 46 / kT);
    EXPECT_FLOAT_EQ(Quad(frame, 0)[1].u, 56 / kT);
}

TEST_F(PolyWindowTest, ColourScaleAndTheStateBeforeSetup) {
    CPolyWindow frame;
    EXPECT_EQ(frame.Draw(&m_gfx.Graphics(), nullptr), S_OK);  // nothing pending
    frame.SetPosition(1, 1);
    EXPECT_EQ(frame.Draw(&m_gfx.Graphics(), nullptr), E_POLY_NOT_READY);

    SPolyWindowDesc desc = Desc();
    desc.parts[POLY_PART_TOP_LEFT] = {0, 0, POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH};
    ASSERT_EQ(frame.Setup(&desc), S_OK);
    frame.SetPosition(100, 100);
    frame.SetSize(40, 40);
    frame.SetColor(0x0000FF);
    frame.SetScaleXY(2.0f, 1.0f);
    ASSERT_EQ(frame.Update(), S_OK);
    EXPECT_EQ(Quad(frame, 0)[0].diffuse, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(Quad(frame, 0)[1].x, 100 + 32 - 0.5f);  // the edge 16 right, scaled twice
    EXPECT_FLOAT_EQ(Quad(frame, 0)[1].y, 100 - 0.5f);
}

// Status 1 takes every part 32 texels lower in the source, read back from the screen.
TEST_F(PolyWindowTest, ThePressedStatusSamplesItsOffset) {
    CPolyWindow frame;
    SPolyWindowDesc desc = Desc();
    for (SPolyWindowPart& part : desc.parts)
        part = {0, 0, POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH};
    const POINT offsets[] = {{0, 0}, {0, 32}};
    desc.statusOffsets = offsets;
    desc.statusCount = 2;
    ASSERT_EQ(frame.Setup(&desc), S_OK);
    frame.SetPosition(100, 100);
    frame.SetSize(200, 100);
    for (const auto& [status, expected] : {std::pair{0u, 0xFF0000u}, std::pair{1u, 0x00FF00u}}) {
        ASSERT_EQ(frame.SetStatus(status), S_OK);
        TestSupport::CTestFrame screen(m_gfx, 0);
        ASSERT_EQ(frame.Draw(&m_gfx.Graphics(), nullptr), S_OK);
        const std::vector<DWORD> pixels = screen.End();
        EXPECT_TRUE(TestSupport::RgbNear(pixels[150 * 800 + 200], expected)) << status;
        EXPECT_TRUE(TestSupport::RgbNear(pixels[110 * 800 + 105], expected)) << status;
        EXPECT_TRUE(TestSupport::RgbNear(pixels[90 * 800 + 200], 0)) << status;  // above the frame
    }
}

// A top row of a 16-texel red left part, an 8-texel green centre stretched over 168 pixels and a
// blue right part, drawn with bilinear filtering: across both joins every pixel is its own part's
// colour, with no blend of the texel beside the stretched source.
TEST_F(PolyWindowTest, StretchedPartsJoinTheirNeighboursWithoutASeam) {
    CSTexture image;
    CVTexture* texture = TestSupport::MakeFilledTexture(m_gfx.Graphics(), image, 64, [](UINT x, UINT) {
        return x < 16 ? 0xFFFF0000u : x < 24 ? 0xFF00FF00u : 0xFF0000FFu;
    });
    ASSERT_NE(texture, nullptr);
    CPolyWindow frame;
    SPolyWindowDesc desc = Desc();
    desc.texture = texture;
    desc.parts[POLY_PART_TOP_LEFT] = {0, 0, 0};
    desc.parts[POLY_PART_TOP] = {16, 0, POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH};
    desc.parts[POLY_PART_TOP_RIGHT] = {24, 0, 0};
    ASSERT_EQ(frame.Setup(&desc), S_OK);
    frame.SetPosition(100, 100);
    frame.SetSize(200, 40);
    CGraphics& graphics = m_gfx.Graphics();
    const DWORD magnification = graphics.m_MagFilter, minification = graphics.m_MinFilter;
    graphics.m_MagFilter = graphics.m_MinFilter = D3DTEXF_LINEAR;
    TestSupport::CTestFrame screen(m_gfx, 0);
    ASSERT_EQ(frame.Draw(&graphics, nullptr), S_OK);
    const std::vector<DWORD> pixels = screen.End();
    graphics.m_MagFilter = magnification;
    graphics.m_MinFilter = minification;
    ASSERT_EQ(pixels.size(), 800u * 600u);
    for (const LONG y : {100L, 108L, 115L}) {
        for (LONG x = 112; x < 120; ++x) {
            const DWORD expected = x < 116 ? 0xFF0000u : 0x00FF00u;
            EXPECT_TRUE(TestSupport::RgbNear(pixels[y * 800 + x], expected)) << x << "," << y;
        }
        for (LONG x = 280; x < 288; ++x) {
            const DWORD expected = x < 284 ? 0x00FF00u : 0x0000FFu;
            EXPECT_TRUE(TestSupport::RgbNear(pixels[y * 800 + x], expected)) << x << "," << y;
        }
    }
}

// A side column split below the margin sums is wider than its margin: a wrapping corner then
// needs many more tiles than the largest size did, and the arrays must take them all.
TEST_F(PolyWindowTest, SizesBelowTheMarginsStayInsideTheArrays) {
    CPolyWindow frame;
    SPolyWindowDesc desc{};
    const LONG margins[POLY_MARGIN_COUNT] = {1, 30, 1, 30, 1, 1};
    std::copy(std::begin(margins), std::end(margins), desc.margins);
    for (SPolyWindowPart& part : desc.parts)
        part = {0, 0, kSkip};
    desc.parts[POLY_PART_TOP_LEFT] = {0, 0, POLY_SIZE_H_WRAP | POLY_SIZE_V_WRAP};
    desc.minWidth = desc.minHeight = 0;
    desc.maxWidth = desc.maxHeight = -1;
    desc.texture = m_texture;
    ASSERT_EQ(frame.Setup(&desc), S_OK);
    frame.SetSize(800, 600);
    ASSERT_EQ(frame.Update(), S_OK);
    const DWORD atLargest = frame.GetCapacity();
    for (const LONG side : {30, 17, 3, 1, 0}) {
        frame.SetSize(side, side);
        ASSERT_EQ(frame.Update(), S_OK) << side;
        const DWORD corner = static_cast<DWORD>(side / 2);
        EXPECT_EQ(frame.GetTriangleCount(), corner * corner * 2) << side;
        EXPECT_LE(frame.GetTriangleCount() / 2, frame.GetCapacity());
    }
    EXPECT_GT(frame.GetCapacity(), atLargest);
    TestSupport::CTestFrame screen(m_gfx, 0);
    frame.SetSize(30, 30);
    EXPECT_EQ(frame.Draw(&m_gfx.Graphics(), nullptr), S_OK);
}

}  // namespace
