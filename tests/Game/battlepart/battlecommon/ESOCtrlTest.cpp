// A battle character's animation mode: the cache of file and component pairs, the flags a request
// gives, stepping in slices that stop at an event, the play list through its nodes and hold nodes,
// placement on the canvas, an animation hung under another's part, and the sample's fighters.
#include "Game/battlepart/battlecommon/ESOCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/ExitError.h"
#include "tests/support/EsoKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GateJob.h"
#include "tests/support/GfxDrawKit.h"

namespace {

using TestSupport::CEsoWorld;
using TestSupport::PixelRgb;

// A 10 x 10 sprite on layer 0, shown for the whole part.
const std::string kSprite = "0 0 0 object 0 0 0 0 0 10 10 0 0 \"\" 0 1 1 1 1 0 -1 -1 0\n0 0 9 visible 0 1\n";

// A part of the length on a canvas of the height.
std::string Part(const std::string& name, float seconds, INT height, const std::string& commands) {
    return "part " + name + "\nsize " + std::to_string(seconds) + " 256 " + std::to_string(height) + "\n" +
           commands;
}

SBattleEsoRequest Request(const std::u16string& file, const std::u16string& component) {
    SBattleEsoRequest request;
    request.fileName = file;
    request.componentName = component;
    return request;
}

// Prepares the list's textures and waits for them.
void Ready(CBattleESOCash& cache) {
    ASSERT_EQ(cache.PrepareAhead(), S_OK);
    HRESULT error = S_OK;
    ASSERT_TRUE(TestSupport::StepUntil([&] { return cache.IsReady(&error); },
                                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    ASSERT_EQ(error, S_OK);
}

class ESOCtrlTest : public ::testing::Test {
protected:
    // Writes the parts as the battle archive's loose file "besp/<name>".
    void Write(const std::string& name, const std::string& parts) {
        eso.world.Write("besp/" + name, TestSupport::EsoBytes("version 1\n" + parts));
    }
    static INT Frame(const CBattleESOCash& cache) { return cache.GetCurrentMain()->GetPlayer().GetFrame(); }

    CEsoWorld eso;
};

TEST_F(ESOCtrlTest, APairIsLoadedOnceAndTheLatestRequestSetsItsFlags) {
    Write("a.eso", Part("p", 1, 256, kSprite) + Part("q", 1, 256, kSprite));
    CBattleESOCash cache;
    cache.SetSide(1);
    SBattleEsoRequest first = Request(u"a.eso", u"p");
    first.loop = first.mirror = true;
    SBattleEsoRequest again = Request(u"a.eso", u"p");
    again.hold = again.noCamera = true;
    const SBattleEsoRequest other = Request(u"a.eso", u"q");
    ASSERT_EQ(cache.AddNode(&first, nullptr), S_OK);
    ASSERT_EQ(cache.AddNode(&again, &other), S_OK);
    const SEsoCashNode* node1 = cache.GetFirstNode();
    const SEsoCashNode* node2 = node1->next;
    EXPECT_EQ(node1->main, node2->main) << "the pair is reused";
    EXPECT_NE(node2->second, node2->main) << "another component of the file loads anew";
    EXPECT_EQ(cache.GetCachedCount(), 2u);
    EXPECT_EQ(cache.FindCached(u"a.eso", u"q"), node2->second);
    EXPECT_EQ(cache.FindCached(u"a.eso", u"Q"), nullptr);
    const DWORD flags = node1->main->GetFlags();
    EXPECT_EQ(flags & (BESO_HOLD | BESO_NO_CAMERA | BESO_LOOP | BESO_MIRROR), BESO_HOLD | BESO_NO_CAMERA);
    EXPECT_EQ(cache.GetCurrentNode(), node1);
}

// The drawn mirror: mirror XOR flip XOR (side is not 1).
TEST_F(ESOCtrlTest, SideZeroIsDrawnMirroredUnlessTheRequestTurnsIt) {
    Write("a.eso", Part("p", 1, 256, kSprite));
    const struct {
        INT side;
        bool mirror, flip;
        DWORD flags;
    } cases[] = {{0, false, false, BESO_DRAW_MIRRORED},
                 {1, false, false, 0},
                 {0, true, false, BESO_MIRROR | BESO_MIRROR_FLIP},
                 {1, true, true, BESO_MIRROR},
                 {1, false, true, BESO_DRAW_MIRRORED | BESO_MIRROR_FLIP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << c.mirror << c.flip);
        CBattleESOCash cache;
        cache.SetSide(c.side);
        SBattleEsoRequest request = Request(u"a.eso", u"p");
        request.mirror = c.mirror;
        request.flip = c.flip;
        ASSERT_EQ(cache.AddNode(&request, nullptr), S_OK);
        EXPECT_EQ(cache.GetCurrentMain()->GetFlags() & (BESO_DRAW_MIRRORED | BESO_MIRROR | BESO_MIRROR_FLIP), c.flags);
    }
}

TEST_F(ESOCtrlTest, MissingNamesAndFilesAreRefused) {
    CBattleESOCash cache;
    const SBattleEsoRequest missing = Request(u"none.eso", u"p");
    const SBattleEsoRequest unnamed = Request(u"", u"p");
    EXPECT_EQ(cache.AddNode(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(cache.AddNode(&missing, nullptr), E_FAIL);
    EXPECT_EQ(cache.AddNode(&unnamed, nullptr), E_FAIL);
    EXPECT_EQ(cache.GetCurrentNode(), nullptr);
    EXPECT_EQ(cache.GetCachedCount(), 0u) << "a failed load is not cached";
    CBattleESO* out = reinterpret_cast<CBattleESO*>(&cache);
    EXPECT_EQ(cache.GetOrLoad(&out, 0, u"a.eso", u"p", 0, nullptr, nullptr), E_INVALIDARG) << "*out must be null";
    EXPECT_TRUE(HasExitError());
    ResetExitErrorReport();
}

// Stepping: 0 ms still steps once; a long frame steps slice by slice and stops at the first slice
// that raises an event, the rest of its time dropped; the hits of the part are counted.
TEST_F(ESOCtrlTest, ALongFrameStepsInSlicesUntilItsFirstEvent) {
    // Layer 1 is the anchor (option bit 2): a marker on it at frames 2 and 4 is a hit each.
    Write("a.eso", Part("p", 1, 256,
                        kSprite + "1 0 0 object 0 0 0 0 0 1 1 0 0 \"\" 0 1 1 1 1 4 -1 -1 0\n"
                                  "1 0.0667 0.0667 marker\n1 0.1334 0.1334 marker\n"));
    CBattleESOCash cache;
    SBattleEsoRequest request = Request(u"a.eso", u"p");
    ASSERT_EQ(cache.AddNode(&request, nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(Ready(cache));
    ASSERT_EQ(cache.Update(0, nullptr, nullptr), S_OK);
    EXPECT_EQ(Frame(cache), 1) << "0 ms steps once";
    ASSERT_EQ(cache.Update(200, nullptr, nullptr), S_OK);
    EXPECT_EQ(Frame(cache), 3) << "frames 1 and 2, then the hit drops the rest";
    EXPECT_TRUE(cache.GetFlags() & BESO_EVENT_END_MARKER);
    INT total = 0;
    EXPECT_EQ(cache.GetHitCounts(&total), 1);
    EXPECT_EQ(total, 2);
    ASSERT_EQ(cache.Update(33, nullptr, nullptr), S_OK);
    EXPECT_FALSE(cache.GetFlags() & BESO_EVENT_END_MARKER) << "events last one update";
    ASSERT_EQ(cache.Update(200, nullptr, nullptr), S_OK);
    EXPECT_EQ(cache.GetHitCounts(nullptr), 2);
    EXPECT_EQ(Frame(cache), 5);
    ASSERT_EQ(cache.Update(165, nullptr, nullptr), S_OK);
    EXPECT_EQ(Frame(cache), 10) << "without an event every slice of 33 ms steps";
    cache.Rewind(true);
    EXPECT_EQ(cache.GetHitCounts(nullptr), 0);
}

// Nodes play in turn; after the last there is no current node and the mode rests.
TEST_F(ESOCtrlTest, APlayedListEndsWithNoCurrentNode) {
    Write("a.eso", Part("p", 0.1f, 256, kSprite) + Part("q", 0.1f, 256, kSprite));
    CBattleESOCash cache;
    SBattleEsoRequest p = Request(u"a.eso", u"p"), q = Request(u"a.eso", u"q");
    ASSERT_EQ(cache.AddNode(&p, nullptr), S_OK);
    ASSERT_EQ(cache.AddNode(&q, nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(Ready(cache));
    const CBattleESO* second = cache.GetFirstNode()->next->main;
    EXPECT_FALSE(cache.IsResting());
    std::vector<const CBattleESO*> played;
    INT advanced = 0;
    for (int frame = 0; frame < 20 && cache.GetCurrentNode(); ++frame) {
        played.push_back(cache.GetCurrentMain());
        cache.Update(33, &advanced, nullptr);
    }
    EXPECT_EQ(cache.GetCurrentNode(), nullptr);
    EXPECT_EQ(advanced, 1);
    EXPECT_TRUE(cache.IsResting());
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), second);
    // Its first frame was applied when it became current: two more frames and the end.
    EXPECT_EQ(std::count(played.begin(), played.end(), second), 3);
}

// A hold node that ends stays current and stopped; SkipHold goes on after it.
TEST_F(ESOCtrlTest, AHoldNodeWaitsForSkipHold) {
    Write("a.eso", Part("p", 0.1f, 256, kSprite) + Part("q", 1, 256, kSprite));
    CBattleESOCash cache;
    SBattleEsoRequest hold = Request(u"a.eso", u"p"), next = Request(u"a.eso", u"q");
    hold.hold = true;
    ASSERT_EQ(cache.AddNode(&hold, nullptr), S_OK);
    ASSERT_EQ(cache.AddNode(&next, nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(Ready(cache));
    const SEsoCashNode* first = cache.GetFirstNode();
    INT advanced = 0;
    for (int frame = 0; frame < 20 && !advanced; ++frame) cache.Update(33, &advanced, nullptr);
    ASSERT_EQ(advanced, 1);
    for (int frame = 0; frame < 3; ++frame) {
        cache.Update(33, &advanced, nullptr);
        EXPECT_EQ(cache.GetCurrentNode(), first);
    }
    EXPECT_TRUE(cache.IsHoldNode());
    EXPECT_TRUE(first->main->IsStopped());
    EXPECT_TRUE(cache.IsResting());
    cache.SkipHold();
    ASSERT_EQ(cache.GetCurrentNode(), first->next);
    EXPECT_EQ(Frame(cache), 1) << "restarted with its first frame applied";
    EXPECT_FALSE(cache.IsResting());
    cache.RestartSegment();
    EXPECT_EQ(cache.GetCurrentNode(), first->next) << "the segment starts after the hold node";
}

TEST_F(ESOCtrlTest, ThePreloadCountIsClamped) {
    const struct {
        INT asked, stored;
    } cases[] = {{1, 2}, {2, 2}, {7, 7}, {10, 10}, {12, 10}};
    CBattleESOCash cache;
    for (const auto& c : cases) {
        cache.SetPreloadCount(c.asked);
        EXPECT_EQ(cache.GetPreloadCount(), c.stored) << c.asked;
    }
}

// A canvas other than 256 or 600 high is lifted by half of what it has above 256.
TEST_F(ESOCtrlTest, CenterOnCanvasLiftsOtherCanvases) {
    const struct {
        INT height;
        INT y;
    } cases[] = {{456, 100}, {256, 7}, {600, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Write("a.eso", Part("p", 1, c.height, kSprite));
        CBattleESOCash cache;
        SBattleEsoRequest request = Request(u"a.eso", u"p");
        ASSERT_EQ(cache.AddNode(&request, nullptr), S_OK);
        cache.SetPosition(c.y == 7 ? 5 : 0, 7, 0);
        cache.CenterOnCanvas();
        INT x = -1, y = -1, z = -1;
        cache.GetPosition(&x, &y, &z);
        EXPECT_EQ(x, c.y == 7 ? 5 : 0);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, 0);
        EXPECT_FLOAT_EQ(cache.GetCurrentMain()->GetPlayer().GetRootObject()->m_Matrix.m_Position.y,
                        static_cast<float>(c.y));
    }
}

// An animation hung under another's part stands where the part stands (lifted by its canvas's
// offset) and follows it when the part moves.
TEST_F(ESOCtrlTest, AnAttachedAnimationFollowsThePartItHangsFrom) {
    // The host: layer 0 is the anchor, layer 1 part 1 (option bit 24), moving right over 1 s.
    Write("host.eso", Part("p", 2, 256,
                           "0 0 0 object 0 0 0 0 0 1 1 0 0 \"\" 0 1 1 1 1 4 -1 -1 0\n"
                           "1 0 0 object 0 0 0 0 0 1 1 0 0 \"\" 0 1 1 1 1 16777216 -1 -1 0\n"
                           "1 0 1 position 100 50 0 0 0 0 0 0 130 50 0\n"));
    Write("guest.eso", Part("tall", 2, 456, kSprite) + Part("flat", 2, 256, kSprite));
    const struct {
        const char16_t* component;
        INT lift;
    } cases[] = {{u"tall", 100}, {u"flat", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lift);
        CBattleESOCash host, guest;
        host.SetSide(1);
        guest.SetSide(1);
        SBattleEsoRequest hostRequest = Request(u"host.eso", u"p"), guestRequest = Request(u"guest.eso", c.component);
        ASSERT_EQ(host.AddNode(&hostRequest, nullptr), S_OK);
        ASSERT_EQ(guest.AddNode(&guestRequest, nullptr), S_OK);
        ASSERT_NO_FATAL_FAILURE(Ready(host));
        ASSERT_NO_FATAL_FAILURE(Ready(guest));
        host.Update(0, nullptr, nullptr);
        guest.SetPosition(40, 40, 0);
        EXPECT_EQ(guest.AttachToPart(2, host.GetCurrentNode(), true), S_FALSE) << "the host has no part 2";
        ASSERT_EQ(guest.AttachToPart(1, host.GetCurrentNode(), true), S_OK);
        EXPECT_EQ(guest.GetYOffset(), c.lift);
        EXPECT_TRUE(guest.GetFlags() & BESO_LOOP);
        const CTest3DObject* part = EsoGetObject(host.GetCurrentMain()->GetPlayer().GetPartObjectIndex(1));
        const CTest3DObject* root = guest.GetCurrentMain()->GetPlayer().GetRootObject();
        ASSERT_NE(part, nullptr);
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            D3DXVECTOR3 positions[3];
            host.Update(33, nullptr, positions);
            EsoUpdateTree(EsoGetSceneRoot());
            const D3DXVECTOR3 at = part->m_Matrix.GetWorldPosition();
            const D3DXVECTOR3 standing = root->m_Matrix.GetWorldPosition();
            EXPECT_NEAR(at.x, -27 + frame, 1e-3) << "the part moves a pixel a frame";
            EXPECT_NEAR(standing.x, at.x, 1e-3);
            EXPECT_NEAR(standing.y, at.y + static_cast<float>(c.lift), 1e-3);
            EXPECT_NEAR(positions[1].x, -28 + frame, 1e-3) << "the part's position before the step";
            EXPECT_EQ(positions[2].x + positions[2].y + positions[2].z, 0.0f) << "no part 2";
        }
    }
}

// The host's layer 0 is its anchor and layer 1 its part 1; "short" ends within a frame.
TEST_F(ESOCtrlTest, AMarkedModeMarksItsAnchorAfterEachStepUntilAGuestHangsFromIt) {
    const std::string layers = "0 0 0 object 0 0 0 0 0 1 1 0 0 \"\" 0 1 1 1 1 4 -1 -1 0\n"
                               "1 0 0 object 0 0 0 0 0 1 1 0 0 \"\" 0 1 1 1 1 16777216 -1 -1 0\n";
    Write("host.eso", Part("p", 2, 256, layers) + Part("short", 0.05f, 256, layers));
    Write("guest.eso", Part("flat", 2, 256, kSprite));
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        CBattleESOCash host, guest;
        SBattleEsoRequest hostRequest = Request(u"host.eso", u"p"), guestRequest = Request(u"guest.eso", u"flat");
        ASSERT_EQ(host.AddNode(&hostRequest, nullptr), S_OK);
        ASSERT_EQ(guest.AddNode(&guestRequest, nullptr), S_OK);
        ASSERT_NO_FATAL_FAILURE(Ready(host));
        ASSERT_NO_FATAL_FAILURE(Ready(guest));
        if (marked) host.SetAnchorMarking();
        const CTestESOPlay& player = host.GetCurrentMain()->GetPlayer();
        ASSERT_EQ(host.Update(33, nullptr, nullptr), S_OK);
        ASSERT_NE(player.GetAnchorObject(), nullptr);
        EXPECT_EQ(player.IsAnchorPending(), marked);
        ASSERT_EQ(guest.AttachToPart(1, host.GetCurrentNode(), true), S_OK);
        EXPECT_FALSE(player.IsAnchorPending()) << "the guest took the anchor";
        ASSERT_EQ(host.Update(33, nullptr, nullptr), S_OK);
        EXPECT_EQ(player.IsAnchorPending(), marked) << "marked again by the next step";
        host.Rewind(true);
        EXPECT_EQ(player.IsAnchorPending(), marked) << "the first frame applied is a step too";
    }

    // The step that ends the animation marks nothing.
    CBattleESO ending;
    ASSERT_EQ(ending.Load(0, u"host.eso", u"short", 0, nullptr, nullptr), S_OK);
    ASSERT_EQ(ending.Prepare(), S_OK);
    HRESULT error = S_OK;
    ASSERT_TRUE(TestSupport::StepUntil([&] { return ending.PollPrepared(&error); },
                                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    ending.SetFlags(ending.GetFlags() | BESO_MARK_ANCHOR);
    ASSERT_EQ(ending.Update(0), 0);
    ASSERT_TRUE(ending.GetPlayer().IsAnchorPending());
    ending.GetPlayer().ClearAnchorPending();
    ASSERT_EQ(ending.Update(100), 1);
    EXPECT_FALSE(ending.GetPlayer().IsAnchorPending());
}

// Giving the textures back waits for the job that fills them: the worker is held until a second
// thread opens it, after Reset began.
TEST_F(ESOCtrlTest, AResetWaitsForTheTextureJobBeforeGivingTheTexturesBack) {
    eso.world.Write("besg/pic.png", TestSupport::CImageLoadWorld::KnownPng(32, 32));
    Write("a.eso", Part("p", 1, 256, "0 0 0 object 0 0 0 0 0 32 32 0 0 \"\" 0 1 1 1 1 0 -1 -1 0\n0 0 0 texture pic\n"));
    CBattleESOCash cache;
    const SBattleEsoRequest request = Request(u"a.eso", u"p");
    ASSERT_EQ(cache.AddNode(&request, nullptr), S_OK);
    std::atomic<bool> open{false}, opened{false};
    DWORD gate = 0;
    ASSERT_EQ(PostThreadJob(&gate, new TestSupport::CGateJob(&open), 0), S_OK);
    ASSERT_EQ(cache.PrepareAhead(), S_OK);
    ASSERT_TRUE(cache.GetCurrentMain()->GetFlags() & BESO_PREPARING);
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        opened = true;
        open = true;
    });
    cache.Reset();
    EXPECT_TRUE(opened) << "the reset went on while the job was queued";
    opener.join();
    WaitThreadJob(gate);
    CTestTexture* texture = nullptr;
    EXPECT_NE(EsoTextureCache()->Find(u"pic.png", &texture), S_OK) << "the texture was given back";
}

// The sample's battle animations as the build makes them (besp.arc, pictures in besg.arc): every
// fighter's motions play through one mode to their end with the hits and target markers of its
// casts, and two fighters waiting are drawn through the shared player, side 0 mirrored.

// The sample's data folder as the build makes it.
std::string SampleData() {
    return (std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data").string() + "/";
}

std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(ESOCtrlSampleTest, EveryFighterPlaysItsMotionsWithTheHitsAndMarkersOfItsCasts) {
    ASSERT_TRUE(std::filesystem::exists(SampleData() + "besp.arc"));
    ASSERT_TRUE(std::filesystem::exists(SampleData() + "besg.arc"));
    const struct {
        const char* file;
        std::vector<int> skills;
        INT hits;  // over every cast
    } fighters[] = {{"Akari.eso", {1, 2, 3, 4}, 4},
                    {"Ren.eso", {11, 12, 13, 14}, 5},
                    {"Saku.eso", {21, 22, 23, 24}, 4},
                    {"Wolf.eso", {101, 102}, 2},
                    {"Warden.eso", {111, 112, 113}, 4}};
    CEsoWorld eso(SampleData());
    for (const auto& fighter : fighters) {
        SCOPED_TRACE(fighter.file);
        CBattleESOCash cache;
        cache.SetSide(1);
        cache.SetPreloadCount(10);
        std::vector<std::string> motions = {"entrance", "wait", "guard", "hit", "fall", "win"};
        for (int skill : fighter.skills) motions.push_back("cast" + std::to_string(skill));
        for (const std::string& motion : motions) {
            const SBattleEsoRequest request = Request(Wide(fighter.file), Wide(motion));
            ASSERT_EQ(cache.AddNode(&request, nullptr), S_OK) << motion;
        }
        ASSERT_NO_FATAL_FAILURE(Ready(cache));
        INT total = 0;
        cache.GetHitCounts(&total);
        EXPECT_EQ(total, fighter.hits);
        INT targetMarkers = 0, shown = 0;
        for (int frame = 0; frame < 2000 && cache.GetCurrentNode(); ++frame) {
            INT width = 0, height = 0;
            cache.GetCurrentMain()->GetPlayer().GetPartTextureSize(0, &width, &height);
            shown += width > 0 && height > 0;
            cache.Update(33, nullptr, nullptr);
            targetMarkers += (cache.GetFlags() & BESO_EVENT_MARKER2) != 0;
        }
        EXPECT_EQ(cache.GetCurrentNode(), nullptr) << "the list plays to its end";
        EXPECT_EQ(cache.GetHitCounts(nullptr), fighter.hits);
        EXPECT_EQ(targetMarkers, static_cast<INT>(fighter.skills.size()));
        EXPECT_GT(shown, 0) << "the figure's picture is loaded";
    }
}

// Akari on side 0 at the left, drawn mirrored: her lamp, right of her in the picture, shows at
// her left; the wolf on side 1 at the right faces left, as drawn.
TEST(ESOCtrlSampleTest, TwoFightersWaitingAreDrawnThroughTheSharedPlayer) {
    CEsoWorld eso(SampleData());
    CBattleESOCash akari, wolf;
    akari.SetSide(0);
    wolf.SetSide(1);
    SBattleEsoRequest first = Request(u"Akari.eso", u"wait"), second = Request(u"Wolf.eso", u"wait");
    first.loop = second.loop = first.noCamera = second.noCamera = true;
    ASSERT_EQ(akari.AddNode(&first, nullptr), S_OK);
    ASSERT_EQ(wolf.AddNode(&second, nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(Ready(akari));
    ASSERT_NO_FATAL_FAILURE(Ready(wolf));
    akari.SetPosition(-200, 0, 0);
    wolf.SetPosition(200, 0, 0);
    akari.Update(0, nullptr, nullptr);
    wolf.Update(0, nullptr, nullptr);
    CTestESOPlay& player = akari.GetCurrentMain()->GetPlayer();
    player.UpdateCamera();
    TestSupport::CTestFrame frame(eso.world.gfx, 0);
    ASSERT_EQ(player.Draw(), S_OK);
    const std::vector<DWORD> pixels = frame.End();
    // Akari's picture centre stands at (200, 300), the wolf's at (600, 332), a pixel a unit.
    const auto warm = [&](int x, int y) {
        const DWORD rgb = PixelRgb(pixels, x, y);
        return (rgb >> 16) > 0xE0 && ((rgb >> 8) & 0xFF) > 0xA0;
    };
    EXPECT_TRUE(warm(168, 320)) << "the lamp, mirrored to her left";
    EXPECT_FALSE(warm(232, 320));
    EXPECT_NE(PixelRgb(pixels, 200, 300), 0u) << "her coat";
    EXPECT_TRUE(warm(554, 316)) << "the wolf's eye";
    EXPECT_FALSE(warm(646, 316));
    EXPECT_NE(PixelRgb(pixels, 600, 332), 0u);
    EXPECT_EQ(PixelRgb(pixels, 400, 100), 0u);
}

}  // namespace
