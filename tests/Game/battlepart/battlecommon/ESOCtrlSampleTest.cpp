// The sample's battle animations as the build makes them (besp.arc, pictures in besg.arc): every
// fighter's motions play through one mode to their end with the hits and target markers of its
// casts, and two fighters waiting are drawn through the shared player, side 0 mirrored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Game/battlepart/battlecommon/ESOCtrl.h"
#include "tests/support/EsoKit.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"

namespace {

using TestSupport::CEsoWorld;
using TestSupport::PixelRgb;

std::string SampleData() {
    return (std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data").string() + "/";
}

SBattleEsoRequest Request(const std::u16string& file, const std::u16string& component) {
    SBattleEsoRequest request;
    request.fileName = file;
    request.componentName = component;
    return request;
}

void Ready(CBattleESOCash& cache) {
    HRESULT error = S_OK;
    ASSERT_EQ(cache.PrepareAhead(), S_OK);
    ASSERT_TRUE(TestSupport::StepUntil([&] { return cache.IsReady(&error); },
                                       [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }));
    ASSERT_EQ(error, S_OK);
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
