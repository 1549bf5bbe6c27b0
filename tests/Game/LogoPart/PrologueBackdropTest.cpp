// The sample's prologue pictures through their transitions, headless, at 16 ms a frame: each
// transition's half-way frame is checked by regions against the pictures it mixes. The backdrop is
// a screen object, and the transitions draw over the screen objects: the bust-up standing in front
// fades in with the sky and stays in front through the changes.
#include "Game/LogoPart/PrologueBackdrop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/Fade.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/EffectControl/TransGeometric.h"
#include "Common/Utilitys/VykUtility.h"
#include "tests/support/GfxDrawKit.h"
#include "tests/support/TransKit.h"

namespace {

using TestSupport::CTransWorld;

// c0 and c1 (0xRRGGBB) mixed with weight w of c1.
DWORD Mix(DWORD c0, DWORD c1, double w) {
    DWORD out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (c0 >> shift) & 0xFF, b = (c1 >> shift) & 0xFF;
        out |= static_cast<DWORD>(a + (b - a) * w + 0.5) << shift;
    }
    return out;
}

// The backdrop on the program's screen-object manager with a buffer of 4 pages, and Akari's
// bust-up standing over it at the top left; the expected pictures are read from the same files.
class PrologueBackdropTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* binDir = std::getenv("TALVONEX_BIN_DIR");
        const std::filesystem::path data = std::filesystem::path(binDir ? binDir : ".") / "data";
        for (const char* file : {"bg0000.vyk", "bu0000.vyk"}) {
            ASSERT_TRUE(std::filesystem::exists(data / file)) << "the sample data is built with the program";
            std::filesystem::copy_file(data / file, w.dir.Path() / file);
        }
        for (DWORD i = 0; i < PROLOGUE_PICTURES; ++i) {
            CSTexture picture;
            DWORD size[2] = {};
            ASSERT_EQ(LoadBgImage(&picture, i, true, size), S_OK);
            pictures[i] = w.Picture(picture);
            ASSERT_EQ(pictures[i].size(), 800u * 600u);
        }
        ASSERT_EQ(g_AdvObjectManager.Setup(800, 600, g_pTaskController, &g_Graphics, 10), S_OK);
        ASSERT_EQ(buffer.Create(&g_Graphics, 512, 2, 4), S_OK);
        ASSERT_TRUE(g_AdvObjectManager.SetImageBuffer(&buffer));
        ASSERT_EQ(StartPrologueBackdrop(&w.slots[0], nullptr), S_OK);
        work = CTransWorld::WorkIn<CTWork_PrologueBackdrop>(w.slots[0]);
        ASSERT_NE(work, nullptr);
    }
    void TearDown() override {
        g_AdvObjectManager.Release();
        buffer.Release();
    }
    DWORD At(DWORD picture, INT x, INT y) const { return pictures[picture][y * 800 + x]; }
    // Frames until the running transition of the class has reached half its time. While a picture
    // loads on the job worker the backdrop's clock stands: those frames give the worker real time
    // and are not counted, so a slow machine delays the check instead of failing it.
    template <class T>
    T* RunToHalfWay() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int frames = 0;;) {
            T* half = CTransWorld::WorkIn<T>(work->transition);
            if (half && half->m_Elapsed * 2 >= half->m_Duration) return half;
            if (frames >= 1000 || std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the transition did not reach half its time";
                return half;
            }
            if (work->loading)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                ++frames;
            w.Frame(16);
        }
    }
    // Akari's bust-up standing in front of the backdrop with its top left at the screen's, its
    // picture loaded; a point where it is opaque and bright (the face) and its colour (0xRRGGBB)
    // there.
    std::pair<POINT, DWORD> StandBustup() {
        CSTexture picture;
        DWORD size[2] = {};
        EXPECT_EQ(LoadBustupImage(&picture, 0, true, size), S_OK);
        AdvObject::CObject* bustup = g_AdvObjectManager.CreateObject(
            AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_BUSTUP, 1), 0, 0x10, u"灯");
        if (!bustup) {
            ADD_FAILURE() << "no bust-up object";
            return {};
        }
        bustup->SetImage(20000000, false);
        EXPECT_EQ(bustup->LoadImage(), S_OK);
        EXPECT_EQ(bustup->CheckImageLoad(true), S_OK);
        const std::vector<DWORD> texels = w.gfx.ReadTexture(picture.GetTexture());
        const UINT side = picture.GetSize();
        for (UINT y = 0; y < size[1] && y < 600 && texels.size() == static_cast<size_t>(side) * side; y += 8)
            for (UINT x = 0; x < size[0] && x < 800; x += 8)
                if (texels[y * side + x] >> 24 == 0xFF && (texels[y * side + x] >> 16 & 0xFF) >= 0xC0)
                    return {POINT{static_cast<LONG>(x), static_cast<LONG>(y)},
                            texels[y * side + x] & 0xFFFFFF};
        ADD_FAILURE() << "the bust-up has no opaque bright pixel";
        return {};
    }

    CTransWorld w;
    AdvObject::CImageBuffer buffer;
    CTWork_PrologueBackdrop* work = nullptr;
    std::vector<DWORD> pictures[PROLOGUE_PICTURES];
};

