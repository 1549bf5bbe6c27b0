// The sample's lamp square as the prologue shows it, drawn headless from the data folder the
// build made, by regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/LogoPart/LampSquareScene.h"
#include "tests/support/ImageLoadKit.h"

namespace {

std::string SampleDataFolder() {
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    return (std::filesystem::path(binDir ? binDir : ".") / "data").string() + "/";
}

int Brightness(DWORD pixel) {
    return static_cast<int>((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF));
}

class LampSquareSceneTest : public ::testing::Test {
protected:
    LampSquareSceneTest() : world(SampleDataFolder()) {
        EXPECT_TRUE(std::filesystem::exists(SampleDataFolder() + "lamp_square.vgs")) << "the sample is built";
        EXPECT_EQ(g_BloomTexture[0].Create(), S_OK);
        EXPECT_EQ(g_BloomTexture[1].Create(), S_OK);
    }
    ~LampSquareSceneTest() override {
        lamp.scene.Unload();
        g_BloomTexture[0].Release();
        g_BloomTexture[1].Release();
    }

    std::vector<DWORD> Frame() {
        EXPECT_EQ(g_Graphics.DrawScene([this] { return lamp.Draw(); }), S_OK);
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(world.gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        std::vector<DWORD> pixels = world.gfx.ReadSurface(back);
        if (back) back->Release();
        return pixels;
    }
    // Where a point of the square is on the screen.
    POINT ScreenOf(float x, float y, float z) {
        POINT at{};
        EXPECT_TRUE(lamp.scene.GetCamera(-1)->WorldToScreen(&at, nullptr, nullptr, nullptr, x, y, z, SIZE{800, 600},
                                                            nullptr));
        return at;
    }

    TestSupport::CImageLoadWorld world;
    CLampSquareScene lamp;
};

DWORD At(const std::vector<DWORD>& frame, POINT p) {
    return frame.at(static_cast<size_t>(p.y) * 800 + p.x);
}

TEST_F(LampSquareSceneTest, TheLampIsLitAndItsHaloSpreadsOnlyWithBloom) {
    ASSERT_EQ(lamp.Load(), S_OK);
    ASSERT_EQ(lamp.Move(5000), S_OK);
    const auto glowing = Frame();
    ASSERT_EQ(glowing.size(), 800u * 600u);
    lamp.scene.m_Blooms.elements[0]->m_Flags = 0;
    const auto plain = Frame();

    // The lantern is lit, well over the night sky of the corner.
    const POINT lantern = ScreenOf(0, 11.2f, 0);
    const POINT sky = {20, 20};
    const auto brightest = [](const std::vector<DWORD>& frame, POINT at, int reach) {
        int best = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                best = std::max(best, Brightness(At(frame, POINT{at.x + dx, at.y + dy})));
        return best;
    };
    EXPECT_GT(brightest(plain, lantern, 8), Brightness(At(plain, sky)) + 150);
    // Around the lantern, past its outline, the bloom's halo lights the sky: the band of rows
    // just over the lantern's top is brighter with the bloom than without.
    POINT top = lantern;
    while (top.y > 0 && brightest(plain, top, 2) > Brightness(At(plain, sky)) + 30) --top.y;
    long plainBand = 0, glowingBand = 0;
    for (LONG y = top.y - 8; y < top.y - 2; ++y)
        for (LONG x = lantern.x - 20; x <= lantern.x + 20; ++x) {
            plainBand += Brightness(At(plain, POINT{x, y}));
            glowingBand += Brightness(At(glowing, POINT{x, y}));
        }
    EXPECT_GT(glowingBand, plainBand + 6 * 41 * 4) << plainBand << " then " << glowingBand;
    // Far from the lamp the bloom adds next to nothing.
    EXPECT_LT(std::abs(Brightness(At(glowing, sky)) - Brightness(At(plain, sky))), 12);
}

}  // namespace
