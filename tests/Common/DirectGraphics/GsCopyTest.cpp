/*
 * Checks pixel packing, format conversion, rectangle fills and copies, from single values up to
 * whole surfaces and the screen. The first tests work on plain memory; the fixture tests create
 * system-memory surfaces and textures on a test device and read them back as 32-bit pixels.
 * Together they fix one difference in the rules: a fill is clipped to its target and still
 * succeeds, while a rectangle copy that does not fit is refused.
 */
#include "Common/DirectGraphics/GsCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "tests/support/GfxTestGraphics.h"
#include "tests/support/LogCapture.h"

namespace {

TEST(PackColorTest, PlacesEachChannelByItsMaskAndDropsMissingChannels) {
    TestSupport::LogCapture log;
    struct SCase {
        D3DFORMAT format;
        DWORD rgbColor;  // COLORREF
        BYTE alpha;
        DWORD pixel;
    };
    // In R5G6B5, red 0xFF becomes 31 at bit 11 (0xF800) and green 0x80 becomes 32 at bit 5
    // (0x0400), together 0xFC00. Formats without usable masks give 0 rather than an error.
    const SCase cases[] = {
        {D3DFMT_A8R8G8B8, RGB(0xFF, 0x80, 0x00), 0x80, 0x80FF8000},
        {D3DFMT_R5G6B5, RGB(0xFF, 0x80, 0x00), 0x80, 0xFC00},
        {D3DFMT_A4R4G4B4, RGB(0xFF, 0x80, 0x00), 0x80, 0x8F80},
        {D3DFMT_X8R8G8B8, RGB(0x12, 0x34, 0x56), 0xFF, 0x00123456},  // no alpha channel
        {D3DFMT_X1R5G5B5, RGB(0xFF, 0xFF, 0xFF), 0xFF, 0x7FFF},      // alpha never reaches bit 15
        {D3DFMT_D16, RGB(0xFF, 0xFF, 0xFF), 0xFF, 0},
        {D3DFMT_A1R5G5B5, RGB(0xFF, 0xFF, 0xFF), 0xFF, 0},  // not an engine format
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(PackColor(c.format, c.rgbColor, c.alpha), c.pixel) << static_cast<int>(c.format);
        // COLORREF keeps red in its low byte and ARGB keeps it at bit 16, so the channels are
        // reassembled one by one. Alpha is cast before the shift because a BYTE promotes to int,
        // where 0x80 << 24 would overflow.
        const DWORD argb = static_cast<DWORD>(c.alpha) << 24 | GetRValue(c.rgbColor) << 16 |
                           GetGValue(c.rgbColor) << 8 | GetBValue(c.rgbColor);
        EXPECT_EQ(PackColorArgb(c.format, argb), c.pixel) << static_cast<int>(c.format);
    }
}

}  // namespace

