// The theater's stage: new actors, starting one, ids in use and missing, the anchor, the draw
// order by distance from the eye, and the scene's camera following the actors' camera.
#include <gtest/gtest.h>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterTask.h"
#include "tests/support/EsoKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LogLines.h"
#include "tests/support/VgsKit.h"
#include "tools/lib/VykWriter.h"

namespace {

using AdvPart::CAdvTheaterEso;
using AdvPart::CAdvTheaterPlayer;
using TestSupport::CEsoWorld;
using TestSupport::EsoPart;

// A 100 x 60 rectangle on layer 0 for the whole part, a 64 x 64 one on layer 1 (the picture's
// part), and from 0.5 s an object that raises the line marker.
const std::string kActor = EsoPart(2, "0 0 0 object 0 0 0 0 0 100 60 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                                      "1 0 0 object 0 0 0 0 0 64 64 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                                      "2 0.5 0.5 object 0 0 0 0 0 8 8 1 0 \"\" 0 1 1 1 1 65536 -1 -1 0\n");

// Gives each test a reset player, an animation and a picture on disk. Actors are created by the
// tests themselves, since ids and pictures differ between them.
class AdvTheaterPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const Tools::Bytes actor = TestSupport::EsoBytes(kActor);
        eso.world.dir.Write("atcp/actor.eso", std::string(actor.begin(), actor.end()));
        // The picture carries an origin of 10, 40, which the first test finds again in the
        // position of the part's corners.
        const Tools::Bytes face = Tools::VykWithOrigin(TestSupport::CImageLoadWorld::KnownPng(32, 32), 10, 40);
        eso.world.dir.Write("atsg/face.png", std::string(face.begin(), face.end()));
        SetEsoArchive(u"atsg.arc", u"atcp");
        ASSERT_EQ(player.Reset(), S_OK);
    }

    // The result is null when the creation failed. That failure is recorded but does not stop the
    // test, so callers check the pointer before they use it.
    CAdvTheaterEso* Create(DWORD id, const WCHAR* image = nullptr) {
        EXPECT_EQ(player.CreateEso(id, u"actor.eso", u"p", image, false, false, false), S_OK);
        return player.FindEso(id);
    }

    // The player's drawing inside a scene, as the theater task draws it.
    HRESULT DrawFrame() {
        EXPECT_EQ(g_Graphics.BeginScene(), S_OK);
        const HRESULT hr = player.Draw();
        // The scene is closed before the result is returned, so a failed draw does not leave it
        // open for the next frame.
        g_Graphics.EndScene();
        return hr;
    }

    // Outlives the player, being declared first; the player's actors go while this world still
    // stands.
    CEsoWorld eso;
    CAdvTheaterPlayer player;
};

TEST_F(AdvTheaterPlayerTest, NewActorIsHiddenStillAndAtTheTheaterOrigin) {
    // The cast gives both list elements one type; a bare nullptr would keep the compiler from
    // deducing it.
    for (const WCHAR* image : {static_cast<const WCHAR*>(nullptr), u"face.png"}) {
        SCOPED_TRACE(image ? "with a picture" : "without a picture");
        CAdvTheaterEso* actor = Create(image ? 2 : 1, image);
        ASSERT_NE(actor, nullptr);
        EXPECT_FALSE(actor->IsVisible());
        EXPECT_FALSE(actor->IsPlaying());
        EXPECT_EQ(actor->GetOpacity(), 0.0f);
        // Starts at -1 so that a getter that succeeds without writing cannot pass for the expected
        // zeros.
        float x = -1, y = -1, z = -1;
        ASSERT_EQ(actor->GetPosition(&x, &y, &z), S_OK);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 128.0f);
        EXPECT_EQ(z, 0.0f);
        // Showing the actor is enough to take its opacity from 0 to 255; no separate call sets it.
        ASSERT_EQ(actor->SetVisible(true), S_OK);
        EXPECT_EQ(actor->GetOpacity(), 255.0f);
    }
    // The picture sits on part 1 with its origin: 10 pixels to the right of the part's centre.
    CTest3DObject* part = EsoGetObject(player.FindEso(2)->GetPlayer().GetLayerObject(1));
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->m_PivotFixed);
    EXPECT_GE(part->m_TextureIndex, 0);
    // The mean of two opposite corners is the centre of the quad.
    EXPECT_FLOAT_EQ((part->m_Quad[0].x + part->m_Quad[3].x) / 2, 10.0f);
    EXPECT_FLOAT_EQ((part->m_Quad[0].y + part->m_Quad[3].y) / 2, -20.0f);
}

