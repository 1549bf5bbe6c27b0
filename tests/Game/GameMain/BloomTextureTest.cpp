// The bloom textures are static objects made before the device object, so destroyed after it: an
// exit that bypasses the shutdown gives their textures back through the exit hook while the device
// object is still there, not from their destructors into the one that is gone (which the
// sanitizers of this build report, ending the child with another code).
#include "Game/GameMain/BloomTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/GameMain/GameObjects.h"
#include "tests/support/GfxTestGraphics.h"

namespace {

TEST(BloomTextureTest, AnExitThatBypassesTheShutdownReleasesThemWhileTheDeviceObjectLives) {
    // A fresh process: a forked child inherits the GL driver's exit handlers from the tests before
    // it, and those join driver threads that exist only in the parent, so the child's exit hangs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static auto* graphics = new TestSupport::CGfxTestGraphics({.target = &g_Graphics});
            if (FAILED(g_BloomTexture[0].Create()) || FAILED(g_BloomTexture[1].Create()) ||
                !g_BloomTexture[1].GetD3DTexture())
                std::_Exit(2);
            (void)graphics;  // left to the exit, as the program leaves its device object
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
