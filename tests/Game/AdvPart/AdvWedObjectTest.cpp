// The adventure's 3D object: its state and camera, its loading, its sub-animation and what it
// draws, made through the adventure work as the commands make it.
#include "Game/AdvPart/AdvWedObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Common/EffectControl/EsoAnimation.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Game/GameMain/GameObjects.h"
#include "Lib/app/ExitError.h"
#include "Lib/app/ThreadWorker.h"
#include "Platform/win/CodePage.h"
#include "tests/support/AdventureKit.h"
#include "tests/support/Object3DKit.h"

namespace {

using namespace AdvPart;
using TestSupport::CAdvWorld;

class AdvWedObjectTest : public ::testing::Test {
protected:
    AdvWedObjectTest() {
        TestSupport::WriteObject3DScene(world.ui.dir, "sq");
        EXPECT_TRUE(world.StartCases({}));
    }

    CTWork_AdvWedObject* Object() const {
        CTWork_AdvWedObject* work = nullptr;
        GetTaskWorkAs(world.Work()->Scene().object3D, &work);
        return work;
    }
    // Made, shown and drawn once its pack is in.
    void CreateLoaded(const SAdvWedObjectState* state = nullptr) {
        ASSERT_EQ(world.Work()->Create3DObject(0x03000000, u"sq", state), S_OK);
        ASSERT_EQ(SetShown(world.Work()->Scene().object3D, true), S_OK);
        ASSERT_TRUE(world.FrameUntilJobsDone([&] { return Object() && Object()->loaded; }));
    }

    CAdvWorld world;
};

TEST_F(AdvWedObjectTest, ANewObjectLooksFromAboveTheOriginAtIt) {
    CreateLoaded();
    SAdvWedObjectState state{};
    ASSERT_EQ(GetState(world.Work()->Scene().object3D, &state), S_OK);
    const float expected[] = {0, 0, 1000, 0, 0, 0, 45, 50, 40000};
    for (DWORD i = 0; i < 9; ++i)
        EXPECT_EQ(GetWedStateFloat(state, WED_STATE_EYE + i), expected[i]) << i;
    CVGSCamera* camera = Object()->scene.GetCamera(-1);
    ASSERT_NE(camera, nullptr);
    D3DXVECTOR3 eye, target;
    camera->GetEye(&eye, true);
    camera->GetTarget(&target, true);
    EXPECT_EQ(eye.z, 1000.0f);
    EXPECT_EQ(eye.x + eye.y + target.x + target.y + target.z, 0.0f);
    EXPECT_EQ(world.Work()->Save().object3DPresent, 1);
    EXPECT_EQ(std::u16string(world.Work()->Save().object3DName), u"sq");
    EXPECT_EQ(world.Work()->Save().object3DShown, 0) << "made hidden; the show command sets the byte";
}

TEST_F(AdvWedObjectTest, IsLoadingAnswersDoneOneFrameBeforeTheSceneIsPrepared) {
    g_ThreadWorker.Pause();
    ASSERT_EQ(world.Work()->Create3DObject(0x03000000, u"sq"), S_OK);
    CTaskInfo* task = world.Work()->Scene().object3D;
    world.Frame();  // the new task's first move
    EXPECT_EQ(IsLoading(task), 1) << "the pack loads through the job worker";
    EXPECT_FALSE(Object()->loaded);
    g_ThreadWorker.Resume();
    ASSERT_EQ(g_ThreadWorker.Wait(THREAD_JOB_ALL), TJ_OK);
    IsLoading(task);  // the poll that collects the finished jobs
    EXPECT_EQ(IsLoading(task), 0);
    EXPECT_FALSE(Object()->loaded);
    EXPECT_EQ(Object()->phase, WED_PHASE_LOADING);
    world.Frame();
    EXPECT_TRUE(Object()->loaded);
    EXPECT_EQ(Object()->phase, WED_PHASE_LOADED);
    WORD x = 0, y = 0, z = 0;
    Object()->scene.GetRepeatCount(&x, &y, &z);
    EXPECT_EQ(x * 100 + y * 10 + z, 211);
}

// Damaged scene data costs the 3D object its scene, not the story: the object is made, answers
// loaded, draws nothing and the log names the file and what failed.
TEST_F(AdvWedObjectTest, DamagedSceneDataCostsTheSceneNotTheStory) {
    const std::string whole = world.ui.dir.Read("ef/sq.vgs");
    world.ui.dir.Write("ef/empty.vgs", "");
    world.ui.dir.Write("ef/cut.vgs", whole.substr(0, whole.size() - 5));
    world.ui.dir.Write("ef/badpack.vgs", whole);
    world.ui.dir.Write("ef/badpack.vyk", "not a picture pack");
    for (const char16_t* name : {u"empty", u"cut", u"badpack"}) {
        const std::string file = Platform::Utf16ToUtf8(name) + ".vgs";
        SCOPED_TRACE(file);
        ASSERT_EQ(world.Work()->Create3DObject(0x03000000, name), S_OK);
        ASSERT_EQ(SetShown(world.Work()->Scene().object3D, true), S_OK);
        ASSERT_TRUE(world.FrameUntilJobsDone([&] { return Object()->phase == WED_PHASE_LOADED; }));
        EXPECT_FALSE(Object()->loaded);
        EXPECT_EQ(IsLoading(world.Work()->Scene().object3D), 0);
        EXPECT_TRUE(world.Frame());
        EXPECT_EQ(world.CountLog("3D object \"" + file + "\" : its "), 1);
        EXPECT_FALSE(HasExitError());
        world.Work()->Remove3DObject();
        world.Frame();
    }
}

TEST_F(AdvWedObjectTest, TheCompiledSubAnimationIsTakenOverTheText) {
    const struct {
        const char* what;
        bool text;
        bool compiled;
        bool found;
        LONG length;
    } cases[] = {
        {"both", true, true, true, 300},
        {"the text alone", true, false, true, 500},
        {"neither", false, false, false, 0},
    };
    CreateLoaded();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "a" + std::to_string(n++);
        if (c.text) TestSupport::WriteSubAnimation(world.ui.dir, name, "KeyFrame 500 { BloomBlur 1 none; }", false);
        if (c.compiled) TestSupport::WriteSubAnimation(world.ui.dir, name, "KeyFrame 300 { BloomBlur 1 none; }", true);
        const std::u16string wide(name.begin(), name.end());
        EXPECT_EQ(SUCCEEDED(LoadSubAnimation(world.Work()->Scene().object3D, wide.c_str(), false)), c.found);
        if (c.found) {
            EXPECT_EQ(Object()->subAnimation.GetLength(), c.length);
            EXPECT_EQ(Object()->subAnimCompiled, c.compiled);
        }
    }
}

