#include <gtest/gtest.h>

#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/Texture.h"
#include "tests/support/GfxDrawKit.h"

namespace {

using TestSupport::AllTexels;

// The upload unit still holds a texture from its last upload while a draw has made another unit
// the active one: uploading that texture again must still reach it, and only it.
TEST(TextureReuploadTest, AnUploadAfterADrawReachesItsOwnTexture) {
    TestSupport::CGfxTestGraphics gfx;
    CSTexture imageB, imageA;
    CVTexture* b = TestSupport::MakeSolidTexture(gfx.Graphics(), imageB, 0xFF00FF00);
    CVTexture* a = TestSupport::MakeSolidTexture(gfx.Graphics(), imageA, 0xFF0000FF);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    {
        TestSupport::CTestFrame frame(gfx, 0);
        EXPECT_EQ(DrawTexture(&gfx.Graphics(), nullptr, 0, 0, b, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                              0xFFFFFF, 255, 0),
                  S_OK);
        frame.End();
    }
    void* bits = nullptr;
    INT pitch = 0;
    ASSERT_EQ(imageA.LockRect(0, nullptr, 0, &bits, &pitch), S_OK);
    for (UINT y = 0; y < imageA.GetSize(); ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + static_cast<size_t>(y) * pitch);
        for (UINT x = 0; x < imageA.GetSize(); ++x)
            row[x] = 0xFFFF0000;
    }
    ASSERT_EQ(imageA.UnlockRect(0), S_OK);
    ASSERT_EQ(a->Upload(true), S_OK);
    EXPECT_TRUE(AllTexels(gfx.ReadTexture(a->GetTexture()), 0xFFFF0000));
    EXPECT_TRUE(AllTexels(gfx.ReadTexture(b->GetTexture()), 0xFF00FF00));
    gfx->ReleaseTexture(a);
    gfx->ReleaseTexture(b);
}

}  // namespace
