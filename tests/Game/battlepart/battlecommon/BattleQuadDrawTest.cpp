/*
 * These tests check the battle quad drawing in two ways: by reading back rendered pixels and by
 * reading a recorded list of device calls. They work on the shared g_BattleQuadDraw and on the
 * battle texture table, both of which outlive a single test, so a test that changes them has to
 * put them back. The pixel test wraps each draw in BeginBattleScene and EndBattleScene, takes the
 * frame's pixels and compares the lit box and one probe pixel. The loading test follows the order
 * load, wait, create, look up, clear.
 */
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Game/battlepart/battlecommon/BattleTexture.h"
#include "tests/support/EventWait.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/RecordingDevice.h"

namespace {

using TestSupport::CImageLoadWorld;

// COLORREF keeps blue in its high byte while the pixels read back keep it in the low byte, so this
// colour appears as 0x000040 in LitBox. Change both together.
constexpr COLORREF kClear = RGB(0, 0, 64);

// The program's device over the sample's data folder, with the job worker running.
class BattleDrawTest : public ::testing::Test {
protected:
    static std::string SampleData() {
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null, hence the check.
        const char* bin = std::getenv("TALVONEX_BIN_DIR");
        return bin ? std::string(bin) + "/data/" : std::string();
    }
    // The destructor body runs before the members are destroyed, so the table's textures go while
    // world and its device still exist.
    ~BattleDrawTest() override { ClearBattleTextures(); }

    // The box of pixels whose colour is not the clear colour.
    static RECT LitBox(const std::vector<DWORD>& pixels) {
        // The box starts inside out, so the first lit pixel sets all four sides. If nothing is lit
        // it stays {800, 600, -1, -1}, which matches no row's expected box.
        RECT box{800, 600, -1, -1};
        for (LONG y = 0; y < 600; ++y)
            for (LONG x = 0; x < 800; ++x)
                if ((pixels[y * 800 + x] & 0xFFFFFF) != 0x000040) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }

