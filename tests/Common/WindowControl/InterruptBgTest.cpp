/*
 * Checks that StartInterruptBg refuses a missing or empty picture and draws a valid one as the
 * screen's background, pixel for pixel. The drawing test fills a texture with marker colours, runs
 * one frame and reads the screen back.
 */
#include "Common/WindowControl/InterruptBg.h"

#include <gtest/gtest.h>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using TestSupport::CWindowUiWorld;

TEST(InterruptBgTest, RefusesAMissingOrEmptyPicture) {
    CWindowUiWorld world;
    CTaskInfo* slot = nullptr;
    EXPECT_EQ(StartInterruptBg(&slot, nullptr, nullptr), E_INVALIDARG);
    CVTexture empty;
    EXPECT_EQ(StartInterruptBg(&slot, nullptr, &empty), E_INVALIDARG);
    EXPECT_EQ(slot, nullptr);
}

// A screen copy is a 1024 texture: only its top-left 800 x 600 reaches the screen, unscaled.
TEST(InterruptBgTest, DrawsTheTopLeftOfThePictureUnscaled) {
    CWindowUiWorld world;
    CSTexture image;
    CVTexture* picture = TestSupport::MakeFilledTexture(g_Graphics, image, 1024, [](UINT x, UINT y) {
        if (x >= 800 || y >= 600) return 0xFF00FF00u;
        return x < 400 ? 0xFFFF0000u : 0xFF0000FFu;
    });
    ASSERT_NE(picture, nullptr);
    CTaskInfo* slot = nullptr;
    ASSERT_EQ(StartInterruptBg(&slot, nullptr, picture), S_OK);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetDrPrio(), 0u);
    world.Frame();
    const std::vector<DWORD> screen = world.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    // The points lie on both sides of the colour change and at the far corner. If 1024 texels were
    // squeezed into 800 pixels, the change would move to 400 * 800 / 1024 = 312, so pixel 399
    // would be blue.
    for (const auto& [x, y, colour] :
         {std::tuple{0, 0, 0xFF0000u}, {399, 599, 0xFF0000u}, {400, 0, 0x0000FFu}, {799, 599, 0x0000FFu}})
        EXPECT_TRUE(TestSupport::RgbNear(screen[y * 800 + x], colour)) << x << "," << y;
    // The task draws from the picture, so it is ended and given a frame to go before the texture
    // is released.
    EndTask(slot);
    world.Frame();
    g_Graphics.ReleaseTexture(picture);
}

}  // namespace
