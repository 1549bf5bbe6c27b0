// The scene model (name tables, links, selection, bounds, the draw list) and its textures from
// the companion pack, loose and archived, at once and through the job worker.
#include <gtest/gtest.h>

#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/vgs/VGSQWScene.h"
#include "Platform/win/CodePage.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VgsKit.h"
#include "tools/lib/PavoWriter.h"

namespace {

using TestSupport::CImageLoadWorld;
using TestSupport::CTempDir;
using TestSupport::ParseVgsBytes;
using TestSupport::VgsBytes;

TEST(VGSceneTest, SelectionCopiesBoundsAndDrawOrder) {
    CTempDir dir;
    CVGScene scene;
    ASSERT_EQ(ParseVgsBytes(dir, VgsBytes(R"(
camera wide
camera close
mesh unit
  vertex 0 0 0  0 1 0  0xFFFFFFFF  0 0
  vertex 1 1 1  0 1 0  0xFFFFFFFF  1 1
object c
  mesh unit
  order 1
object a
  mesh unit
  order 2
  position 10 0 0
  scale 2 2 2
object b
  mesh unit
  order 1
object d
  mesh missing
)"),
                            &scene),
              S_OK);
    // No camera is Active: none, though the cameras are there by position.
    EXPECT_EQ(scene.GetCamera(-1), nullptr);
    ASSERT_NE(scene.GetCamera(1), nullptr);
    EXPECT_EQ(std::u16string(scene.GetCamera(1)->GetName()), u"wide");  // name order
    scene.GetCamera(0)->m_Flags |= VGS_ACTIVE;
    EXPECT_EQ(scene.GetCamera(-1), scene.GetCamera(0));

    WORD x = 0, y = 0, z = 0;
    scene.SetRepeatCount(3, 2, 4);
    scene.GetRepeatCount(&x, &y, &z);
    EXPECT_EQ(x + y * 10 + z * 100, 111);
    float low = -1, high = -1;
    scene.GetBoundsX(&low, &high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 0.0f);

    scene.Prepare();
    scene.SetRepeatCount(3, 0, -2);
    scene.GetRepeatCount(&x, &y, &z);
    EXPECT_EQ(x + y * 10 + z * 100, 113);
    scene.GetBoundsX(&low, &high);
    EXPECT_FLOAT_EQ(low, 0.0f);
    EXPECT_FLOAT_EQ(high, 12.0f);  // "a" at 10, twice the unit's size

    // drawOrder first, name order among equals; an object without its mesh is listed all the same.
    std::u16string order;
    for (const CVGSObject* object : scene.GetDrawList()) order += object->GetName();
    EXPECT_EQ(order, u"dbca");
    EXPECT_EQ(scene.m_Objects.names.Find(u"d")->m_pMesh, nullptr);
    EXPECT_EQ(scene.m_Objects.names.Find(u"a")->m_pMesh, scene.m_Meshes.names.Find(u"unit"));
}

TEST(VGSceneTest, ThePackIsNamedByTheSceneFilesBaseName) {
    EXPECT_EQ(VGSPackName(u"d\\x.vgs"), u"x.vyk");
    EXPECT_EQ(VGSPackName(u"/data/scenes/lamp.square.vgs"), u"lamp.square.vyk");
    EXPECT_EQ(VGSPackName(u"plain"), u"plain.vyk");
}

// Materials: two name one picture (one with a folder part), one uses it on stage 1, one names a
// picture with its stage-0 bit clear.
constexpr const char* kTextured = R"(
material first
  flags 0x1B
  texture0 tex\a.png
material second
  flags 0x1B
  texture0 a.png
material layered
  flags 0x1F
  texture0 b.png
  texture1 a.png
material plain
  flags 0x19
  texture0 only.png
mesh m
  vertex 0 0 0  0 1 0  0xFFFFFFFF  0 0
  subset first
  triangle 0 0 0
object o
  mesh m
)";

struct SSceneFiles {
    std::u16string looseScene;  // the scene file's full path
};

// The scene loose at <data>/d/x.vgs with its pack <data>/x.vyk, and both in <data>/vgs.arc.
SSceneFiles WriteSceneFiles(CImageLoadWorld& world, const std::string& source, const Tools::SVykContainer& pack) {
    const Tools::Bytes scene = VgsBytes(source);
    world.dir.Write("d/x.vgs", std::string(scene.begin(), scene.end()));
    world.WriteVyk("x.vyk", pack);
    Tools::SVykContainer keyed = pack;
    keyed.keyName = "x.vyk";
    Tools::Bytes packBytes;
    EXPECT_TRUE(Tools::BuildVykContainer(keyed, &packBytes));
    EXPECT_TRUE(Tools::WritePavoArchive(world.dir.File("vgs.arc").string(),
                                        {{u"d\\x.vgs", scene}, {u"x.vyk", packBytes}}, {}));
    return {world.dir.U16() + u"/d/x.vgs"};
}

// Loads and waits until every texture is in, then makes the video textures.
void LoadReady(CVGSQWScene* scene, const WCHAR* archive, const WCHAR* file, bool synchronous) {
    ASSERT_EQ(scene->Load(archive, file, false, synchronous), S_OK);
    HRESULT hr = E_FAIL;
    if (!synchronous) {
        ASSERT_EQ(g_ThreadWorker.Wait(THREAD_JOB_ALL), TJ_OK);
        // The poll that collects the finished jobs answers not yet.
        EXPECT_FALSE(scene->IsTextureLoadDone(&hr));
        EXPECT_EQ(hr, S_OK);
    }
    ASSERT_TRUE(scene->IsTextureLoadDone(&hr));
    EXPECT_EQ(hr, S_OK);
    ASSERT_EQ(scene->CreateTextures(), S_OK);
}

