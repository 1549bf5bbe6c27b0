#include "Common/SaveControl/SaveThumbnail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/WindowUiKit.h"

namespace {

class CHalvesWork : public ITaskWork {};

// The screen: red on the left half, blue on the right, a green band over rows 300 to 303.
STaskResult DrawHalves(CTaskInfo*) {
    g_Graphics.DrawScene([] {
        const RECT left{0, 0, 400, 600}, right{400, 0, 800, 600}, band{0, 300, 800, 304};
        DrawFillRect(&g_Graphics, &left, 0, 0, 1.0f, 1.0f, 0.0f, 0x0000FF, 255, 0);
        DrawFillRect(&g_Graphics, &right, 0, 0, 1.0f, 1.0f, 0.0f, 0xFF0000, 255, 0);
        DrawFillRect(&g_Graphics, &band, 0, 0, 1.0f, 1.0f, 0.0f, 0x00FF00, 255, 0);
        return S_OK;
    });
    return TASK_DONE;
}

DWORD Pixel(CSSurface* surface, UINT x, UINT y) {
    void* bits = nullptr;
    INT pitch = 0;
    EXPECT_EQ(surface->LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch), S_OK);
    if (!bits) return 0xDEADBEEF;
    const DWORD pixel = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch)[x];
    surface->UnlockRect();
    return pixel & 0xFFFFFF;
}

// The next frame is drawn into the capture; the thumbnail is its 8 x 8 box means.
TEST(SaveThumbnailTest, TheCapturedFrameShrinksToBoxMeansAndNothingCapturedIsRefused) {
    TestSupport::CWindowUiWorld world;
    for (CSSurface& surface : g_SaveThumbnailSurfaces)
        surface.Release();
    CSSurface mine;
    ASSERT_EQ(CreateThumbnailSurface(&mine), S_OK);
    EXPECT_EQ(Pixel(&mine, 50, 37), 0u);
    EXPECT_EQ(MakeSaveThumbnail(&mine), E_SAVE_NO_CAPTURE);

    CTaskInfo* slot = nullptr;
    const SChildTaskDesc desc{.what = u"halves", .move = TaskDoneFunc, .draw = DrawHalves, .shown = true};
    ASSERT_EQ(CreateChildTask<CHalvesWork>(SRC_LOC, &slot, desc, nullptr), S_OK);
    world.Frame();
    ASSERT_EQ(CaptureScreenForSave(), S_OK);
    world.Frame();
    ASSERT_EQ(MakeSaveThumbnail(&mine), S_OK);
    ASSERT_EQ(MakeSaveThumbnail(nullptr), S_OK);
    for (CSSurface* thumbnail : {&mine, &g_SaveThumbnailSurfaces[SAVE_THUMBNAIL_SURFACE]}) {
        ASSERT_EQ(thumbnail->GetWidth(), SAVE_THUMBNAIL_WIDTH);
        ASSERT_EQ(thumbnail->GetHeight(), SAVE_THUMBNAIL_HEIGHT);
        EXPECT_EQ(Pixel(thumbnail, 10, 10), 0xFF0000u);
        EXPECT_EQ(Pixel(thumbnail, 90, 60), 0x0000FFu);
        // Rows 296 to 303 of the screen: half of them green.
        EXPECT_EQ(Pixel(thumbnail, 10, 37), 0x7F7F00u);
    }
    EndTask(slot);
    world.Frame();
    for (CSSurface& surface : g_SaveThumbnailSurfaces)
        surface.Release();
    g_MosaicArea.Release();
}

// R5G6B5 channels widen by shifting: 31 reads as 248 and a mean of 248 goes back as 31.
TEST(SaveThumbnailTest, SixteenBitChannelsWidenByShiftingAndGoBackTheSame) {
    const struct {
        WORD block[4];
        WORD mean;
    } cases[] = {
        {{0xF800, 0xF800, 0xF800, 0xF800}, 0xF800},          // red 31 -> 248 -> 31
        {{0xF800, 0xF800, 0x0000, 0x0000}, 15 << 11},        // (248 + 248) / 4 = 124 -> 15
        {{0x07E0, 0x07E0, 0x07E0, 0x07E0}, 0x07E0},          // green 63 -> 252 -> 63
        {{0x001F, 0x0001, 0x0001, 0x0001}, 0x0008},          // (248 + 3 x 8) / 4 = 68 -> 8
    };
    for (const auto& c : cases) {
        const WORD from[2][2] = {{c.block[0], c.block[1]}, {c.block[2], c.block[3]}};
        WORD to = 0xFFFF;
        ShrinkPixelsBox(&to, 2, D3DFMT_R5G6B5, from, 4, D3DFMT_R5G6B5, 1, 1, 2);
        EXPECT_EQ(to, c.mean) << std::hex << c.block[0] << " " << c.block[2];
    }
}