TEST_F(AdvWedObjectTest, ASubAnimationStopsAtItsEndOrJumpsThere) {
    CreateLoaded();
    TestSupport::WriteSubAnimation(world.ui.dir, "round", "KeyFrame 100 { CamFov 1000 linear; }", false);
    CTaskInfo* task = world.Work()->Scene().object3D;
    EXPECT_EQ(PlaySubAnimation(task), E_ABORT) << "nothing loaded";
    ASSERT_EQ(LoadSubAnimation(task, u"round", false), S_OK);
    ASSERT_EQ(PlaySubAnimation(task), S_OK);
    EXPECT_TRUE(IsSubAnimationPlaying(task));
    ASSERT_TRUE(world.ui.FrameUntil([&] { return !IsSubAnimationPlaying(task); }, 20));
    EXPECT_TRUE(Object()->subAnimation.IsFinished());
    EXPECT_EQ(Object()->lastAnimTime, 100);

    ASSERT_EQ(PlaySubAnimation(task), S_OK);
    ASSERT_EQ(Object()->subAnimation.Restart(0), S_OK);
    world.Frame();
    ASSERT_TRUE(IsSubAnimationPlaying(task));
    ASSERT_EQ(FinishSubAnimation(task), S_OK);
    EXPECT_FALSE(IsSubAnimationPlaying(task));
    EXPECT_TRUE(Object()->subAnimation.IsFinished());
    EXPECT_EQ(Object()->lastAnimTime, 100) << "at the end at once";
}

