// The eso texture pool and cache: references by name for players, the power-of-two video
// textures, a full pool, over-long names, failed pictures and the device's loss and reset.
#include <gtest/gtest.h>

#include <string>

#include "Common/eso/EsoTexture.h"
#include "tests/support/EsoKit.h"
#include "tests/support/LogLines.h"

namespace {

using TestSupport::CEsoWorld;
using TestSupport::CImageLoadWorld;

// The picture of "ef/NAME.png" of the data folder, width x height of known pixels.
void WritePicture(CEsoWorld& eso, const std::string& name, DWORD width, DWORD height) {
    eso.world.Write("ef/" + name, CImageLoadWorld::KnownPng(width, height));
}

INT Load(const WCHAR* name, CESOTextureNameList* list, bool* loaded = nullptr) {
    bool deferred = true;
    bool newlyLoaded = false;
    const INT index = EsoLoadTextureByName(name, u"ef.arc", list, false, &deferred, &newlyLoaded);
    EXPECT_FALSE(deferred);
    if (loaded) *loaded = newlyLoaded;
    return index;
}

TEST(EsoTextureTest, ANameLoadsOnceAndLivesWhileAPlayerHoldsIt) {
    CEsoWorld eso;
    WritePicture(eso, "flame.png", 300, 200);
    CESOTextureManage* cache = EsoTextureCache();

    // One player, the same name twice: one slot, two references in the cache and in its list.
    CESOTextureNameList player;
    bool loaded = false;
    const INT index = Load(u"flame.png", &player, &loaded);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Load(u"flame.png", &player, &loaded), index);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(cache->GetRefCount(u"flame.png"), 2u);
    EXPECT_EQ(player.GetCount(u"flame.png"), 2u);
    CTestTexture* texture = EsoGetTexture(index);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->m_Size[0], 300u);
    EXPECT_EQ(texture->m_Size[1], 200u);
    EXPECT_EQ(texture->m_Pow2Size, 512);
    EsoReleaseTextureList(&player);
    EXPECT_EQ(player.GetNameCount(), 0u);
    EXPECT_EQ(cache->GetEntryCount(), 0u);
    EXPECT_FALSE(texture->m_Used);
    EXPECT_TRUE(texture->m_Name.empty());

    // Two players share the name: it outlives the first one's release.
    CESOTextureNameList first, second;
    const INT shared = Load(u"flame.png", &first);
    EXPECT_EQ(Load(u"flame.png", &second), shared);
    EsoReleaseTextureList(&first);
    EXPECT_EQ(cache->GetRefCount(u"flame.png"), 1u);
    EXPECT_TRUE(EsoGetTexture(shared)->m_Used);
    EsoReleaseTextureList(&second);
    EXPECT_EQ(cache->GetRefCount(u"flame.png"), 0u);
    EXPECT_FALSE(EsoGetTexture(shared)->m_Used);

    // Releasing a name nobody holds is refused.
    EXPECT_EQ(cache->Release(u"flame.png"), E_FAIL);
}

TEST(EsoTextureTest, A300By200PictureGetsA512SquareVideoTexture) {
    CEsoWorld eso;
    WritePicture(eso, "flame.png", 300, 200);
    CESOTextureNameList player;
    CTestTexture* texture = EsoGetTexture(Load(u"flame.png", &player));
    ASSERT_NE(texture, nullptr);
    CVTexture* video = nullptr;
    ASSERT_EQ(texture->CreateVideoTexture(&video, false), S_OK);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetSize(), 512u);
    EXPECT_EQ(video->GetLevels(), 1u);
    ASSERT_EQ(texture->Upload(video), S_OK);
    const std::vector<DWORD> texels = eso.world.gfx.ReadTexture(video->GetTexture());
    ASSERT_EQ(texels.size(), 512u * 512u);
    for (DWORD y : {0u, 77u, 199u}) {
        for (DWORD x : {0u, 150u, 299u}) EXPECT_EQ(texels[y * 512 + x], CImageLoadWorld::KnownArgb(x, y)) << x << "," << y;
    }
    EXPECT_EQ(texture->Upload(nullptr), E_INVALIDARG);
    EXPECT_TRUE(g_Graphics.ReleaseTexture(video));
    EsoReleaseTextureList(&player);
}