TEST(VGSceneTest, TexturesLoadLooseAndArchivedAtOnceAndByJobs) {
    CImageLoadWorld world;
    const SSceneFiles files = WriteSceneFiles(world, kTextured, TestSupport::VgsPack({"tex\\a.png", "b.png", "only.png"}));
    struct SCase {
        const char* what;
        const WCHAR* archive;
        std::u16string file;
        bool synchronous;
    } cases[] = {
        {"loose at once", nullptr, files.looseScene, true},
        {"loose by jobs", nullptr, files.looseScene, false},
        {"archived at once", u"vgs.arc", u"d\\x.vgs", true},
        {"archived by jobs", u"vgs.arc", u"d\\x.vgs", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVGSQWScene scene;
        LoadReady(&scene, c.archive, c.file.c_str(), c.synchronous);
        CVGSTextureSet* set = scene.GetTextureSet();
        ASSERT_EQ(set->GetCount(), 2u);  // a.png once, b.png; only.png's material has no stage 0
        const CVGSMaterial* first = scene.m_Materials.names.Find(u"first");
        const CVGSMaterial* second = scene.m_Materials.names.Find(u"second");
        const CVGSMaterial* layered = scene.m_Materials.names.Find(u"layered");
        ASSERT_NE(first->m_pTexture[0], nullptr);
        EXPECT_EQ(first->m_pTexture[0], second->m_pTexture[0]);
        EXPECT_EQ(layered->m_pTexture[1], first->m_pTexture[0]);
        EXPECT_EQ(layered->m_pTexture[0], set->Find(u"b.png"));
        EXPECT_EQ(scene.m_Materials.names.Find(u"plain")->m_pTexture[0], nullptr);
        EXPECT_NE(first->m_pTexture[0]->GetD3DTexture(), nullptr);
        const auto pixels = CImageLoadWorld::Pixels(*set->Find(u"a.png")->GetSystemTexture());
        EXPECT_EQ(pixels[1 * 8 + 3], CImageLoadWorld::KnownArgb(3, 1));

        // Released video textures come back from the system copies.
        ASSERT_EQ(scene.ReleaseTextures(), S_OK);
        EXPECT_EQ(first->m_pTexture[0]->GetD3DTexture(), nullptr);
        EXPECT_TRUE(set->Find(u"a.png")->GetVideoTexture()->IsTempReleased());
        ASSERT_EQ(scene.CreateTextures(), S_OK);
        EXPECT_NE(first->m_pTexture[0]->GetD3DTexture(), nullptr);
        EXPECT_FALSE(set->Find(u"a.png")->GetVideoTexture()->IsTempReleased());
    }
}

TEST(VGSceneTest, AMissingTextureFailsBeforeAnyJobAndLeavesThePause) {
    CImageLoadWorld world;
    const SSceneFiles files = WriteSceneFiles(world, kTextured, TestSupport::VgsPack({"a.png"}));
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        if (paused) g_ThreadWorker.Pause();
        CVGSQWScene scene;
        EXPECT_EQ(scene.Load(nullptr, files.looseScene.c_str(), false, false), HR_ENTRY_NOT_FOUND);
        EXPECT_EQ(g_ThreadWorker.IsPaused(), paused);
        CVGSTextureSet* set = scene.GetTextureSet();
        ASSERT_EQ(set->GetCount(), 2u);
        for (DWORD i = 0; i < set->GetCount(); ++i) EXPECT_EQ(set->GetAt(i)->GetJobId(), VGS_NO_JOB);
        EXPECT_FALSE(g_ThreadWorker.IsBusy());
        g_ThreadWorker.Resume();
    }
    EXPECT_TRUE(world.log.HasRecord("Index Search Errpr"));
}

TEST(VGSceneTest, ADecodeErrorReachesThePoll) {
    CImageLoadWorld world;
    Tools::SVykContainer pack = TestSupport::VgsPack({"a.png", "b.png"});
    // Its header tells the size, so the picture is found; its pixel data does not decode.
    Tools::Bytes broken = CImageLoadWorld::KnownPng(8, 8);
    for (size_t i = 45; i < 53; ++i) broken[i] ^= 0x5A;
    pack.images[1].chunks.back() = Tools::VykPictureChunk(broken);
    const SSceneFiles files = WriteSceneFiles(world, kTextured, pack);
    CVGSQWScene scene;
    ASSERT_EQ(scene.Load(nullptr, files.looseScene.c_str(), false, false), S_OK);
    ASSERT_EQ(g_ThreadWorker.Wait(THREAD_JOB_ALL), TJ_OK);
    for (int poll = 0; poll < 2; ++poll) {
        HRESULT hr = S_OK;
        EXPECT_FALSE(scene.IsTextureLoadDone(&hr));
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    }
    EXPECT_TRUE(world.log.HasRecord("Handler Error"));
    // The picture that is in gets its video texture; the broken one none.
    EXPECT_EQ(scene.CreateTextures(), S_OK);
    EXPECT_NE(scene.m_Materials.names.Find(u"first")->m_pTexture[0]->GetD3DTexture(), nullptr);
    EXPECT_EQ(scene.m_Materials.names.Find(u"layered")->m_pTexture[0]->GetD3DTexture(), nullptr);
}

}  // namespace