// The camera channels move the camera over the animation's time, not at its end, and the state
// that a save keeps follows; a jump to the end puts the camera at the last keys.
TEST_F(AdvWedObjectTest, ASubAnimationsCameraMovesOverItsTimeAndTheStateFollows) {
    CreateLoaded();
    TestSupport::WriteSubAnimation(world.ui.dir, "turn",
                                   "KeyFrame 0 { CamPosition 0 0 100 linear; CamLookAt 0 0 0 linear; }\n"
                                   "KeyFrame 1000 { CamPosition 100 0 0 linear; CamLookAt 10 20 0 linear; }",
                                   false);
    CTaskInfo* task = world.Work()->Scene().object3D;
    const auto eye = [&] {
        D3DXVECTOR3 v;
        Object()->scene.GetCamera(-1)->GetEye(&v, true);
        return v;
    };
    const auto target = [&] {
        D3DXVECTOR3 v;
        Object()->scene.GetCamera(-1)->GetTarget(&v, true);
        return v;
    };
    ASSERT_EQ(LoadSubAnimation(task, u"turn", false), S_OK);
    ASSERT_EQ(PlaySubAnimation(task), S_OK);
    EXPECT_EQ(eye().z, 100.0f) << "the first key from the start";
    ASSERT_TRUE(world.ui.FrameUntil([&] { return Object()->lastAnimTime >= 400; }, 100));
    ASSERT_TRUE(IsSubAnimationPlaying(task));
    const float t = static_cast<float>(Object()->lastAnimTime) / 1000.0f;
    EXPECT_NEAR(eye().x, 100 * t, 0.5f);
    EXPECT_NEAR(eye().z, 100 * (1 - t), 0.5f);
    EXPECT_NEAR(target().y, 20 * t, 0.1f);
    SAdvWedObjectState state{};
    ASSERT_EQ(GetState(task, &state), S_OK);
    EXPECT_EQ(GetWedStateFloat(state, WED_STATE_EYE), eye().x);
    EXPECT_EQ(GetWedStateFloat(state, WED_STATE_LOOK_AT + 1), target().y);

    ASSERT_EQ(FinishSubAnimation(task), S_OK);
    EXPECT_EQ(eye().x, 100.0f);
    EXPECT_EQ(eye().z, 0.0f);
    EXPECT_EQ(target().x, 10.0f);
    ASSERT_EQ(ClearSubAnimation(task), S_OK);
    world.Frame();
    EXPECT_EQ(eye().x, 100.0f) << "the camera stays where the animation left it";
}

// An effect started over the scene keeps to the point the camera looked at: seen from +z the
// scene's x runs to the left, so a pan of 100 along x at a distance of 1000, under the scene's
// field of view of 0.8, moves that point 70.96 pixels to the right (70 once cut to a pixel), and
// the effect with it; once the object is gone the effect stays put.
TEST_F(AdvWedObjectTest, AnEffectOverTheSceneFollowsThePointTheCameraLookedAt) {
    CreateLoaded();
    CTaskInfo* effect = nullptr;
    const SEsoEffectParam param{.loop = 1, .fileName = u"none"};
    ASSERT_EQ(StartEsoEffect(&effect, world.Work()->Task(), 0, 0x04000000, &param), S_OK);
    ASSERT_EQ(AnchorEffectToScene(effect, &world.Work()->Scene().object3D), S_OK);
    CTWork_EsoAnimation* work = nullptr;
    ASSERT_EQ(GetTaskWorkAs(effect, &work), S_OK);
    const auto position = [&] { return work->player.GetRootObject()->m_Matrix.m_Position; };
    world.Frame();
    EXPECT_EQ(position().x, 0.0f);
    CTaskInfo* task = world.Work()->Scene().object3D;
    ASSERT_EQ(SetEye(task, 100, 0, 1000), S_OK);
    ASSERT_EQ(SetLookAt(task, 100, 0, 0), S_OK);
    world.Frame();
    EXPECT_NEAR(position().x, 70.0f, 1.0f);
    EXPECT_EQ(position().y, 0.0f);
    world.Work()->Remove3DObject();
    world.Frame();
    EXPECT_NEAR(position().x, 70.0f, 1.0f) << "kept where it stood";
    EndTask(effect);
}

TEST_F(AdvWedObjectTest, FadeColourKeysFillTheScreenWithTheStatesColour) {
    SAdvWedObjectState state = DefaultWedObjectState();
    state.values[WED_STATE_FILL_COLOUR] = 0xFF00FF00;  // opaque green, red in the low byte
    CreateLoaded(&state);
    world.Frame();
    const auto at = [&](int x, int y) { return world.ui.Screen()[y * 800 + x] & 0xFFFFFF; };
    // Regions clear of the message window and the bar.
    for (int y : {20, 300})
        EXPECT_EQ(at(30, y), TestSupport::OBJECT3D_SCENE_SCREEN & 0xFFFFFF) << "the scene's background";

    TestSupport::WriteSubAnimation(world.ui.dir, "fade", "KeyFrame 100 { FadeColor 0 0 0 255 none; }", false);
    ASSERT_EQ(LoadSubAnimation(world.Work()->Scene().object3D, u"fade", false), S_OK);
    world.Frame();
    for (int y : {20, 300})
        EXPECT_EQ(at(30, y), 0x00FF00u) << "the state's colour, not the key's";
}