TEST_F(PrologueBackdropTest, EachTransitionMixesItsPicturesHalfWay) {
    // Out of black: the first frame is covered, half-way the sky shows at half strength.
    w.Frame();
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 560), 0x000000));
    auto* fade = CTransWorld::WorkIn<CTWrok_Fade>(work->fade);
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(w.FrameUntil([&] { return fade->m_Elapsed >= 500; }));
    for (const auto& [x, y] : {std::pair{622, 118}, {100, 40}})
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(x, y), Mix(0, At(0, x, y), (255 - fade->m_Level) / 255.0), 3))
            << x << "," << y;

    // Night sky into the street: an even mix.
    auto* cross = RunToHalfWay<CTWork_Trans_CrossFade>();
    ASSERT_NE(cross, nullptr);
    for (const auto& [x, y] : {std::pair{100, 560}, {259, 325}, {700, 100}})
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(x, y), Mix(At(0, x, y), At(1, x, y), cross->m_Progress / 256.0), 3))
            << x << "," << y;

    // The street wiped to the square from the left: square behind the soft edge, street beyond.
    auto* wipe = RunToHalfWay<CTWork_Trans_Wipe>();
    ASSERT_NE(wipe, nullptr);
    const float front = wipe->m_StartX + wipe->m_Progress;
    for (const INT y : {100, 560}) {
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(static_cast<INT>(front) - 20, y), At(2, static_cast<INT>(front) - 20, y), 3));
        const INT beyond = static_cast<INT>(front + wipe->m_Soft) + 20;
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(beyond, y), At(1, beyond, y), 3));
        const INT middle = static_cast<INT>(front + wipe->m_Soft / 2);
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(middle, y), Mix(At(2, middle, y), At(1, middle, y), 0.5), 6));
    }

    // The square breaks into blocks (100 px at exactly half time; a 16 ms frame lands just past
    // it) and comes back as the night sky.
    auto* mosaic = RunToHalfWay<CTWork_Trans_Mosaic>();
    ASSERT_NE(mosaic, nullptr);
    const auto b = static_cast<INT>(mosaic->m_Block);
    EXPECT_GE(b, 90);
    const std::vector<DWORD> screen = w.Screen();
    ASSERT_EQ(screen.size(), 800u * 600u);
    for (const auto& [bx, by] : {std::pair{0, 0}, {3 * b, 2 * b}, {6 * b, 5 * b}}) {
        const DWORD corner = screen[by * 800 + bx] & 0xFFFFFF;
        for (const auto& [dx, dy] : {std::pair{b / 2, b / 2}, {b - 1, b - 1}, {7, b - 7}})
            EXPECT_EQ(screen[(by + dy) * 800 + bx + dx] & 0xFFFFFF, corner) << bx + dx << "," << by + dy;
    }
    // The sky's block is not the ground's: each block is one sample of the picture.
    EXPECT_NE(screen[0] & 0xFFFFFF, screen[5 * b * 800 + 6 * b] & 0xFFFFFF);
    ASSERT_TRUE(w.FrameUntil([&] { return work->transition == nullptr; }));
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(622, 118), At(0, 622, 118), 3));
    EXPECT_TRUE(w.log.HasRecord("prologue : mosaic to picture 0"));

    // The street turns in over the sky about the vertical axis: its middle column faces the eye
    // unmoved, while its right half, turned away, leaves the sky showing at the right.
    auto* flip = RunToHalfWay<CTWork_Trans_RollFlip>();
    ASSERT_NE(flip, nullptr);
    for (const INT y : {100, 325, 560}) {
        // The pictures differ there, so each check tells which one shows.
        EXPECT_FALSE(TestSupport::RgbNear(At(0, 400, y), At(1, 400, y), 8)) << y;
        EXPECT_FALSE(TestSupport::RgbNear(At(0, 700, y), At(1, 700, y), 8)) << y;
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, y), At(1, 400, y), 4)) << y;
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(700, y), At(0, 700, y), 2)) << y;
    }
    ASSERT_TRUE(w.FrameUntil([&] { return work->transition == nullptr; }));
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(700, 560), At(1, 700, 560), 3));
}

// The fade in covers the bust-up standing in front as it covers the sky; a cross-fade captures it
// with the old picture and shows it with the new one, so that it stays in front, unchanged.
TEST_F(PrologueBackdropTest, TheTransitionsDrawOverTheScreenObjectsInFront) {
    const auto [p, colour] = StandBustup();
    w.Frame();
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(p.x, p.y), 0x000000)) << p.x << "," << p.y;
    auto* fade = CTransWorld::WorkIn<CTWrok_Fade>(work->fade);
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(w.FrameUntil([&] { return fade->m_Elapsed >= 500; }));
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(p.x, p.y), Mix(0, colour, (255 - fade->m_Level) / 255.0), 3))
        << p.x << "," << p.y;
    ASSERT_NE(RunToHalfWay<CTWork_Trans_CrossFade>(), nullptr);
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(p.x, p.y), colour, 3)) << p.x << "," << p.y;
}

}  // namespace
