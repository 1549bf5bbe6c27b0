#include "Common/EffectControl/TransGeometric.h"

#include <gtest/gtest.h>

#include <numbers>
#include <utility>
#include <vector>

#include "tests/support/GfxDrawKit.h"
#include "tests/support/TransKit.h"

namespace {

using TestSupport::CTransWorld;

constexpr COLORREF kBlue = 0xFF0000;
constexpr DWORD kTransPriority = 0x100;
constexpr DWORD kRedPixel = 0xFF0000, kBluePixel = 0x0000FF;

// The red scene captured, then blue: the transition draws from the next frame on.
void CaptureRedThenBlue(CTransWorld& w) {
    w.Frame(0);
    w.scene = kBlue;
    w.Frame(0);
}

// Mode 7 is mode 0; every mode ends at exactly a quarter turn, and its last frame shows only the
// new scene.
TEST(TransGeometricTest, RollFlipModesEndAtAQuarterTurn) {
    const struct {
        DWORD mode;
        bool vertical, turnIn;
    } cases[] = {{7, true, true}, {1, false, true}, {2, true, false}, {3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CTransWorld w;
        ASSERT_EQ(StartTransRollFlip(&w.slots[0], nullptr, 40000, c.mode, kTransPriority), S_OK);
        auto* work = CTransWorld::RunningWork<CTWork_Trans_RollFlip>(w.slots[0]);
        ASSERT_NE(work, nullptr);
        EXPECT_EQ(work->m_Duration, 30000u);
        EXPECT_EQ(work->m_VerticalAxis, c.vertical);
        EXPECT_EQ(work->m_TurnIn, c.turnIn);
        EXPECT_EQ(work->m_Angle, 0.0f);
        CaptureRedThenBlue(w);
        w.Frame(15000);
        EXPECT_FLOAT_EQ(work->m_Angle, std::numbers::pi_v<float> / 4);
        CTaskInfo* task = w.slots[0];
        CTransWorld::MoveOnce(task, 20000);
        EXPECT_FALSE(IsTaskAlive(task));
        EXPECT_EQ(work->m_Elapsed, 30000u);
        EXPECT_EQ(work->m_Angle, 1.5707964f);
        w.Frame(0);
        EXPECT_EQ(w.slots[0], nullptr);
        for (const auto& [x, y] : {std::pair{0, 0}, {399, 300}, {400, 299}, {799, 599}, {0, 599}})
            EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(x, y), kBluePixel)) << x << "," << y;
    }
}