TEST_F(AdvWedObjectTest, ASystemScreenReleasesAndRestoresItsTextures) {
    CreateLoaded();
    CVTexture* video = Object()->scene.GetTextureSet()->Find(u"a.png")->GetVideoTexture();
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(world.Work()->ReleaseTextures(true), S_OK);  // forced: the running state leaves it
    EXPECT_TRUE(Object()->texturesReleased);
    world.Frame();
    EXPECT_TRUE(video->IsTempReleased());
    ASSERT_EQ(world.Work()->RestoreTextures(true), S_OK);
    EXPECT_FALSE(Object()->texturesReleased);
    EXPECT_FALSE(video->IsTempReleased());
}

// The adventure over the effects archive the build made for the sample, with the bloom's
// textures the scene draws through.
class AdvWedObjectSampleTest : public ::testing::Test {
protected:
    ~AdvWedObjectSampleTest() override {
        g_BloomTexture[0].Release();
        g_BloomTexture[1].Release();
    }
    bool Start() {
        if (FAILED(g_BloomTexture[0].Create()) || FAILED(g_BloomTexture[1].Create())) {
            ADD_FAILURE() << "no bloom textures";
            return false;
        }
        const char* binDir = std::getenv("TALVONEX_BIN_DIR");
        const std::filesystem::path archive = std::filesystem::path(binDir ? binDir : ".") / "data" / "ef.arc";
        if (!std::filesystem::exists(archive)) {
            ADD_FAILURE() << "the sample is built";
            return false;
        }
        std::filesystem::copy_file(archive, world.ui.dir.File("ef.arc"));
        return world.StartCases({});
    }

    CAdvWorld world;
};

}  // namespace

// The sample's lamp square as the adventure's 3D object, with its camera's turn.
TEST_F(AdvWedObjectSampleTest, TheLampSquareAndItsTurnLoadFromTheEffectsArchive) {
    ASSERT_TRUE(Start());
    ASSERT_EQ(world.Work()->Create3DObject(0xFFFFFF, u"lamp_square"), S_OK);
    CTWork_AdvWedObject* object = nullptr;
    ASSERT_EQ(GetTaskWorkAs(world.Work()->Scene().object3D, &object), S_OK);
    ASSERT_TRUE(world.FrameUntilJobsDone([&] { return object->loaded; }));
    ASSERT_EQ(world.Work()->Set3DSubAnimation(u"square_round", false), S_OK);
    EXPECT_TRUE(object->subAnimCompiled);
    EXPECT_EQ(object->subAnimation.GetLength(), 1900);
    EXPECT_TRUE(object->subAnimation.HasChannel(SUBANIM_CAM_POSITION));
}

// The sample's turn as the player sees it: at its key of 1.3 s the camera stands at that key's eye,
// looking half-way from the lamp's post to the point beside it, and the lantern is lit where that
// camera shows it, while where the first camera showed it only the night remains.
TEST_F(AdvWedObjectSampleTest, HalfWayThroughTheTurnTheLanternStandsWhereTheTurningCameraShowsIt) {
    ASSERT_TRUE(Start());
    SAdvWedObjectState state = DefaultWedObjectState();
    const TestSupport::SObject3DCamera before{{0, 9, -26}, {0, 8, 0}}, halfWay{{10, 10, -24}, {3, 8, 3}};
    for (DWORD i = 0; i < 3; ++i) {
        SetWedStateFloat(&state, WED_STATE_EYE + i, before.eye[i]);
        SetWedStateFloat(&state, WED_STATE_LOOK_AT + i, before.lookAt[i]);
    }
    ASSERT_EQ(world.Work()->Create3DObject(0x100, u"lamp_square", &state), S_OK);
    CTaskInfo* task = world.Work()->Scene().object3D;
    ASSERT_EQ(SetShown(task, true), S_OK);
    CTWork_AdvWedObject* object = nullptr;
    ASSERT_EQ(GetTaskWorkAs(task, &object), S_OK);
    ASSERT_TRUE(world.FrameUntilJobsDone([&] { return object->loaded; }));
    ASSERT_EQ(world.Work()->Set3DSubAnimation(u"square_round", false), S_OK);
    ASSERT_EQ(PlaySubAnimation(task), S_OK);
    for (int i = 0; i < 13; ++i)
        ASSERT_TRUE(world.Frame(100)) << i;
    ASSERT_EQ(object->lastAnimTime, 1300);
    ASSERT_TRUE(IsSubAnimationPlaying(task));
    const std::vector<DWORD> screen = world.ui.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);

    IDirect3DDevice9* device = world.ui.gfx.Device();
    const POINT now = TestSupport::Object3DScreenOf(device, halfWay, 0, 11.2f, 0);
    const POINT then = TestSupport::Object3DScreenOf(device, before, 0, 11.2f, 0);
    ASSERT_GT(std::abs(now.x - then.x), 60) << "the turn moves the lantern across the view";
    const auto brightest = [&](POINT p) {
        int best = 0;
        for (LONG dy = -8; dy <= 8; ++dy)
            for (LONG dx = -8; dx <= 8; ++dx) {
                const DWORD c =
                    screen.at(static_cast<size_t>(p.y + dy) * 800 + static_cast<size_t>(p.x + dx));
                best = std::max(best, static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)));
            }
        return best;
    };
    EXPECT_GT(brightest(now), 500) << "lit at " << now.x << ", " << now.y;
    EXPECT_LT(brightest(then), 250) << "where it stood before the turn, at " << then.x << ", " << then.y;
}

