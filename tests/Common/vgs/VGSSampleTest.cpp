// The sample game's lamp square: its scene and pack, as the build makes them into the data
// folder, load through the job worker and their scripts run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/Utilitys/ThreadJob.h"
#include "Common/vgs/VGSQWScene.h"
#include "Platform/win/CodePage.h"
#include "tests/support/ImageLoadKit.h"

namespace {

TEST(VGSSampleTest, TheLampSquareLoadsAndMoves) {
    const std::filesystem::path data = std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data";
    ASSERT_TRUE(std::filesystem::exists(data / "lamp_square.vgs"));
    TestSupport::CImageLoadWorld world(data.string() + "/");

    CVGSQWScene scene;
    const std::u16string file = Platform::Utf8ToUtf16((data / "lamp_square.vgs").string());
    ASSERT_EQ(scene.Load(nullptr, file.c_str(), false, false), S_OK);
    ASSERT_EQ(g_ThreadWorker.Wait(THREAD_JOB_ALL), TJ_OK);
    HRESULT hr = E_FAIL;
    for (int poll = 0; poll < 3 && !scene.IsTextureLoadDone(&hr); ++poll) ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(scene.IsTextureLoadDone(&hr));
    ASSERT_EQ(scene.CreateTextures(), S_OK);
    scene.Prepare();

    EXPECT_EQ(scene.GetTextureSet()->GetCount(), 4u);
    EXPECT_EQ(scene.m_Objects.elements.size(), 12u);  // ground, eight posts, the great lamp, lantern, flame
    ASSERT_NE(scene.GetCamera(-1), nullptr);
    ASSERT_NE(scene.GetBackGround(-1), nullptr);
    EXPECT_EQ(scene.GetBackGround(-1)->m_Color.b, 40);
    EXPECT_EQ(std::u16string(scene.GetDrawList().front()->GetName()), u"地面");
    EXPECT_EQ(std::u16string(scene.GetDrawList().back()->GetName()), u"炎");
    for (const auto& object : scene.m_Objects.elements) {
        ASSERT_NE(object->m_pMesh, nullptr) << Platform::Utf16ToUtf8(object->GetName());
        for (const SVGSSubset& subset : object->m_pMesh->m_Subsets) {
            ASSERT_NE(subset.material, nullptr);
            ASSERT_NE(subset.material->m_pTexture[0], nullptr);
            EXPECT_NE(subset.material->m_pTexture[0]->GetD3DTexture(), nullptr);
        }
    }
    float low = 0, high = 0;
    scene.GetBoundsX(&low, &high);
    EXPECT_NEAR(low, -30.0f, 0.01f);
    EXPECT_NEAR(high, 30.0f, 0.01f);

    // Two seconds of frames: the flame has risen one picture and the lantern turned a quarter.
    for (int frame = 0; frame < 60; ++frame) ASSERT_EQ(scene.UpdateMotion(33), S_OK);
    ASSERT_EQ(scene.UpdateMotion(20), S_OK);
    const CVGSMesh* flame = scene.m_Meshes.names.Find(u"炎");
    EXPECT_NEAR(flame->m_Uv[0][0].y - flame->m_LoadedUv[0][0].y, 1.0f, 1e-3f);
    EXPECT_NEAR(scene.m_Objects.names.Find(u"ランタン")->m_AddRotation.y, 90.0f, 0.01f);
    // A flicker (0.4 s down, 0.6 s up) lasts a second: 0.2 s into the next one the flame is dimmer.
    EXPECT_EQ(flame->m_Colors[0] >> 24, 255u);
    ASSERT_EQ(scene.UpdateMotion(200), S_OK);
    EXPECT_EQ(flame->m_Colors[0] >> 24, 255u - 44u);
}

}  // namespace