TEST_F(AdvTheaterPlayerTest, StartUpdatesAtOnceAndTheLineMarkerIsReported) {
    TestSupport::LogCapture log;
    CAdvTheaterEso* actor = Create(7);
    ASSERT_NE(actor, nullptr);
    EXPECT_FALSE(actor->IsCameraLive());
    ASSERT_EQ(actor->Start(), S_OK);
    EXPECT_TRUE(actor->IsPlaying());
    EXPECT_TRUE(actor->IsCameraLive()) << "the start ran an update while playing";
    // 500 ms is the moment at which the animation's third object, the one with the marker, begins.
    ASSERT_EQ(actor->Update(500), S_OK);
    EXPECT_TRUE(actor->IsLineReached());
    // Exactly one line: the marker is logged with the actor's id and not repeated.
    EXPECT_EQ(TestSupport::CountLines(log, "台詞 : Eso=7"), 1u);
    ASSERT_EQ(actor->Update(33), S_OK);
    EXPECT_FALSE(actor->IsLineReached()) << "cleared by the next update";
    // A stopped actor keeps its frame and raises nothing.
    actor->Stop();
    // Taken after the stop, so that any movement during the next 500 ms would show.
    const INT frame = actor->GetPlayer().GetFrame();
    ASSERT_EQ(actor->Update(500), S_OK);
    EXPECT_EQ(actor->GetPlayer().GetFrame(), frame);
}

TEST_F(AdvTheaterPlayerTest, IdsInUseAndMissingAreRefused) {
    CAdvTheaterEso* first = Create(3);
    // Asks for looping, unlike the first creation, so the check on IsLooping shows that a refused
    // call does not alter the existing actor.
    EXPECT_EQ(player.CreateEso(3, u"actor.eso", u"p", nullptr, true, false, false), AdvPart::E_THEATER_ESO_EXISTS);
    EXPECT_EQ(player.FindEso(3), first) << "the actor under the id stays";
    EXPECT_FALSE(first->IsLooping());
    EXPECT_EQ(player.DeleteEso(4), AdvPart::E_THEATER_NO_ESO);
    EXPECT_EQ(player.DeleteEso(3), S_OK);
    EXPECT_EQ(player.FindEso(3), nullptr);
    // Id 3 is free again after the deletion, so the refusal comes from the null file name and not
    // from the id.
    EXPECT_EQ(player.CreateEso(3, nullptr, u"p", nullptr, false, false, false), E_INVALIDARG);
}

TEST_F(AdvTheaterPlayerTest, AnchorIsReachedByItsIdOrByAnyWhenZero) {
    const struct {
        INT anchor;  // -1: none set
        DWORD id;
        bool reached;
    } cases[] = {{-1, 0, false}, {-1, 5, false}, {0, 0, true}, {0, 5, true},
                 {0, 0xFFFFFFFF, true}, {5, 5, true}, {5, 6, false}, {5, 0, false}};
    for (const auto& c : cases) {
        // The anchor of the previous case would otherwise remain for the cases that set none.
        player.ClearAnchor();
        if (c.anchor >= 0) player.SetAnchor(c.anchor);
        EXPECT_EQ(player.HasAnchor(), c.anchor >= 0);
        EXPECT_EQ(player.IsAnchorReached(c.id), c.reached) << "anchor " << c.anchor << ", id " << c.id;
    }
}

TEST_F(AdvTheaterPlayerTest, ActorsDrawFarthestFromTheEyeFirst) {
    // The eye stands at z -750 (the shared camera's default).
    const struct {
        DWORD id;
        float z;
    } actors[] = {{1, 0}, {2, -500}, {3, 300}};
    // x and y are the same for all three, so z alone decides. From -750 the distances are 750 for
    // id 1, 250 for id 2 and 1050 for id 3, which gives 3, 1, 2 and not the order of creation.
    for (const auto& a : actors) {
        ASSERT_NE(Create(a.id), nullptr);
        ASSERT_EQ(player.FindEso(a.id)->SetPosition(0, 128, a.z), S_OK);
    }
    // The order is read after a frame has been drawn with the actors in their new places.
    ASSERT_EQ(DrawFrame(), S_OK);
    const std::vector<CAdvTheaterEso*>& order = player.GetDrawOrder();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->GetId(), 3u);
    EXPECT_EQ(order[1]->GetId(), 1u);
    EXPECT_EQ(order[2]->GetId(), 2u);
    // The first child of the scene root draws last: the nearest.
    const CTreeObjectLink* first = EsoGetSceneRoot()->m_DrawLink.m_pFirstChild;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_pOwner, player.FindEso(2)->GetPlayer().GetRootObject());
}

