// The battle field's two scenes over a small "btf.arc" of the test's data folder: a field with
// its own light and glow and the chain's, a bare one without either, and a broken one.
#include "Game/battlepart/battlecommon/BattleBG.h"

#include <gtest/gtest.h>

#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/ExitError.h"
#include "Platform/win/CodePage.h"
#include "tests/support/EventWait.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VgsKit.h"

namespace {

const char* const kGround = R"(
material stone
  flags 0xB015B
  texture0 stone.png
mesh ground
  subset stone
  shape plane 2000 1000 uv 4 2
object ground
  mesh ground
  position 0 0 0
camera view
  flags 1
)";

// The entries with flags 1 are the ones the scene takes as its own on loading. Those with flags 0
// are there to be picked by name through SetLightAndBloom().
const char* const kLights = R"(
light night
  flags 1
light chainLight
  flags 0
bloom glow
  flags 1
bloom chainBloom
  flags 0
)";

// The tests share the global g_BattleBG, so they hand its state on unless the destructor resets
// it. Scenes are loaded by Load() from files the constructor has written.
class BattleBGTest : public ::testing::Test {
protected:
    BattleBGTest() {
        // The archive as a folder of the data folder.
        const auto write = [this](const std::string& name, const Tools::Bytes& bytes) {
            world.dir.Write("btf/" + name, std::string(bytes.begin(), bytes.end()));
        };
        write("lit.vgs", TestSupport::VgsBytes(std::string(kGround) + kLights));
        write("bare.vgs", TestSupport::VgsBytes(kGround));
        // The broken scene gets no texture pack below, since its load is expected to fail before
        // textures matter.
        write("broken.vgs",
              TestSupport::VgsBytes(
                  kGround, Tools::SVgsFaults{.truncate = 40, .flipNameOf = {}, .dropObjects = false}));
        for (const char* pack : {"btf/lit.vyk", "btf/bare.vyk"})
            world.WriteVyk(pack, TestSupport::VgsPack({"stone.png"}));
    }
    ~BattleBGTest() override {
        g_BattleBG.Release();
        // Goes back to index 0, because a test that ends on scene 1 would otherwise leave the next
        // one with that scene as the current one.
        g_BattleBG.SelectScene(0, false);
        ResetExitErrorReport();
    }
    // The scene loaded into the index, its textures made.
    void Load(const WCHAR* name, LONG index) {
        ASSERT_EQ(g_BattleBG.LoadScene(name, index), S_OK);
        // Starts as a failure, so S_OK afterwards shows that the query has written it.
        HRESULT error = E_FAIL;
        // The textures come from the thread worker: each round waits for its jobs and then asks
        // again. UpdateTextures() follows only once they are loaded. A failed ASSERT here leaves
        // Load() alone, and the calling test runs on.
        ASSERT_TRUE(TestSupport::StepUntil([&] { return IsFieldSceneTextureLoaded(index, &error); },
                                           [] { g_ThreadWorker.Wait(THREAD_JOB_ALL); }));
        ASSERT_EQ(error, S_OK);
        ASSERT_EQ(g_BattleBG.UpdateTextures(index), S_OK);
    }
    static std::string Name(const SBattleBGElement& e) { return Platform::Utf16ToUtf8(e.name); }
    static std::string Active(CVGSElement* e) { return e ? Platform::Utf16ToUtf8(e->GetName()) : "(none)"; }

    TestSupport::CImageLoadWorld world;
};

