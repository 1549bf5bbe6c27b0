#include "Common/DirectGraphics/GsCopy.h"

#include <gtest/gtest.h>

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
        const DWORD argb = static_cast<DWORD>(c.alpha) << 24 | GetRValue(c.rgbColor) << 16 |
                           GetGValue(c.rgbColor) << 8 | GetBValue(c.rgbColor);
        EXPECT_EQ(PackColorArgb(c.format, argb), c.pixel) << static_cast<int>(c.format);
    }
}

}  // namespace