TEST_F(AdvTheaterPlayerTest, SceneCameraFollowsTheActorsCamera) {
    // Asking to show a scene before one is loaded has to leave it hidden.
    player.ShowScene(true);
    EXPECT_FALSE(player.IsSceneShown()) << "no scene was asked for";
    const Tools::Bytes scene = TestSupport::VgsBytes("camera stage\n  flags 1\n  fov 0.75\n  near 1\n  far 5000\n");
    eso.world.dir.Write("btf/square.vgs", std::string(scene.begin(), scene.end()));
    eso.world.WriteVyk("btf/square.vyk", TestSupport::VgsPack({"unused.png"}));
    ASSERT_EQ(player.LoadScene(u"square", false), S_OK);
    // 1 means that the load is still going on. Success and failure both leave the loop, and the
    // limit of 100 polls keeps a stuck load from hanging the test.
    HRESULT hr = 1;
    for (int poll = 0; poll < 100 && hr == 1; ++poll) {
        // Waits for the worker's jobs, so that each poll finds their work done instead of
        // spinning.
        g_ThreadWorker.Wait(THREAD_JOB_ALL);
        hr = player.FinishSceneLoad();
    }
    ASSERT_EQ(hr, S_OK);
    player.ShowScene(true);
    ASSERT_TRUE(player.IsSceneShown());
    // Eye and target are then given by hand, away from their defaults, so a scene camera that was
    // not updated would be noticed.
    EsoCamera()->SetManual(true);
    EsoCamera()->SetEye(40, 30, -600);
    EsoCamera()->SetTarget(10, 20, 0);
    ASSERT_EQ(DrawFrame(), S_OK);
    CVGSCamera* camera = player.GetScene().GetCamera(-1);
    ASSERT_NE(camera, nullptr);
    D3DXVECTOR3 eye, target, offset;
    camera->GetEye(&eye, true);
    camera->GetTarget(&target, true);
    camera->GetOffset(&offset);
    // Compared with the shared camera's computed eye, not with the numbers set above, because the
    // computed position is the one the scene has to match.
    const D3DXVECTOR3 shared = EsoCamera()->m_ComputedEye;
    EXPECT_NEAR(eye.x, shared.x, 1e-3);
    EXPECT_NEAR(eye.y, shared.y, 1e-3);
    EXPECT_NEAR(eye.z, shared.z, 1e-3);
    EXPECT_NEAR(target.x, EsoCamera()->m_ComputedTarget.x, 1e-3);
    EXPECT_NEAR(target.z, EsoCamera()->m_ComputedTarget.z, 1e-3);
    EXPECT_EQ(offset.x, 0.0f);
    // The same height of 128 at which new actors stand.
    EXPECT_EQ(offset.y, 128.0f);
    EXPECT_EQ(offset.z, 0.0f);
    player.UnloadScene();
    EXPECT_FALSE(player.IsSceneShown());
}

// The theater's end (its task's work going) frees its own actors only: an effect's player of the
// same animation, sharing the picture's texture, keeps its objects and its reference and draws.
TEST_F(AdvTheaterPlayerTest, AnotherEsoPlayerSurvivesTheTheatersEnd) {
    // Stands outside the theater and takes its picture first, so it holds one reference of its own
    // before any actor exists.
    CTestESOPlay effect;
    ASSERT_EQ(effect.Init(false), S_OK);
    ASSERT_EQ(effect.Load(u"actor.eso", u"p"), S_OK);
    effect.Update(0);
    ASSERT_EQ(effect.SetPartTexture(u"face.png", 1), S_OK);
    {
        // Lives in an inner block so that its destructor runs in the middle of the test, with the
        // effect still alive.
        AdvPart::CTWork_AdvTheater theater;
        ASSERT_EQ(theater.Setup(nullptr), S_OK);
        auto* stage = static_cast<CAdvTheaterPlayer*>(theater.player);
        ASSERT_EQ(stage->CreateEso(1, u"actor.eso", u"p", u"face.png", false, false, false), S_OK);
        ASSERT_EQ(stage->CreateEso(2, u"actor.eso", u"p", nullptr, false, false, false), S_OK);
        ASSERT_EQ(stage->FindEso(1)->Start(), S_OK);
        // One reference is the effect's and one is actor 1's; actor 2 was created without a
        // picture.
        EXPECT_EQ(EsoTextureCache()->GetRefCount(u"face.png"), 2u);
    }
    EXPECT_EQ(EsoTextureCache()->GetRefCount(u"face.png"), 1u) << "the effect's reference stays";
    CTest3DObject* root = effect.GetRootObject();
    ASSERT_NE(root, nullptr);
    // Objects freed by mistake would no longer be marked as in use, so both the root and the
    // textured part are checked.
    EXPECT_TRUE(root->m_InUse);
    CTest3DObject* part = EsoGetObject(effect.GetLayerObject(1));
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->m_InUse);
    EXPECT_GE(part->m_TextureIndex, 0);
    // Moves and draws the effect once more, since intact fields alone would not show that it still
    // works.
    effect.Update(100);
    EXPECT_EQ(g_Graphics.BeginScene(), S_OK);
    EXPECT_EQ(effect.Draw(), S_OK);
    g_Graphics.EndScene();
}

}  // namespace