// The 32-bit reductions, byte for byte against each channel's truncated block mean worked out
// here, on random pictures: the thumbnail's factors 2 and 4 and others, with and without a
// destination alpha, widths that leave a column over and rows padded past their pixels.
TEST(SaveThumbnailTest, ThirtyTwoBitReductionsEqualEachChannelsTruncatedBlockMean) {
    const struct {
        D3DFORMAT from, to;
        UINT factor, sourceWidth, sourceHeight;
    } cases[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 2, 64, 48},  {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 4, 203, 41},
        {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, 3, 61, 30},  {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 16, 48, 32},
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 17, 34, 17}, {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, 2, 10, 6},
        {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, 2, 129, 5},
    };
    DWORD seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
    for (const auto& c : cases) {
        const UINT fromPitch = c.sourceWidth * 4 + 12;
        std::vector<BYTE> from(static_cast<size_t>(fromPitch) * c.sourceHeight);
        for (BYTE& b : from)
            b = static_cast<BYTE>(next() >> 24);
        const UINT width = c.sourceWidth / c.factor, height = c.sourceHeight / c.factor;
        const UINT bytes = c.to == D3DFMT_R5G6B5 ? 2 : 4, toPitch = width * bytes + 8;
        std::vector<BYTE> to(static_cast<size_t>(toPitch) * height, 0xCD), expected = to;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                DWORD sums[3] = {};  // blue, green, red: the low three bytes
                for (UINT by = 0; by < c.factor; ++by)
                    for (UINT bx = 0; bx < c.factor; ++bx)
                        for (UINT b = 0; b < 3; ++b)
                            sums[b] += from[(y * c.factor + by) * fromPitch + (x * c.factor + bx) * 4 + b];
                DWORD mean[3];
                for (UINT b = 0; b < 3; ++b)
                    mean[b] = sums[b] / (c.factor * c.factor);
                const DWORD pixel = bytes == 2 ? (mean[2] >> 3) << 11 | (mean[1] >> 2) << 5 | mean[0] >> 3
                                               : mean[2] << 16 | mean[1] << 8 | mean[0];
                std::memcpy(&expected[y * toPitch + x * bytes], &pixel, bytes);
            }
        ShrinkPixelsBox(to.data(), static_cast<INT>(toPitch), c.to, from.data(), static_cast<INT>(fromPitch),
                        c.from, width, height, c.factor);
        EXPECT_EQ(to, expected) << "factor " << c.factor << ", " << c.sourceWidth << " x " << c.sourceHeight
                                << ", format " << c.from << " to " << c.to;
    }
}

class ThumbnailReductionTest : public ::testing::Test {
protected:
    ThumbnailReductionTest() { EXPECT_EQ(g_MosaicArea.Create(20, 800, 600), 0u); }
    ~ThumbnailReductionTest() override { g_MosaicArea.Release(); }

    // A surface of that size whose pixel (x, y) is f(x, y).
    void Make(CSSurface* surface, UINT width, UINT height, DWORD (*f)(UINT, UINT)) {
        ASSERT_EQ(surface->CreateSystemMemory(&g_Graphics, width, height, 0), S_OK);
        void* bits = nullptr;
        INT pitch = 0;
        ASSERT_EQ(surface->LockRect(nullptr, 0, &bits, &pitch), S_OK);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + y * pitch)[x] = f(x, y);
        surface->UnlockRect();
    }
    void AddDisc(INT x, INT y, INT r) {
        const SMosaicShape shape{MOSAIC_SHAPE_CENTRED, {x, y, r, r}, 0.0f};
        ASSERT_EQ(g_MosaicArea.AddShape(&shape), 0u);
    }

    TestSupport::CGfxTestGraphics m_graphics{{.target = &g_Graphics}};
};

TEST_F(ThumbnailReductionTest, EachThumbnailPixelIsTheTruncatedMeanOfAFourByFourBlock) {
    CSSurface intermediate, thumbnail;
    Make(&intermediate, 400, 300, [](UINT x, UINT y) -> DWORD { return (x * 7 + y * 3) % 256 << 16 | (x ^ y) % 256; });
    ASSERT_EQ(ScaleSurfaceFiltered(&thumbnail, 100, 75, &intermediate, &g_MosaicArea, 5, 8), S_OK);
    for (const POINT p : {POINT{0, 0}, POINT{37, 12}, POINT{99, 74}}) {
        DWORD red = 0, blue = 0;
        for (UINT y = 0; y < 4; ++y)
            for (UINT x = 0; x < 4; ++x) {
                red += ((p.x * 4 + x) * 7 + (p.y * 4 + y) * 3) % 256;
                blue += ((p.x * 4 + x) ^ (p.y * 4 + y)) % 256;
            }
        EXPECT_EQ(Pixel(&thumbnail, p.x, p.y), red / 16 << 16 | blue / 16) << p.x << "," << p.y;
    }
}