// Screenshots by regions: unturned, the picture covers the screen texel for texel; edge-on, it
// shows nothing (turning in) or a thin band along its axis (turning away).
TEST(TransGeometricTest, RollFlipDrawsTheTurnedPictureInPerspective) {
    constexpr DWORD kGreenPixel = 0x00FF00;
    const struct {
        const char* name;
        DWORD mode;
        DWORD at;                                         // ms of 1000
        std::vector<std::pair<INT, INT>> previous, next;  // pixels of the previous screen, of the new scene
    } cases[] = {
        {"turning away, not yet turned: the whole previous screen",
         2,
         0,
         {{1, 0}, {0, 1}, {400, 300}, {798, 599}, {799, 598}, {0, 599}},
         {}},
        {"turning in, edge-on: nothing of the new scene",
         0,
         0,
         {{1, 0}, {399, 0}, {399, 300}, {400, 300}, {400, 599}, {798, 599}},
         {}},
        {"turning in about the horizontal axis, edge-on",
         1,
         0,
         {{0, 299}, {400, 299}, {400, 300}, {799, 300}},
         {}},
        {"turning away about the vertical axis, nearly edge-on: a band down the middle",
         2,
         990,
         {{399, 300}, {400, 300}, {396, 5}, {396, 594}},
         {{0, 0}, {370, 300}, {430, 300}, {799, 599}, {410, 5}}},
        {"turning away about the horizontal axis, nearly edge-on: a band across the middle",
         3,
         990,
         {{400, 299}, {400, 300}, {20, 297}, {780, 297}},
         {{0, 0}, {400, 280}, {400, 320}, {799, 599}, {20, 305}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTransWorld w;
        // The previous screen: red with a green pixel in two corners, which pin it to the texel.
        bool dots = true;
        w.AddTask(0, 1, nullptr, [&dots] {
            if (!dots) return;
            const RECT topLeft{0, 0, 1, 1}, bottomRight{799, 599, 800, 600};
            CTransWorld::Fill(&topLeft, 0x00FF00);
            CTransWorld::Fill(&bottomRight, 0x00FF00);
        });
        ASSERT_EQ(StartTransRollFlip(&w.slots[0], nullptr, 1000, c.mode, kTransPriority), S_OK);
        w.Frame(0);
        dots = false;
        w.scene = kBlue;
        w.Frame(0);
        w.Frame(c.at);
        ASSERT_NE(CTransWorld::WorkIn<CTWork_Trans_RollFlip>(w.slots[0]), nullptr);
        const std::vector<DWORD> screen = w.Screen();
        ASSERT_EQ(screen.size(), 800u * 600u);
        const auto at = [&screen](INT x, INT y) {
            return screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF;
        };
        if (c.at == 0) {  // the green corners of the whole previous screen
            EXPECT_TRUE(TestSupport::RgbNear(at(0, 0), kGreenPixel));
            EXPECT_TRUE(TestSupport::RgbNear(at(799, 599), kGreenPixel));
        }
        for (const auto& [x, y] : c.previous)
            EXPECT_TRUE(TestSupport::RgbNear(at(x, y), kRedPixel)) << x << "," << y;
        for (const auto& [x, y] : c.next)
            EXPECT_TRUE(TestSupport::RgbNear(at(x, y), kBluePixel)) << x << "," << y;
    }
}

TEST(TransGeometricTest, WipeFrontMovesAlongItsAngle) {
    const struct {
        float angle;
        INT newX, newY, oldX, oldY;  // a pixel behind the front and one beyond it at a quarter
    } cases[] = {
        {0.0f, 195, 300, 205, 300},                   // left to right: the front at x = 200
        {std::numbers::pi_v<float> / 2, 400, 145, 400, 155},  // top to bottom: y = 150
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        CTransWorld w;
        ASSERT_EQ(StartTransWipe(&w.slots[0], nullptr, 1000, c.angle, 0, kTransPriority), S_OK);
        CaptureRedThenBlue(w);
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(10, 10), kRedPixel));
        w.Frame(250);
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(c.newX, c.newY), kBluePixel));
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(c.oldX, c.oldY), kRedPixel));
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(799, 599), kRedPixel));
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(0, 0), kBluePixel));
    }
}

// A soft width of 1500 is cut to 1000; across it the previous screen turns from clear to opaque.
TEST(TransGeometricTest, WipeSoftEdgeRampsAcrossItsWidth) {
    CTransWorld w;
    ASSERT_EQ(StartTransWipe(&w.slots[0], nullptr, 1800, 0.0f, 1500, kTransPriority), S_OK);
    auto* work = CTransWorld::RunningWork<CTWork_Trans_Wipe>(w.slots[0]);
    ASSERT_NE(work, nullptr);
    EXPECT_FLOAT_EQ(work->m_Soft, 1000.0f);
    EXPECT_FLOAT_EQ(work->m_Travel, 1800.0f);
    CaptureRedThenBlue(w);
    // At 900 ms the front has travelled 900 px: the soft edge runs from x = -100 to x = 900.
    for (int i = 0; i < 9; ++i) w.Frame(100);
    for (const INT x : {100, 400, 700}) {
        const double red = (x + 100) / 1000.0;  // the previous screen's opacity there
        const DWORD expected = static_cast<DWORD>(red * 255 + 0.5) << 16 | static_cast<DWORD>((1 - red) * 255 + 0.5);
        EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(x, 300), expected, 3)) << x;
    }
}