TEST_F(BattleBGTest, TheRecordsKeepWhatTheSceneChoseAndTheChainLightingGoesBackToIt) {
    struct SCase {
        const WCHAR* scene;
        const char* light;
        const char* bloom;
        bool bloomAfterRestore;
    };
    // An empty name stands for a scene that chose nothing; the checks below test its first
    // character, which is then zero.
    for (const SCase& c : {SCase{u"lit.vgs", "night", "glow", true}, SCase{u"bare.vgs", "", "", false}}) {
        SCOPED_TRACE(Platform::Utf16ToUtf8(c.scene));
        Load(c.scene, 0);
        EXPECT_EQ(Name(g_BattleBG.GetLightRecord(0)), c.light);
        EXPECT_EQ(Name(g_BattleBG.GetBloomRecord(0)), c.bloom);
        EXPECT_EQ(g_BattleBG.GetLightRecord(0).enabled, *c.light ? 1u : 0u);
        EXPECT_EQ(g_BattleBG.GetBloomRecord(0).enabled, *c.bloom ? 1u : 0u);
        CVGSQWScene* scene = g_BattleBG.GetCurrentScene();
        ASSERT_EQ(g_BattleBG.SetLightAndBloom(u"chainLight", u"chainBloom"), S_OK);
        // Bloom goes on in the bare scene too, although it holds no element called chainBloom.
        // That is why the names are compared for the lit scene only.
        EXPECT_TRUE(scene->IsBloomOn());
        if (*c.light) {
            EXPECT_EQ(Active(scene->GetLight(-1)), "chainLight");
            EXPECT_EQ(Active(scene->GetBloom(-1)), "chainBloom");
        }
        ASSERT_EQ(g_BattleBG.RestoreLightAndBloom(), S_OK);
        // Restoring brings back the recorded state and does not just switch bloom off: lit keeps
        // it on with glow, bare returns to off.
        EXPECT_EQ(scene->IsBloomOn(), c.bloomAfterRestore);
        if (*c.light) {
            EXPECT_EQ(Active(scene->GetLight(-1)), c.light);
            EXPECT_EQ(Active(scene->GetBloom(-1)), c.bloom);
        }
        WORD x = 0, y = 0, z = 0;
        scene->GetRepeatCount(&x, &y, &z);
        EXPECT_EQ(x, 2);
        EXPECT_EQ(y, 1);
        EXPECT_EQ(z, 1);
    }
}

TEST_F(BattleBGTest, LoadingTheSecondSceneKeepsTheFirstShownWithItsNames) {
    Load(u"lit.vgs", 0);
    Load(u"bare.vgs", 1);
    // Loading into index 1 leaves the selection alone; only SelectScene() moves it, and
    // BATTLE_BG_CURRENT then follows.
    EXPECT_EQ(g_BattleBG.GetCurrentIndex(), 0);
    EXPECT_EQ(Name(g_BattleBG.GetLightRecord(0)), "night");
    EXPECT_EQ(Name(g_BattleBG.GetBloomRecord(0)), "glow");
    EXPECT_EQ(Name(g_BattleBG.GetLightRecord(1)), "");
    ASSERT_EQ(g_BattleBG.SelectScene(1, false), S_OK);
    EXPECT_EQ(g_BattleBG.GetCurrentScene(), g_BattleBG.GetScene(1));
    EXPECT_EQ(g_BattleBG.GetScene(BATTLE_BG_CURRENT), g_BattleBG.GetScene(1));
}

TEST_F(BattleBGTest, BadIndexesAndBrokenScenesAreReported) {
    // The scenes have the indexes 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(g_BattleBG.UpdateTextures(2), E_INVALIDARG);
    EXPECT_TRUE(world.log.HasRecord("Invalid Argument."));
    EXPECT_EQ(g_BattleBG.SelectScene(2, false), E_INVALIDARG);
    EXPECT_EQ(g_BattleBG.LoadScene(u"lit.vgs", 2), E_INVALIDARG);
    EXPECT_EQ(g_BattleBG.LoadScene(nullptr, 0), E_INVALIDARG);
    EXPECT_FALSE(IsFieldSceneTextureLoaded(2));

    // A good load first fills the light record with "night", so the empty name after the broken
    // load shows that a failure clears the old record as well.
    Load(u"lit.vgs", 0);
    for (const WCHAR* name : {u"broken.vgs", u"missing.vgs"}) {
        const std::string text = "Failed of Load Scene. [" + Platform::Utf16ToUtf8(name) + "]";
        SCOPED_TRACE(text);
        EXPECT_TRUE(FAILED(g_BattleBG.LoadScene(name, 0)));
        EXPECT_TRUE(world.log.HasRecord(text));
        EXPECT_EQ(Name(g_BattleBG.GetLightRecord(0)), "") << "a scene that failed keeps no records";
        EXPECT_FALSE(g_BattleBG.GetScene(0)->IsLoaded());
    }
}

}  // namespace