namespace {

using TestSupport::CGfxTestGraphics;

TEST(ConvertPixelsTest, ChannelsAreRescaledBetweenFormats) {
    TestSupport::LogCapture log;
    // Narrow channels are widened to the full range, not just shifted: the 4-bit alpha 8 becomes
    // 0x88 and 5-bit 31 becomes 0xFF. Narrowing keeps the high bits, so 0x80 becomes 16 in five
    // bits, which gives 0x0200 in the green of 0x7E00.
    const struct {
        D3DFORMAT from;
        DWORD source;
        D3DFORMAT to;
        DWORD expected;
    } cases[] = {
        {D3DFMT_X8R8G8B8, 0x00FF8040, D3DFMT_A4R4G4B4, 0xFF84},  // a source without alpha reads 255
        {D3DFMT_R5G6B5, 0xF800, D3DFMT_X8R8G8B8, 0x00FF0000},    // the missing alpha is dropped, not merged
        {D3DFMT_R5G6B5, 0x07E0, D3DFMT_A8R8G8B8, 0xFF00FF00},
        {D3DFMT_A4R4G4B4, 0x8F00, D3DFMT_A8R8G8B8, 0x88FF0000},
        {D3DFMT_A8R8G8B8, 0x80FF8000, D3DFMT_X1R5G5B5, 0x7E00},
        {D3DFMT_X1R5G5B5, 0x001F, D3DFMT_R5G6B5, 0x001F},
        {D3DFMT_A8R8G8B8, 0x12345678, D3DFMT_A8R8G8B8, 0x12345678},  // same format: bytes as they are
        {D3DFMT_X8R8G8B8, 0x12345678, D3DFMT_A8R8G8B8, 0xFF345678},  // the screen's copy into a picture
        {D3DFMT_A8R8G8B8, 0x12345678, D3DFMT_X8R8G8B8, 0x00345678},
    };
    for (const auto& c : cases) {
        // One pixel per row and two rows, each row 4 bytes apart. Only out[1] is checked, because
        // it is reached only if both pitches are applied, even for 2-byte pixels.
        DWORD in[2] = {c.source, c.source}, out[2] = {0xDEADBEEF, 0xDEADBEEF};
        ASSERT_TRUE(ConvertPixels(4, 4, c.to, reinterpret_cast<BYTE*>(out), reinterpret_cast<BYTE*>(in),
                                  c.from, 1, 2))
            << c.source;
        SPixelFormat layout{};
        GetFormatMasks(c.to, &layout);
        // A 16-bit pixel fills only the low half of its DWORD; the upper half still holds the
        // 0xDEAD marker and has to be masked off.
        const DWORD mask = layout.bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
        EXPECT_EQ(out[1] & mask, c.expected) << std::hex << c.source << " to " << static_cast<int>(c.to);
    }
    DWORD pixel = 0;
    EXPECT_FALSE(ConvertPixels(4, 4, D3DFMT_A1R5G5B5, reinterpret_cast<BYTE*>(&pixel),
                               reinterpret_cast<BYTE*>(&pixel), D3DFMT_A8R8G8B8, 1, 1));
}

TEST(FillRowsTest, OddRowsAndEmptyRows) {
    WORD rows[2][5] = {};
    // The width of 3 is odd and smaller than the row of 5, so a fill that writes pixels in pairs
    // must neither miss the third nor touch the fourth. The pitch is in bytes, the width in
    // pixels.
    FillRows16(reinterpret_cast<BYTE*>(rows), sizeof rows[0], 0xABCD, 3, 2);
    for (const auto& row : rows)
        EXPECT_EQ((std::vector<WORD>(row, row + 5)), (std::vector<WORD>{0xABCD, 0xABCD, 0xABCD, 0, 0}));
    BYTE bytes[4] = {};
    // Only the low byte of the value, 0xFF, is written.
    FillRows8(bytes, 2, 0x1FF, 2, 2);
    EXPECT_EQ((std::vector<BYTE>(bytes, bytes + 4)), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF}));
    DWORD words[2] = {7, 7};
    // A width of 0 must leave the memory untouched, even with two rows requested.
    FillRows32(reinterpret_cast<BYTE*>(words), 4, 1, 0, 2);
    EXPECT_EQ(words[0], 7u);
}

// Owns the device and the surfaces made on it. Members are destroyed in reverse order, so the
// surfaces go before gfx, whose graphics object they were created with; keep m_Surfaces declared
// after it.
class GsCopySurfaceTest : public ::testing::Test {
protected:
    // The returned reference stays valid when later calls grow the vector, because only the
    // unique_ptrs move, not the surfaces they own.
    CSSurface& Surface(UINT width, UINT height, D3DFORMAT format) {
        m_Surfaces.emplace_back(std::make_unique<CSSurface>());
        EXPECT_EQ(m_Surfaces.back()->CreateSystemMemory(&gfx.Graphics(), width, height, format), S_OK);
        return *m_Surfaces.back();
    }

    TestSupport::LogCapture log;
    CGfxTestGraphics gfx;

private:
    std::vector<std::unique_ptr<CSSurface>> m_Surfaces;
};

