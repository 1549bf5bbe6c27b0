// The sample game's night sky, loaded through the job worker the way a screen loads its
// background, made a video texture, drawn and read back from the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/ImageLoadKit.h"

namespace {

TEST(VykSampleTest, NightSkyReachesTheScreenThroughTheJobWorker) {
    const std::filesystem::path data = std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data";
    ASSERT_TRUE(std::filesystem::exists(data / "bg0000.vyk"));
    TestSupport::CImageLoadWorld world(data.string() + "/");

    CSTexture picture;
    DWORD size[2] = {};
    DWORD id = 0;
    ASSERT_EQ(LoadBgImage(&picture, 0, true, size, nullptr, &id), S_OK);
    DWORD r1 = TJR_PENDING, r2 = 0;
    ASSERT_EQ(g_ThreadWorker.Wait(id), TJ_OK);
    ASSERT_EQ(g_ThreadWorker.Query(id, &r1, &r2), TJ_OK);
    ASSERT_EQ(r1, TJR_SUCCESS) << std::hex << r2;
    EXPECT_EQ(size[0], 800u);
    EXPECT_EQ(size[1], 600u);

    CVTexture* video = nullptr;
    ASSERT_EQ(g_Graphics.CreateTextureFrom(&video, &picture, 1, false, u"bg", true), S_OK);
    std::vector<DWORD> screen;
    {
        TestSupport::CTestFrame frame(world.gfx, RGB(0xFF, 0, 0xFF));
        ASSERT_EQ(DrawTexture(&g_Graphics, nullptr, 0, 0, video, nullptr, 0, 0, 1, 1, 0,
                              RGB(0xFF, 0xFF, 0xFF), 255, 0),
                  S_OK);
        screen = frame.End();
    }
    ASSERT_EQ(screen.size(), 800u * 600u);
    const DWORD sky = screen[10 * 800 + 10], moon = screen[118 * 800 + 592];
    EXPECT_GT(sky & 0xFF, (sky >> 16) & 0xFF) << std::hex << sky;  // blue over red, not the magenta clear
    EXPECT_LT(sky & 0xFF, 0x60u) << std::hex << sky;
    EXPECT_GT((moon >> 16) & 0xFF, 0xC0u) << std::hex << moon;
    g_Graphics.ReleaseTexture(video);
}

}  // namespace