TEST(EsoTextureTest, LimitsAndFailuresAreLoggedAndRefused) {
    CEsoWorld eso;
    eso.world.Write("ef/broken.png", Tools::Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'});
    CESOTextureNameList player;

    // A picture that does not decode: its text, -1, and the reference stays for the list to return.
    EXPECT_EQ(Load(u"broken.png", &player), -1);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "テクスチャのロードに失敗しました。"), 1u);
    EXPECT_EQ(EsoTextureCache()->GetRefCount(u"broken.png"), 1u);
    EsoReleaseTextureList(&player);
    EXPECT_EQ(EsoTextureCache()->GetEntryCount(), 0u);

    // Names of 1024 units or more.
    const std::u16string longest(ESO_TEXTURE_NAME_MAX, u'a');
    const std::u16string tooLong(ESO_TEXTURE_NAME_MAX + 1, u'a');
    CTestTexture* out = nullptr;
    EXPECT_EQ(EsoTextureCache()->Acquire(tooLong.c_str(), &out), E_INVALIDARG);
    EXPECT_EQ(Load(tooLong.c_str(), &player), -1);
    EXPECT_EQ(player.GetNameCount(), 0u);
    CTestTexture named;
    EXPECT_EQ(named.SetName(tooLong.c_str()), E_INVALIDARG);
    EXPECT_TRUE(named.m_Name.empty());
    EXPECT_EQ(named.SetName(longest.c_str()), S_OK);
    EXPECT_EQ(named.m_Name.size(), ESO_TEXTURE_NAME_MAX);

    // A full pool, and an index past the slots handed out.
    for (INT i = 0; i < ESO_TEXTURE_POOL_SIZE; ++i) {
        const INT index = EsoAllocTexture();
        ASSERT_EQ(index, i);
        EsoGetTexture(index)->m_Used = true;
    }
    EXPECT_EQ(EsoAllocTexture(), -1);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "テクスチャー確保できません。最大を超えました。"), 1u);
    EXPECT_EQ(EsoGetTexture(ESO_TEXTURE_POOL_SIZE), nullptr);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "テクスチャインデックスが最大より大きいです。"), 1u);
    // A freed slot below the high-water count is handed out again first.
    EsoGetTexture(7)->Release();
    EXPECT_EQ(EsoAllocTexture(), 7);
}

// A 16 x 16 picture loaded into the texture pool: its texture, and its index in `index`.
CTestTexture* LoadSpark(CEsoWorld& eso, CESOTextureNameList* player, INT* index) {
    WritePicture(eso, "spark.png", 16, 16);
    *index = Load(u"spark.png", player);
    return EsoGetTexture(*index);
}

TEST(EsoTextureTest, DeviceLossAndResetReleaseAndRestoreObjectTextures) {
    CEsoWorld eso;
    CESOTextureNameList player;
    INT index = -1;
    CTestTexture* texture = LoadSpark(eso, &player, &index);
    ASSERT_NE(texture, nullptr);
    CTest3DObject* owner = eso.Object();
    CTest3DObject* borrower = eso.Object();
    owner->m_TextureIndex = index;
    ASSERT_EQ(texture->CreateVideoTexture(&owner->m_pVideoTexture, false), S_OK);
    ASSERT_EQ(texture->Upload(owner->m_pVideoTexture), S_OK);
    borrower->m_TextureIndex = index;
    borrower->m_pVideoTexture = owner->m_pVideoTexture;
    borrower->m_Borrowed = true;

    ReleaseAllEsoObjectTextures();
    EXPECT_EQ(owner->m_pVideoTexture, nullptr);
    borrower->m_pVideoTexture = nullptr;  // what the lender's release leaves it, as the player mends it

    RestoreAllEsoObjectTextures();
    ASSERT_NE(owner->m_pVideoTexture, nullptr);
    EXPECT_EQ(borrower->m_pVideoTexture, nullptr);
    EXPECT_EQ(owner->m_pVideoTexture->GetSize(), 16u);
    const std::vector<DWORD> texels = eso.world.gfx.ReadTexture(owner->m_pVideoTexture->GetTexture());
    ASSERT_EQ(texels.size(), 256u);
    EXPECT_EQ(texels[5 * 16 + 9], CImageLoadWorld::KnownArgb(9, 5));
    EsoReleaseTextureList(&player);
}

TEST(EsoTextureTest, DeviceLossReachesTheHighestObjectWhenTheOnesBelowAreFreed) {
    CEsoWorld eso;
    CTest3DObject* below[] = {eso.Object(), eso.Object(), eso.Object()};
    CTest3DObject* top = eso.Object();
    for (CTest3DObject* object : below)
        EsoUnUseObject(object);
    CESOTextureNameList player;
    INT index = -1;
    CTestTexture* texture = LoadSpark(eso, &player, &index);
    ASSERT_NE(texture, nullptr);
    top->m_TextureIndex = index;
    ASSERT_EQ(texture->CreateVideoTexture(&top->m_pVideoTexture, false), S_OK);

    ReleaseAllEsoObjectTextures();
    EXPECT_EQ(top->m_pVideoTexture, nullptr);
    RestoreAllEsoObjectTextures();
    EXPECT_NE(top->m_pVideoTexture, nullptr);
    EsoReleaseTextureList(&player);
}

}  // namespace