TEST_F(GsCopySurfaceTest, FillsAreClippedToTheSurface) {
    CSSurface& surface = Surface(256, 256, D3DFMT_A8R8G8B8);
    ASSERT_EQ(surface.FillArgb(0), S_OK);
    const RECT huge{-10, -10, 5000, 5000};
    ASSERT_EQ(FillSurfaceRect(surface.GetSurface(), RGB(0xFF, 0x80, 0), 0x80, &huge), S_OK);
    std::vector<DWORD> pixels = gfx.ReadSurface(surface.GetSurface());
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](DWORD p) { return p == 0x80FF8000; }));
    // Right and bottom are exclusive. After clipping, part covers columns 250 to 255 of rows 2 and
    // 3, so the pixels at column 249 and in row 4 must keep the earlier fill. A rectangle wholly
    // outside counts as success, not as an error.
    const RECT part{250, 2, 300, 4}, outside{300, 300, 400, 400};
    ASSERT_EQ(FillSurfaceRect(surface.GetSurface(), RGB(0, 0, 0xFF), 0xFF, &part), S_OK);
    ASSERT_EQ(FillSurfaceRect(surface.GetSurface(), RGB(0, 0xFF, 0), 0xFF, &outside), S_OK);
    pixels = gfx.ReadSurface(surface.GetSurface());
    EXPECT_EQ(pixels[2 * 256 + 250], 0xFF0000FFu);
    EXPECT_EQ(pixels[3 * 256 + 255], 0xFF0000FFu);
    EXPECT_EQ(pixels[4 * 256 + 255], 0x80FF8000u);
    EXPECT_EQ(pixels[2 * 256 + 249], 0x80FF8000u);

    CSTexture texture;
    ASSERT_EQ(texture.CreateSystemMemory(&gfx.Graphics(), 4, D3DFMT_R5G6B5), S_OK);
    ASSERT_EQ(FillTextureRect(&texture, RGB(0xFF, 0, 0), 0xFF, nullptr), S_OK);
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(texture.LockRect(0, nullptr, D3DLOCK_READONLY, &bits, &pitch), S_OK);
    // Row 3, byte 6 is the fourth 2-byte texel, the last one of the 4 by 4 texture. The pitch must
    // come from the lock, as rows may be padded.
    EXPECT_EQ(*reinterpret_cast<WORD*>(static_cast<BYTE*>(bits) + 3 * pitch + 6), 0xF800);
    texture.UnlockRect(0);
    CSTexture empty;
    EXPECT_EQ(FillTextureRect(&empty, 0, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(FillSurfaceRect(nullptr, 0, 0, nullptr), E_INVALIDARG);
}

TEST_F(GsCopySurfaceTest, CopiesConvertAndAreRefusedAtTheirLimits) {
    CSSurface& source = Surface(8, 8, D3DFMT_R5G6B5);
    CSSurface& destination = Surface(16, 16, D3DFMT_A8R8G8B8);
    ASSERT_EQ(source.FillArgb(0xFFFF0000), S_OK);
    ASSERT_EQ(destination.FillArgb(0), S_OK);
    // 4 by 3 pixels placed at 12, 13 end exactly at 16, 16, the largest fit. The checks cover the
    // first and last copied pixel and one just above the area.
    const RECT rect{2, 2, 6, 5};
    ASSERT_EQ(CopySurfaceRect(destination.GetSurface(), 12, 13, source.GetSurface(), &rect), S_OK);
    const std::vector<DWORD> pixels = gfx.ReadSurface(destination.GetSurface());
    EXPECT_EQ(pixels[13 * 16 + 12], 0xFFFF0000u);
    EXPECT_EQ(pixels[15 * 16 + 15], 0xFFFF0000u);
    EXPECT_EQ(pixels[12 * 16 + 12], 0u);

    // An empty rectangle is an invalid argument here, and past is one pixel too wide: 12 + 5 = 17
    // in a surface 16 wide.
    const RECT flat{2, 2, 2, 5}, past{0, 0, 5, 4};
    EXPECT_EQ(CopySurfaceRect(destination.GetSurface(), 0, 0, source.GetSurface(), &flat), E_INVALIDARG);
    EXPECT_TRUE(FAILED(CopySurfaceRect(destination.GetSurface(), 12, 0, source.GetSurface(), &past)));
    EXPECT_TRUE(FAILED(CopySurfaceRect(destination.GetSurface(), 9, 9, source.GetSurface(), nullptr)))
        << "the whole source does not fit at 9, 9";
    EXPECT_EQ(CopySurfaceRect(nullptr, 0, 0, source.GetSurface(), nullptr), E_INVALIDARG);
    // The whole 8 by 8 source just fits at 8, 8, the counterpart of the refusal at 9, 9.
    EXPECT_EQ(CopySurfaceRect(destination.GetSurface(), 8, 8, source.GetSurface(), nullptr), S_OK);
}

TEST_F(GsCopySurfaceTest, ScreenCopiesEqualTheBackBuffer) {
    IDirect3DDevice9* device = gfx.Device();
    const D3DRECT bar{100, 50, 300, 70};
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0), S_OK);
    // The bar has to be cleared after the background, which would otherwise cover it. It makes a
    // shifted or wrongly pitched copy visible.
    ASSERT_EQ(device->Clear(1, &bar, D3DCLEAR_TARGET, 0xFFF0E0D0, 1.0f, 0), S_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
    const std::vector<DWORD> screen = gfx.ReadSurface(backBuffer);
    // GetBackBuffer added a reference, which must be given back once the pixels are read.
    backBuffer->Release();

    CSTexture texture;
    ASSERT_EQ(texture.CreateSystemMemory(&gfx.Graphics(), 1024, D3DFMT_A8R8G8B8), S_OK);
    ASSERT_EQ(gfx->CopyScreenToTexture(&texture), S_OK);
    const std::vector<DWORD> copied = gfx.ReadTexture(texture.GetTexture());
    ASSERT_EQ(screen.size(), 800u * 600u);
    // Sampling every 7th row and 5th column keeps the loop short and still hits the bar, for
    // example at rows 56 and 63. The texture's rows are 1024 pixels long, the screen's 800. The
    // copy's alpha must be 255 whatever the back buffer holds there.
    for (DWORD y = 0; y < 600; y += 7) {
        for (DWORD x = 0; x < 800; x += 5) {
            ASSERT_EQ(copied[y * 1024 + x], screen[y * 800 + x] | 0xFF000000u) << x << "," << y;
        }
    }
    EXPECT_EQ(copied[60 * 1024 + 200], 0xFFF0E0D0u);

    // A rectangle into a smaller surface, and the top-left part a thumbnail-sized surface holds.
    CSSurface& thumbnail = Surface(160, 120, D3DFMT_R5G6B5);
    // The rectangle is 160 by 120, exactly the size of the target, and starts inside the bar.
    const RECT rect{150, 55, 310, 175};
    ASSERT_EQ(CopyScreenToSurface(thumbnail.GetSurface(), 0, 0, device, &rect), S_OK);
    const DWORD converted = gfx.ReadSurface(thumbnail.GetSurface())[0];
    // The mask keeps the 5, 6 and 5 high bits that R5G6B5 can store; the lower bits depend on how
    // the value is widened again.
    EXPECT_EQ(converted & 0xF8FCF8, 0xF0E0D0u & 0xF8FCF8) << std::hex << converted;
    CSSurface& small = Surface(160, 120, D3DFMT_X8R8G8B8);
    ASSERT_EQ(CopyScreenToSurface(small.GetSurface(), 0, 0, device, &rect), S_OK);
    const std::vector<DWORD> part = gfx.ReadSurface(small.GetSurface());
    EXPECT_EQ(part[0] & 0xFFFFFF, 0xF0E0D0u);
    // Row 20 of the copy is screen row 75, below the bar's end at 70, so the background must show.
    // The X8 byte carries no meaning and is masked out.
    EXPECT_EQ(part[20 * 160] & 0xFFFFFF, 0x204060u);
    EXPECT_TRUE(FAILED(CopyScreenToSurface(small.GetSurface(), 0, 0, device, nullptr)))
        << "the screen is larger";
    EXPECT_EQ(gfx->CopyScreenToSurface(&small), S_OK);
    EXPECT_EQ(CopyScreenToTexture(nullptr, 0, 0, &gfx.Graphics(), nullptr), E_INVALIDARG);
}

}  // namespace