// The sample's lamp square as the 3D object draws it over the adventure, seen as the prologue's
// script first sets the camera: the lantern is lit, and around it, past its outline, the bloom's
// halo lights the sky only while the bloom is on.
TEST_F(AdvWedObjectSampleTest, TheLampIsLitAndItsHaloSpreadsOnlyWithBloom) {
    ASSERT_TRUE(Start());
    SAdvWedObjectState state = DefaultWedObjectState();
    const float camera[] = {0, 9, -26, 0, 8, 0};
    for (DWORD i = 0; i < 6; ++i)
        SetWedStateFloat(&state, WED_STATE_EYE + i, camera[i]);
    ASSERT_EQ(world.Work()->Create3DObject(0x100, u"lamp_square", &state), S_OK);
    ASSERT_EQ(SetShown(world.Work()->Scene().object3D, true), S_OK);
    CTWork_AdvWedObject* object = nullptr;
    ASSERT_EQ(GetTaskWorkAs(world.Work()->Scene().object3D, &object), S_OK);
    ASSERT_TRUE(world.FrameUntilJobsDone([&] { return object->loaded; }));
    ASSERT_TRUE(world.Frame());
    const std::vector<DWORD> glowing = world.ui.Screen();
    ASSERT_FALSE(object->scene.m_Blooms.elements.empty());
    object->scene.m_Blooms.elements[0]->m_Flags = 0;
    ASSERT_TRUE(world.Frame(0));
    const std::vector<DWORD> plain = world.ui.Screen();
    ASSERT_EQ(plain.size(), 800u * 600u);

    const auto brightness = [](DWORD c) { return static_cast<int>((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)); };
    const auto at = [](const std::vector<DWORD>& frame, POINT p) { return frame.at(static_cast<size_t>(p.y) * 800 + p.x); };
    const auto brightest = [&](const std::vector<DWORD>& frame, POINT p, int reach) {
        int best = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                best = std::max(best, brightness(at(frame, POINT{p.x + dx, p.y + dy})));
        return best;
    };
    POINT lantern{};
    ASSERT_TRUE(object->scene.GetCamera(-1)->WorldToScreen(&lantern, nullptr, nullptr, nullptr, 0, 11.2f, 0,
                                                           SIZE{800, 600}, nullptr));
    const POINT sky = {20, 20};
    EXPECT_GT(brightest(plain, lantern, 8), brightness(at(plain, sky)) + 150);
    // The band of rows just over the lantern's top is brighter with the bloom than without.
    POINT top = lantern;
    while (top.y > 0 && brightest(plain, top, 2) > brightness(at(plain, sky)) + 30) --top.y;
    long plainBand = 0, glowingBand = 0;
    for (LONG y = top.y - 8; y < top.y - 2; ++y)
        for (LONG x = lantern.x - 20; x <= lantern.x + 20; ++x) {
            plainBand += brightness(at(plain, POINT{x, y}));
            glowingBand += brightness(at(glowing, POINT{x, y}));
        }
    EXPECT_GT(glowingBand, plainBand + 6 * 41 * 4) << plainBand << " then " << glowingBand;
    // Far from the lamp the bloom adds next to nothing.
    EXPECT_LT(std::abs(brightness(at(glowing, sky)) - brightness(at(plain, sky))), 12);
    // Seen from above, the paving beside the lamp's foot shows in the moonlight, not the sky.
    POINT paving{};
    ASSERT_TRUE(object->scene.GetCamera(-1)->WorldToScreen(&paving, nullptr, nullptr, nullptr, -5, 0, 2,
                                                           SIZE{800, 600}, nullptr));
    ASSERT_TRUE(paving.x >= 0 && paving.x < 800 && paving.y >= 0 && paving.y < 600) << paving.x << ", " << paving.y;
    EXPECT_GT(brightness(at(plain, paving)), brightness(at(plain, sky)) + 60) << std::hex << at(plain, paving);
}
