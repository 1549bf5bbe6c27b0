// The eso player: frame pacing, the end and the loop of a part, two players under one root, the
// pool running out, a missing file, textures prepared through a job, and the limits of its tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Common/eso/EsoPlayer.h"
#include "tests/support/EsoKit.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/LogLines.h"

namespace {

using TestSupport::CEsoWorld;
using TestSupport::EsoPart;
using TestSupport::PixelRgb;

// A white 100 x 60 colour rectangle on layer 0, shown for the whole part.
const std::string kRect = "0 0 0 object 0 0 0 0 0 100 60 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n";

void Load(CEsoWorld& eso, CTestESOPlay& player, const std::string& source, const std::string& file = "anim.eso") {
    TestSupport::WriteEffectFile(eso, file, source);
    ASSERT_EQ(player.Init(false), S_OK);
    const std::u16string name(file.begin(), file.end());
    ASSERT_EQ(player.Load(name.c_str(), u"p"), S_OK);
    ASSERT_EQ(player.Start(), S_OK);
}

TEST(EsoPlayerTest, CallsOf20MsRunOneNoneAndOneStepKeepingTheRest) {
    CEsoWorld eso;
    CTestESOPlay player;
    Load(eso, player, EsoPart(10, kRect));
    // Frame after each call: 1 step (the accumulator is 1), none (21), one (41 -> 8 left); then
    // 25 more make 33, not above a step, and 1 more makes one.
    const struct {
        INT elapsed;
        INT frame;
    } calls[] = {{20, 1}, {20, 1}, {20, 2}, {25, 2}, {1, 3}, {-1, 4}};
    for (const auto& call : calls) {
        player.Update(call.elapsed);
        EXPECT_EQ(player.GetFrame(), call.frame) << "after " << call.elapsed;
    }
}

// A 1.0 s part: an alpha command from 0.5 to 1.0 s runs from frame 15 and last at frame 29, and
// the step of frame 30 ends the part.
const std::string kOneSecond = EsoPart(1, kRect + "0 0.5 1 alpha 0 0 0 0 0 0 100\n0 0 1 visible 0 1\n");

TEST(EsoPlayerTest, AOneSecondPartEndsAtFrame30AfterItsLastCommandAt29) {
    CEsoWorld eso;
    CTestESOPlay player;
    Load(eso, player, kOneSecond);
    for (INT frame = 0; frame < 30; ++frame) ASSERT_FALSE(player.Update(-1)) << frame;
    CTest3DObject* rect = EsoGetObject(player.GetLayerObject(0));
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(rect->m_ColorF[3], 14.0f / 15.0f, 1e-5) << "the run of frame 29";
    EXPECT_TRUE(rect->m_Visible);
    EXPECT_TRUE(player.Update(-1));
    EXPECT_NEAR(rect->m_ColorF[3], 14.0f / 15.0f, 1e-5);
    EXPECT_FALSE(rect->m_Visible) << "an ended part hides its objects";
    EXPECT_TRUE(player.IsEnded());
    EXPECT_TRUE(player.Update(-1)) << "and stays ended";
}

TEST(EsoPlayerTest, ALoopingPartStartsAgainAtFrame0WithItsObjects) {
    CEsoWorld eso;
    CTestESOPlay player;
    Load(eso, player, kOneSecond);
    player.SetLoop(true);
    for (INT frame = 0; frame < 31; ++frame) ASSERT_FALSE(player.Update(-1)) << frame;
    const INT rect = player.GetLayerObject(0);
    EXPECT_EQ(player.GetFrame(), 0);
    EXPECT_FALSE(player.Update(-1));  // frame 0 again
    EXPECT_EQ(player.GetLayerObject(0), rect);
    EXPECT_TRUE(EsoGetObject(rect)->m_Visible);
    EXPECT_EQ(player.GetFrame(), 1);
}

TEST(EsoPlayerTest, TwoPlayersDrawTogetherFromOneRoot) {
    CEsoWorld eso;
    CTestESOPlay left, right;
    // The rectangles stand at canvas x 200 and 600 (screen x 150..250 and 550..650).
    Load(eso, left, EsoPart(2, kRect + "0 0 2 visible 0 1\n0 0 0 position 200 300 0 0 0 0 0 0 200 300 0\n"), "a.eso");
    Load(eso, right, EsoPart(2, kRect + "0 0 2 visible 0 1\n0 0 0 position 600 300 0 0 0 0 0 0 600 300 0\n"), "b.eso");
    left.Update(0);
    right.Update(0);
    TestSupport::CTestFrame frame(eso.world.gfx, 0);
    ASSERT_EQ(left.Draw(), S_OK);
    const std::vector<DWORD> pixels = frame.End();
    EXPECT_EQ(PixelRgb(pixels, 200, 300), 0xFFFFFFu);
    EXPECT_EQ(PixelRgb(pixels, 600, 300), 0xFFFFFFu);
    EXPECT_EQ(PixelRgb(pixels, 400, 300), 0u);
}

TEST(EsoPlayerTest, AFullPoolGivesNoObjectAndAMissingFileFailsTheLoad) {
    CEsoWorld eso;
    CTestESOPlay player;
    ASSERT_EQ(player.Init(false), S_OK);
    INT taken = 0;
    while (player.GetNewObject() >= 0) ++taken;
    EXPECT_EQ(taken, ESO_OBJECT_POOL_SIZE - 2);  // the scene root and the player's root are taken
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "オブジェクト確保できません。最大を超えました。"), 1u);
    player.ResetObjects();

    SetEsoArchive(u"ef.arc", u"ef");
    EXPECT_EQ(player.Load(u"none.eso", u"p"), E_FAIL);
    EXPECT_FALSE(player.IsLoaded());
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "ＥＳＯファイルが存在しません。"), 1u);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "FileName = ef\\none.eso Comp = p"), 1u);
    EXPECT_FALSE(player.Update(-1));
}