TEST(TransGeometricTest, ZoomKindsScaleAndFadeAsTheyShould) {
    CTransWorld w;
    // Kind 0, amount 50, easing 5th power: opaque old screen over the new one at scale 51...
    ASSERT_EQ(StartTransZoom(&w.slots[0], nullptr, 1000, 0x1000, 50.0f, kTransPriority), S_OK);
    auto* zoom = CTransWorld::RunningWork<CTWork_Trans_Zoom>(w.slots[0]);
    ASSERT_NE(zoom, nullptr);
    EXPECT_FLOAT_EQ(zoom->m_Scale, 51.0f);
    EXPECT_EQ(zoom->m_Alpha, 255);
    CaptureRedThenBlue(w);
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), kRedPixel));
    // ...and at its end scale 1 and alpha 0.
    CTransWorld::MoveOnce(w.slots[0], 1000);
    EXPECT_FLOAT_EQ(zoom->m_Scale, 1.0f);
    EXPECT_EQ(zoom->m_Alpha, 0);
    w.Frame();

    // Mode 0x1005: kind 5 is kind 0, with the easing kept.
    ASSERT_EQ(StartTransZoom(&w.slots[1], nullptr, 1000, 0x1005, 50.0f, kTransPriority), S_OK);
    zoom = CTransWorld::RunningWork<CTWork_Trans_Zoom>(w.slots[1]);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->m_Kind, 0u);
    EXPECT_EQ(zoom->m_Easing, 0x1000u);
    EXPECT_FLOAT_EQ(zoom->m_Scale, 51.0f);

    // Kind 2: at exactly half time the scale is amount + 1 and the old picture still shows; the
    // new scene from there on.
    ASSERT_EQ(StartTransZoom(&w.slots[2], nullptr, 1000, 2, 50.0f, kTransPriority), S_OK);
    zoom = CTransWorld::RunningWork<CTWork_Trans_Zoom>(w.slots[2]);
    ASSERT_NE(zoom, nullptr);
    EXPECT_FLOAT_EQ(zoom->m_Scale, 1.0f);
    w.Frame(0);
    w.Frame(0);
    CTransWorld::MoveOnce(w.slots[2], 500);
    EXPECT_FLOAT_EQ(zoom->m_Scale, 51.0f);
    EXPECT_EQ(zoom->m_Alpha, 255);
    CTransWorld::MoveOnce(w.slots[2], 1);
    EXPECT_EQ(zoom->m_Alpha, 0);
    EXPECT_LT(zoom->m_Scale, 51.0f);

    EXPECT_EQ(StartTransZoom(&w.slots[3], nullptr, 1, 3, 99.0f, kTransPriority), S_OK);
    zoom = CTransWorld::RunningWork<CTWork_Trans_Zoom>(w.slots[3]);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->m_Duration, 10u);
    EXPECT_FLOAT_EQ(zoom->m_Amount, 50.0f);
}

// A zoom amount of -1 or less takes the scale through 0: such a draw is skipped, never divided by.
TEST(TransGeometricTest, ZoomSkipsScalesAtOrBelowOnePixel) {
    RECT rect{};
    for (const float scale : {-49.0f, -1.0f, 0.0f, 1.0f / 800.0f})
        EXPECT_FALSE(ZoomSourceRect(scale, 800, 600, &rect)) << scale;
    ASSERT_TRUE(ZoomSourceRect(1.0f, 800, 600, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    ASSERT_TRUE(ZoomSourceRect(3.0f, 800, 600, &rect));
    EXPECT_EQ(rect.left, 400 - 134);
    EXPECT_EQ(rect.bottom, 300 + 100);

    // Kind 1 with amount -2: the old screen shrinks through nothing; the frames at scale 0 show
    // the new scene and the transition runs to its end.
    CTransWorld w;
    ASSERT_EQ(StartTransZoom(&w.slots[0], nullptr, 1000, 1, -2.0f, kTransPriority), S_OK);
    CaptureRedThenBlue(w);
    w.Frame(500);
    auto* zoom = CTransWorld::RunningWork<CTWork_Trans_Zoom>(w.slots[0]);
    ASSERT_NE(zoom, nullptr);
    EXPECT_FLOAT_EQ(zoom->m_Scale, 0.0f);
    EXPECT_TRUE(TestSupport::RgbNear(w.Pixel(400, 300), kBluePixel));
    for (int i = 0; i < 6; ++i) w.Frame(100);
    EXPECT_EQ(w.slots[0], nullptr);
}

}  // namespace