// A destination kept from an earlier thumbnail is written whole: every pixel of a reduction that
// covers it, and transparent black where a narrower source leaves columns over.
TEST_F(ThumbnailReductionTest, AKeptDestinationKeepsNothingOfItsLastPicture) {
    CSSurface destination, wide, narrow;
    Make(&wide, 400, 300, [](UINT, UINT) -> DWORD { return 0xFF204060; });
    Make(&narrow, 350, 300, [](UINT, UINT) -> DWORD { return 0xFF204060; });
    for (CSSurface* source : {&wide, &narrow}) {
        Make(&destination, 100, 75, [](UINT, UINT) -> DWORD { return 0xFFFFFFFF; });
        ASSERT_EQ(ScaleSurfaceFiltered(&destination, 100, 75, source, &g_MosaicArea, 5, 8), S_OK);
        const UINT written = source->GetWidth() / 4;
        void* bits = nullptr;
        INT pitch = 0;
        ASSERT_EQ(destination.LockRect(nullptr, D3DLOCK_READONLY, &bits, &pitch), S_OK);
        for (UINT y = 0; y < 75; ++y)
            for (UINT x = 0; x < 100; ++x) {
                const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(bits) + y * pitch);
                const DWORD pixel = row[x];
                ASSERT_EQ(pixel, x < written ? 0x204060u : 0u) << source->GetWidth() << ": " << x << "," << y;
            }
        destination.UnlockRect();
    }
}

// A disc of radius 80 at (400, 300) on the screen masks radius 40 at (200, 150) in the
// intermediate and radius 10 at (50, 37) in the thumbnail; rectangles mask nothing.
TEST_F(ThumbnailReductionTest, RoundShapesMaskDiscsScaledToEachStep) {
    AddDisc(400, 300, 80);
    const SMosaicShape rect{MOSAIC_SHAPE_RECT, {0, 0, 100, 100}, 0.0f};
    ASSERT_EQ(g_MosaicArea.AddShape(&rect), 0u);
    const struct {
        UINT width, height;
        INT scale, cx, cy, r;
    } steps[] = {{400, 300, 2, 200, 150, 40}, {100, 75, 8, 50, 37, 10}};
    for (const auto& s : steps) {
        CAlphaSurface plane;
        ASSERT_TRUE(plane.Create(s.width, s.height, 0, false));
        ASSERT_TRUE(DrawMosaicMask(&plane, &g_MosaicArea, s.scale));
        const auto at = [&](INT x, INT y) { return plane.GetTopRow()[y * plane.GetPitch() + x]; };
        EXPECT_EQ(at(s.cx, s.cy), 255) << s.width;
        EXPECT_EQ(at(s.cx + s.r - 1, s.cy), 255) << s.width;
        EXPECT_EQ(at(s.cx + s.r + 1, s.cy), 0) << s.width;
        EXPECT_EQ(at(s.cx, s.cy - s.r), 255) << s.width;
        EXPECT_EQ(at(s.cx, s.cy + s.r), 0) << s.width;
        EXPECT_EQ(at(2, 2), 0) << s.width << ": the rectangle";
    }
}

// Inside the disc the reduction shows its mosaic cells; outside, and without shapes, the plain
// reduction.
TEST_F(ThumbnailReductionTest, TheMaskShowsTheMosaicOnlyInsideItsDiscsAndNoShapesSkipIt) {
    CSSurface capture, plain, masked;
    Make(&capture, 800, 600, [](UINT x, UINT y) -> DWORD { return (x / 2 % 2 ? 0xF0 : 0x10) | (y % 256) << 8; });
    ASSERT_EQ(ScaleSurfaceFiltered(&plain, 400, 300, &capture, &g_MosaicArea, 10, 2), S_OK);
    AddDisc(400, 300, 80);
    ASSERT_EQ(ScaleSurfaceFiltered(&masked, 400, 300, &capture, &g_MosaicArea, 10, 2), S_OK);
    // Outside the disc both are the 2 x 2 means: blue alternates by column.
    EXPECT_EQ(Pixel(&plain, 10, 10) & 0xFF, 0x10u);
    EXPECT_EQ(Pixel(&plain, 11, 10) & 0xFF, 0xF0u);
    EXPECT_EQ(Pixel(&masked, 11, 10), Pixel(&plain, 11, 10));
    // Inside, the 10 x 10 cell at (200, 150) is one colour: the mean of its alternating columns.
    EXPECT_EQ(Pixel(&masked, 200, 150) & 0xFF, 0x80u);
    EXPECT_EQ(Pixel(&masked, 201, 150), Pixel(&masked, 200, 150));
    EXPECT_NE(Pixel(&plain, 201, 150), Pixel(&plain, 200, 150));
}

}  // namespace