    // Declared before image because members are destroyed in reverse order: the texture goes
    // first, then the device world it was made from.
    CImageLoadWorld world{SampleData()};
    CSTexture image;
};

TEST(BattleQuadColorTest, ColourAndAlphaChangeOnlyTheirOwnBytesOfEveryCorner) {
    CBattleQuadDraw quads;
    quads.SetColors(0x10203040, 0x50607080, 0x90A0B0C0, 0xD0E0F000);
    quads.SetColor(0x12ABCDEF);
    quads.SetAlpha(0x7F);
    const D3DCOLOR expected[] = {0x7FABCDEF, 0x7FABCDEF, 0x7FABCDEF, 0x7FABCDEF};
    for (DWORD corner = 0; corner < 4; ++corner)
        EXPECT_EQ(quads.GetColor(corner), expected[corner]) << corner;
    quads.SetColors(0x10203040, 0x50607080, 0x90A0B0C0, 0xD0E0F000);
    quads.SetAlpha(0xFF);
    // Corner 1 was 0x50607080; only its top byte changes, to 0xFF.
    EXPECT_EQ(quads.GetColor(1), 0xFF607080u);
    quads.SetColor(0x000001);
    // The colour passed has a zero top byte, yet the corner keeps the alpha 0xFF set before it.
    EXPECT_EQ(quads.GetColor(3), 0xFF000001u);
    // Corners run from 0 to 3; an index past them reads as 0.
    EXPECT_EQ(quads.GetColor(4), 0u);
}

TEST_F(BattleDrawTest, QuadsCoverTheirPixelsPlainMirroredCentredAndAsRectangles) {
    // Left half red, right half green, so that a mirrored quad shows which way it faces.
    CVTexture* texture = TestSupport::MakeFilledTexture(world.gfx.Graphics(), image, 64, [](UINT x, UINT) {
        return x < 32 ? 0xFFFF0000u : 0xFF00FF00u;
    });
    ASSERT_NE(texture, nullptr);
    const RECT source{0, 0, 64, 64};
    // The boxes are inclusive, so a 64 pixel quad at 100 ends at 163. Centred at 300 with scales
    // 0.5 and 2 it is 32 by 128, giving 284 to 315 and 236 to 363. Turned by 90 it swings to the
    // left of x = 300, and its red left half becomes the top, which the probe at y = 101 hits.
    const struct {
        const char* what;
        std::function<HRESULT()> draw;
        RECT lit;  // inclusive
        POINT probe;
        DWORD probed;
    } rows[] = {
        {"plain", [&] { return g_BattleQuadDraw.DrawQuad(100, 100, texture, &source, 1, 1, 0); },
         {100, 100, 163, 163}, {101, 120}, 0xFF0000},
        {"mirrored in place", [&] { return g_BattleQuadDraw.DrawQuad(100, 100, texture, &source, -1, 1, 0); },
         {100, 100, 163, 163}, {101, 120}, 0x00FF00},
        {"centred and scaled", [&] { return g_BattleQuadDraw.DrawQuadCentered(300, 300, texture, &source, 0.5f, 2, 0); },
         {284, 236, 315, 363}, {285, 300}, 0xFF0000},
        {"turned a quarter about its corner", [&] { return g_BattleQuadDraw.DrawQuad(300, 100, texture, &source, 1, 1, 90); },
         {236, 100, 299, 163}, {250, 101}, 0xFF0000},
        {"a band scrolled by half the texture, repeating", [&] {
             const RECT band{0, 0, 64, 16};
             // With the pivot at the origin the band starts exactly at (100, 200). Its width is 64
             // * 2 = 128, so it ends at 227. Its u runs from 0.5 to 1.5, so the left edge shows
             // the texture's green half first.
             g_BattleQuadDraw.SetPivot(0, 0);
             return g_BattleQuadDraw.DrawQuadUV(100, 200, texture, &band, 0.5f, 0.0f, 1.5f, 0.25f, 2.0f, 1.0f, 0);
         },
         {100, 200, 227, 215}, {101, 205}, 0x00FF00},
        {"a centred rectangle of a list", [&] {
             const SBattleRectItem items[] = {{0, 0, 20, 10, {0, 0, 0, 0}, 0xFFFFFF, 255}};
             return DrawBattleRectListCentered(nullptr, 1, items, 400, 400);
         },
         {390, 395, 409, 404}, {400, 400}, 0xFFFFFF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh frame per row clears what the previous row drew, which would otherwise widen the
        // lit box.
        TestSupport::CTestFrame frame(world.gfx, kClear, false);
        ASSERT_EQ(BeginBattleScene(), S_OK);
        EXPECT_EQ(row.draw(), S_OK);
        ASSERT_EQ(EndBattleScene(), S_OK);
        const std::vector<DWORD> pixels = frame.End();
        const RECT box = LitBox(pixels);
        EXPECT_EQ(box.left, row.lit.left);
        EXPECT_EQ(box.top, row.lit.top);
        EXPECT_EQ(box.right, row.lit.right);
        EXPECT_EQ(box.bottom, row.lit.bottom);
        // The pixels are stored row by row, 800 to a row. The probe tells red from green where the
        // box alone cannot, as with the plain and the mirrored quad.
        EXPECT_TRUE(TestSupport::RgbNear(pixels[row.probe.y * 800 + row.probe.x], row.probed));
    }
}

TEST_F(BattleDrawTest, ATextureIsSetOnceForQuadsInARowAndAFailureStopsAList) {
    CSTexture other;
    CVTexture* a = TestSupport::MakeSolidTexture(world.gfx.Graphics(), image, 0xFFFFFFFF, 32);
    CVTexture* b = TestSupport::MakeSolidTexture(world.gfx.Graphics(), other, 0xFF808080, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    TestSupport::CRecordingDevice device(world.gfx.Device());
    TestSupport::CTestFrame frame(world.gfx, kClear);
    // The shared drawer now points at a device local to this test, so it must be given the real
    // one again before the test ends.
    ASSERT_EQ(g_BattleQuadDraw.Init(&device), S_OK);
    // The order a, a, b, a, none, none makes the texture change three times among the first four
    // quads. The fourth quad's alpha 0x180 does not fit a byte, so only 0x80 of it may reach the
    // vertex colour.
    const SBattleQuadItem items[] = {
        {a, 0, 0, {0, 0, 8, 8}, 0, 1, 1, 0xFFFFFF, 255}, {a, 10, 0, {0, 0, 8, 8}, 0, 1, 1, 0xFFFFFF, 255},
        {b, 20, 0, {0, 0, 8, 8}, 0, 1, 1, 0xFFFFFF, 255}, {a, 30, 0, {0, 0, 8, 8}, 0, 1, 1, 0x123456, 0x180},
        {nullptr, 40, 0, {0, 0, 8, 8}, 0, 1, 1, 0xFFFFFF, 255}, {nullptr, 50, 0, {0, 0, 8, 8}, 0, 1, 1, 0, 255},
    };
    device.calls.clear();
    EXPECT_EQ(DrawBattleQuadList(6, items), S_OK);
    EXPECT_EQ(device.CallsStartingWith("SetTexture 0 1").size(), 3u) << "a, b, a";
    EXPECT_EQ(device.CallsStartingWith("SetTexture 0 0").size(), 2u) << "each plain quad unsets it";
    const auto draws = device.CallsStartingWith("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 6u);
    EXPECT_EQ(draws[3], "DrawIndexedPrimitiveUP 4 2 28 at 30 0 0x80123456") << "alpha's low byte over the RGB";

    device.calls.clear();
    // The second draw call fails, which is the quad with index 1, as the log record counts from 0.
    // The failing call is recorded too, so two calls are expected and the other four quads are not
    // tried.
    device.FailCall("DrawIndexedPrimitiveUP", 2, E_FAIL);
    EXPECT_EQ(DrawBattleQuadList(6, items), E_FAIL);
    EXPECT_EQ(device.CallsStartingWith("DrawIndexedPrimitiveUP").size(), 2u);
    EXPECT_TRUE(world.log.HasRecord("battle quad 1 of 6"));
    EXPECT_EQ(DrawBattleQuadList(6, nullptr), S_OK);
    EXPECT_EQ(DrawBattleRectList(a, 3, nullptr, 0, 0), S_OK);
    // Still two calls: the null lists succeeded without drawing, whatever count they were given.
    EXPECT_EQ(device.CallsStartingWith("DrawIndexedPrimitiveUP").size(), 2u);
    ASSERT_EQ(g_BattleQuadDraw.Init(world.gfx.Device()), S_OK);
}

TEST_F(BattleDrawTest, TheSamplePicturesLoadThroughTheirJobIntoTheTable) {
    ASSERT_EQ(LoadBattleTextures(), S_OK);
    // Loading finishes on the job worker, so the test sleeps and polls before it creates the
    // textures.
    ASSERT_TRUE(TestSupport::StepUntil([] { return IsBattleTextureSetLoaded(); }, [] { Sleep(1); }));
    ASSERT_EQ(CreateBattleTextures(), S_OK);
    for (DWORD i = 0; i < BATTLE_TEXTURE_COUNT; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(GetBattleTexture(i), nullptr);
        EXPECT_NE(GetBattleTexture(i)->GetTexture(), nullptr);
    }
    EXPECT_EQ(GetBattleTexture(BATTLE_TEXTURE_BASE)->GetSize(), 1024u);
    // The count is one past the last valid index and gives null instead of reading beyond the
    // table.
    EXPECT_EQ(GetBattleTexture(BATTLE_TEXTURE_COUNT), nullptr);
    ClearBattleTextures();
    EXPECT_EQ(GetBattleTexture(BATTLE_TEXTURE_BASE), nullptr);

    // A name the pack lacks: nothing loads, and the wait ends at once.
    const WCHAR* names[] = {u"Btl_Base.png", u"missing.png"};
    EXPECT_TRUE(FAILED(LoadBattleTextures(nullptr, nullptr, names, 2)));
    EXPECT_TRUE(IsBattleTextureSetLoaded());
    EXPECT_EQ(CreateBattleTextures(), S_OK);
    // The first name's slot stays empty as well, so one missing picture fails the whole set,
    // although creating afterwards still returns S_OK.
    EXPECT_EQ(GetBattleTexture(BATTLE_TEXTURE_BASE), nullptr);
}

}  // namespace