TEST(EsoPlayerTest, TexturesPreparedThroughAJobAreSizedOnceItEnds) {
    CEsoWorld eso;
    eso.world.Write("ef/pic.png", TestSupport::CImageLoadWorld::KnownPng(300, 200));
    CTestESOPlay player;
    TestSupport::WriteEffectFile(eso, "anim.eso",
                                 EsoPart(2, "0 0 0 object 0 0 0 0 0 300 200 0 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                                            "0 0 0 texture pic\n"));
    ASSERT_EQ(player.Init(false), S_OK);
    ASSERT_EQ(player.Load(u"anim.eso", u"p"), S_OK);
    DWORD job = 0;
    ASSERT_EQ(player.Prepare(true, &job), S_OK);
    ASSERT_NE(job, 0u);
    CTestTexture* texture = nullptr;
    ASSERT_EQ(EsoTextureCache()->Find(u"pic.png", &texture), S_OK);
    HRESULT hr = 1;
    for (int i = 0; i < 2000 && hr == 1; ++i) {
        hr = player.CheckTextureJob();
        if (hr == 1) Sleep(1);
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(texture->m_Size[0], 300u);
    EXPECT_EQ(texture->m_Pow2Size, 512);
    player.Update(0);
    EXPECT_EQ(EsoGetObject(player.GetLayerObject(0))->m_ImageWidth, 512);
    player.Stop();
    player.ReleaseTextureList();
}

// Commands past the fixed tables are refused, each with a line that says why; the rest run.
TEST(EsoPlayerTest, CommandsPastTheTablesAreRefusedAndLogged) {
    CEsoWorld eso;
    CTestESOPlay player;
    const struct {
        std::string line;
        std::string why;
    } cases[] = {
        {"256 0 0 object 0 0 0 0 0 10 10 1 0 \"\" 0 1 1 1 1 0 -1 -1 0", "its layer lies outside 0 to 255"},
        {"-2 0 0 visible 0 1", "its layer lies outside 0 to 255"},
        {"2 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 20 0", "camera preset is 20 or more"},
        {"1 0 10.1 curve 0 0 0 0 0 0 0 0 10 10 0 0 0 0 0 0 0 0 0 0 0 0", "curve spans more than 299 frames"},
        {"3 0 0 object 0 0 0 0 0 10 10 1 0 \"\" 0 1 1 1 1 0 300 -1 0", "parent layer lies outside 0 to 255"},
    };
    std::string commands = kRect + "0 0 2 visible 0 1\n";
    for (const auto& c : cases) commands += c.line + "\n";
    Load(eso, player, EsoPart(12, commands));
    for (const auto& c : cases) EXPECT_EQ(TestSupport::CountLines(eso.world.log, c.why), c.why == cases[0].why ? 2u : 1u) << c.line;
    player.Update(-1);
    EXPECT_TRUE(EsoGetObject(player.GetLayerObject(0))->m_Visible);
    EXPECT_EQ(player.GetLayerObject(2), -1);
    EXPECT_EQ(player.GetLayerObject(3), -1);
    EXPECT_EQ(player.GetCameraPresetCount(), 0);
}

// A preset is given only below the part's camera count; one past it is refused, not read from
// beyond the presets made.
TEST(EsoPlayerTest, ACameraPresetAtOrAboveTheCameraCountIsRefused) {
    CEsoWorld eso;
    CTestESOPlay player;
    Load(eso, player,
         EsoPart(2, "0 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"
                    "1 0 0 object 0 0 0 0 0 0 0 4 0 \"\" 0 1 1 1 1 0 -1 1 0\n"
                    "1 0 1 eye 400 300 -900 0 0 0 0 0 0 0 0\n"));
    player.Update(-1);  // the first frame makes the cameras
    ASSERT_EQ(player.GetCameraPresetCount(), 2);
    D3DXVECTOR3 eye{}, target{};
    float zoom = 0;
    EXPECT_EQ(player.GetCameraPreset(1, &eye, &target, &zoom), S_OK);
    EXPECT_FLOAT_EQ(eye.z, -900);
    for (const INT n : {2, -1}) EXPECT_EQ(player.GetCameraPreset(n, &eye, &target, &zoom), E_INVALIDARG) << n;
}

// A restart gives every object back and presents empty layers, the composite's too: the next run
// takes objects afresh (none that another player took since) and draws what the first run drew.
TEST(EsoPlayerTest, ARestartEmptiesEveryLayerAndTheNextRunTakesNewObjects) {
    CEsoWorld eso;
    CTestESOPlay player, other;
    Load(eso, player,
         "version 1\npart p\nsize 2 800 600\n" + kRect +
             "0 0 2 visible 0 1\n0 0 0 position 200 300 0 0 0 0 0 0 200 300 0\n"
             "1 0 0 object 0 0 0 1 0 10 10 7 0 \"q\" 0 1 1 1 1 0 -1 -1 0\npart q\nsize 2 100 60\n" +
             kRect);
    // The objects of layer 0 and 1 and of the composite's layer 0 (the first child of layer 1's).
    const auto objects = [&] {
        CTest3DObject* instance = EsoGetObject(player.GetLayerObject(1));
        const auto* inner = instance ? static_cast<CTest3DObject*>(instance->m_pFirstChild) : nullptr;
        return std::vector<INT>{player.GetLayerObject(0), player.GetLayerObject(1),
                                inner ? EsoGetObjectIndex(inner) : -1};
    };
    const auto drawn = [&] {
        TestSupport::CTestFrame frame(eso.world.gfx, 0);
        EXPECT_EQ(player.Draw(), S_OK);
        const std::vector<DWORD> pixels = frame.End();
        return std::vector<DWORD>{PixelRgb(pixels, 200, 300), PixelRgb(pixels, 400, 300)};
    };
    player.Update(-1);
    for (INT index : objects())
        ASSERT_GE(index, 0);
    const std::vector<DWORD> first = drawn();
    EXPECT_EQ(first, (std::vector<DWORD>{0xFFFFFF, 0}));

    player.Restart();
    for (INT layer = 0; layer < ESO_LAYER_COUNT; ++layer)
        ASSERT_EQ(player.GetLayerObject(layer), -1) << layer;
    // The objects just given back go to another player first.
    ASSERT_EQ(other.Init(false), S_OK);
    std::vector<INT> taken;
    for (int i = 0; i < 8; ++i)
        taken.push_back(other.GetNewObject());
    player.Update(-1);
    for (INT index : objects()) {
        ASSERT_GE(index, 0);
        EXPECT_TRUE(EsoGetObject(index)->m_InUse) << index;
        EXPECT_EQ(std::count(taken.begin(), taken.end(), index), 0) << index;
    }
    EXPECT_EQ(drawn(), first);
}

TEST(EsoPlayerTest, The111thCompositeIsRefused) {
    CEsoWorld eso;
    CTestESOPlay player;
    std::string source = "version 1\npart p\nsize 2 800 600\n";
    for (int layer = 0; layer < ESO_COMPOSITE_MAX + 1; ++layer)
        source += std::to_string(layer) + " 0 0 object 0 0 0 1 0 10 10 7 0 \"q\" 0 1 1 1 1 0 -1 -1 0\n";
    source += "part q\nsize 1 10 10\n0 0 0 object 0 0 0 0 0 10 10 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n";
    Load(eso, player, source);
    player.Update(-1);
    EXPECT_EQ(TestSupport::CountLines(eso.world.log, "composites are the most"), 1u);
    EXPECT_GE(player.GetLayerObject(ESO_COMPOSITE_MAX), 0);  // the object is there, not its instance
}

// Each part option is raised by the step that set up an object with its bit, and only that step.
TEST(EsoPlayerTest, APartOptionIsRaisedOnlyByTheStepThatSetsUpItsObject) {
    const struct {
        DWORD bit;
        bool (CTestESOPlay::*raised)() const;
    } options[] = {{17, &CTestESOPlay::HasPartOption17},
                   {18, &CTestESOPlay::HasPartOption18},
                   {19, &CTestESOPlay::HasPartOption19},
                   {22, &CTestESOPlay::HasPartOption22},
                   {23, &CTestESOPlay::HasPartOption23}};
    CEsoWorld eso;
    for (const auto& option : options) {
        SCOPED_TRACE(option.bit);
        CTestESOPlay player;
        Load(eso, player,
             EsoPart(2, "1 0 0 object 0 0 0 0 0 10 10 1 0 \"\" 0 1 1 1 1 " + std::to_string(1u << option.bit) +
                            " -1 -1 0\n"));
        player.Update(-1);
        for (const auto& other : options) EXPECT_EQ((player.*other.raised)(), other.bit == option.bit) << other.bit;
        player.Update(-1);
        EXPECT_FALSE((player.*option.raised)());
        player.Stop();
    }
}

// The marked object (option bit 17) stays marked after its step; its x is mirrored with the player.
TEST(EsoPlayerTest, TheMarkedPartsXFollowsItsPositionAndTheMirror) {
    CEsoWorld eso;
    CTestESOPlay player;
    Load(eso, player,
         EsoPart(2, "0 0 0 object 0 0 0 0 0 10 10 1 0 \"\" 0 1 1 1 1 131072 -1 -1 0\n"
                    "0 0 1 position 500 300 0 0 0 0 0 0 560 300 0\n"));
    EXPECT_FALSE(player.HasMarkedPart());
    EXPECT_EQ(player.GetMarkedPartX(), 0);
    player.Update(-1);
    ASSERT_TRUE(player.HasMarkedPart());
    EXPECT_FLOAT_EQ(player.GetMarkedPartX(), 100);
    player.Update(-1);
    EXPECT_TRUE(player.HasMarkedPart()) << "kept after the step that marked it";
    EXPECT_FLOAT_EQ(player.GetMarkedPartX(), 102);
    player.SetFrameStepFlag(true);
    EXPECT_FLOAT_EQ(player.GetMarkedPartX(), -102);
    player.Restart();
    EXPECT_FALSE(player.HasMarkedPart()) << "a restart forgets it";
}

// Layer 0 becomes the anchor (option bit 2) when its object is set up in the first step.
TEST(EsoPlayerTest, AMarkedAnchorWaitsUntilItIsClearedOrTheObjectsAreReset) {
    CEsoWorld eso;
    const struct {
        DWORD options;
        bool anchored;
    } cases[] = {{4, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        CTestESOPlay player;
        Load(eso, player, EsoPart(2, "0 0 0 object 0 0 0 0 0 10 10 1 0 \"\" 0 1 1 1 1 " + std::to_string(c.options) +
                                         " -1 -1 0\n"));
        player.MarkAnchorObject();
        EXPECT_FALSE(player.IsAnchorPending()) << "no anchor before the first step";
        player.Update(-1);
        EXPECT_FALSE(player.IsAnchorPending()) << "not marked";
        player.MarkAnchorObject();
        EXPECT_EQ(player.IsAnchorPending(), c.anchored);
        player.Update(-1);
        EXPECT_EQ(player.IsAnchorPending(), c.anchored) << "a step keeps the mark";
        player.ClearAnchorPending();
        EXPECT_FALSE(player.IsAnchorPending());
        player.MarkAnchorObject();
        player.Restart();
        EXPECT_FALSE(player.IsAnchorPending()) << "a restart takes the anchor and its mark";
        player.Stop();
    }
}

TEST(EsoPlayerTest, APartsTextureSizeIsItsPictures) {
    CEsoWorld eso;
    eso.world.Write("ef/pic.png", TestSupport::CImageLoadWorld::KnownPng(300, 200));
    CTestESOPlay player;
    Load(eso, player,
         EsoPart(2, "0 0 0 object 0 0 0 0 0 300 200 0 0 \"\" 0 1 1 1 1 0 -1 -1 0\n0 0 0 texture pic\n"
                        "1 0 0 object 0 0 0 0 0 10 10 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"));
    player.Update(-1);
    const struct {
        INT part;
        HRESULT hr;
        INT width, height;
    } cases[] = {{0, S_OK, 300, 200}, {1, S_OK, 0, 0}, {2, MakeHr(0x80070103), 0, 0}};
    for (const auto& c : cases) {
        INT width = -1, height = -1;
        EXPECT_EQ(player.GetPartTextureSize(c.part, &width, &height), c.hr) << c.part;
        EXPECT_EQ(width, c.width) << c.part;
        EXPECT_EQ(height, c.height) << c.part;
    }
    player.Stop();
    player.ReleaseTextureList();
}

// What hangs from the ground moves with it and is no longer drawn once the ground is hidden.
TEST(EsoPlayerTest, TheGroundCarriesItsChildrenAndHidesThemWithIt) {
    CEsoWorld eso;
    CTestESOPlay player;
    Load(eso, player, EsoPart(2, "0 0 0 object 0 0 0 0 0 10 10 1 0 \"\" 0 1 1 1 1 0 -1 -1 0\n"));
    player.SetGroundPosition(50, 0, 0);  // before the first step there is no ground: nothing
    player.Update(-1);
    CTest3DObject* ground = player.GetShadowRootObject();
    ASSERT_NE(ground, nullptr);
    EXPECT_FLOAT_EQ(ground->m_Matrix.m_Position.z, 136);
    ground->m_Matrix.SetRotation(0, 0, 0);  // faces this test's camera, which looks along z
    eso.Rect(ground, 0xFFFFFF, -10, 10, 10, -10);
    player.SetGroundPosition(100, 0, 0);
    std::vector<DWORD> pixels = eso.Draw();
    EXPECT_NE(PixelRgb(pixels, 500, 300), 0u) << "drawn at the ground's alpha";
    EXPECT_EQ(PixelRgb(pixels, 400, 300), 0u);
    player.HideGroundObject();
    pixels = eso.Draw();
    EXPECT_EQ(PixelRgb(pixels, 500, 300), 0u);
}

// The base turns about Y, keeping its other angles: a half turn puts the part's right side left.
TEST(EsoPlayerTest, TheBaseRotationTurnsThePartAboutY) {
    CEsoWorld eso;
    CTestESOPlay player;
    Load(eso, player, EsoPart(2, kRect + "0 0 2 visible 0 1\n0 0 2 position 600 300 0 0 0 0 0 0 600 300 0\n"));
    player.SetBaseRotationY(90);  // no base before the first step: nothing
    player.Update(-1);
    CTest3DObject* rect = EsoGetObject(player.GetLayerObject(0));
    auto* base = static_cast<CTest3DObject*>(rect->m_pParent->m_pOwner);
    base->m_Matrix.SetRotation(0, 0, 5);
    // The rectangle's centre in screen units (x 1 at the right edge).
    const auto centreX = [&] {
        EsoUpdateTree(EsoGetSceneRoot());
        return rect->m_Matrix.m_World._41;
    };
    EXPECT_NEAR(centreX(), 0.5f * std::cos(5 * 3.14159265f / 180), 1e-4);
    player.SetBaseRotationY(180);
    EXPECT_FLOAT_EQ(base->m_Matrix.GetRelativeRotation().y, 180);
    EXPECT_FLOAT_EQ(base->m_Matrix.GetRelativeRotation().z, 5);
    EXPECT_NEAR(centreX(), -0.5f * std::cos(5 * 3.14159265f / 180), 1e-4);
}

}  // namespace
