#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/gfx/GfxUpload.h"
#include "Platform/win/WindowPos.h"
#include "tests/support/GfxTestDevice.h"
#include "tests/support/WindowKit.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;
using TestSupport::ColorNear;
using TestSupport::CRecordingWindow;

constexpr D3DCOLOR kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                   kWhite = 0xFFFFFFFF;

// One frame as the engine draws it: a clear of the whole back buffer and its depth, then a quad of
// a texture modulated by its diffuse colour.
struct SFrameScene {
    CGfxTestDevice dev;
    CComRef<IDirect3DTexture9> texture;
    CComRef<IDirect3DSurface9> textureLevel;
    D3DCOLOR diffuse = kRed;
    bool clear = true;

    SFrameScene() {
        EXPECT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     texture.Out(), nullptr),
                  D3D_OK);
        EXPECT_EQ(texture->GetSurfaceLevel(0, textureLevel.Out()), D3D_OK);
        EXPECT_EQ(dev->ColorFill(textureLevel.Get(), nullptr, kWhite), D3D_OK);
        EXPECT_EQ(dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
        EXPECT_EQ(dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE), D3D_OK);
        EXPECT_EQ(dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
        EXPECT_EQ(dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    }
    ~SFrameScene() { EXPECT_EQ(dev->SetTexture(0, nullptr), D3D_OK); }

    void Draw() {
        if (clear) {
            EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0), D3D_OK);
        }
        EXPECT_EQ(dev->SetTexture(0, texture.Get()), D3D_OK);
        dev.DrawQuad(99.5f, 99.5f, 299.5f, 299.5f, diffuse);
    }
    ULONGLONG Present() {
        const ULONGLONG before = Platform::GfxShownFrames(dev.Device());
        EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        return Platform::GfxShownFrames(dev.Device()) - before;
    }
};

// A frame equal to the one on screen is left out; any change, in what is drawn or in what it draws
// with, or anything drawn outside the clear-and-draw sequence, reaches the window, and the back
// buffer always reads the frame's picture.
TEST(D3D9PresentTest, OnlyFramesThatDifferFromTheShownOneReachTheWindow) {
    struct SCase {
        const char* name;
        std::function<void(SFrameScene&)> before, after;
        ULONGLONG shown;
        DWORD centre;
    };
    const auto none = [](SFrameScene&) {};
    const SCase cases[] = {
        {"unchanged", none, none, 0, kRed},
        {"another diffuse colour", [](SFrameScene& s) { s.diffuse = kGreen; }, none, 1, kGreen},
        {"texture content rewritten",
         [](SFrameScene& s) { EXPECT_EQ(s.dev->ColorFill(s.textureLevel.Get(), nullptr, kBlue), D3D_OK); },
         none, 1, kBlack},  // blue modulated by red
        {"stage state changed",
         [](SFrameScene& s) {
             EXPECT_EQ(s.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
         },
         none, 1, kWhite},
        {"drawn without a clear", [](SFrameScene& s) { s.clear = false; }, none, 1, kRed},
        {"back buffer filled after the draw", none,
         [](SFrameScene& s) {
             CComRef<IDirect3DSurface9> back;
             ASSERT_EQ(s.dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
             const RECT box{150, 150, 250, 250};
             EXPECT_EQ(s.dev->ColorFill(back.Get(), &box, kGreen), D3D_OK);
         },
         1, kGreen},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SFrameScene scene;
        ASSERT_TRUE(scene.dev.Device());
        // The first frames differ from what the window held; after them the same frame is left out.
        for (int frame = 0; frame < 2; ++frame) {
            scene.Draw();
            EXPECT_EQ(scene.Present(), 1u);
        }
        scene.Draw();
        EXPECT_EQ(scene.Present(), 0u);

        c.before(scene);
        scene.Draw();
        c.after(scene);
        EXPECT_EQ(scene.Present(), c.shown);
        EXPECT_TRUE(ColorNear(scene.dev.TargetPixel(200, 200), c.centre));
        EXPECT_TRUE(ColorNear(scene.dev.TargetPixel(50, 50), kBlack));
    }
}

// A system-memory texture's upload into the drawn texture, whole or as a surface's rectangle: made
// before the frame's draw or between its clear and its draw, it keeps the frame a record (the frame
// after it, unchanged, is left out); made after a draw that samples the texture, that draw still
// reads the texels it was given. Every frame shown reads as drawn.
TEST(D3D9PresentTest, AnUploadIsSeenByTheDrawsAfterItAndKeepsTheFrameARecord) {
    struct SCase {
        const char* name;
        bool beforeClear, afterDraw;
        DWORD centre;         // the frame of the upload
        ULONGLONG nextShown;  // the same frame drawn again
    };
    const SCase cases[] = {
        {"before the frame", true, false, kBlack, 0},  // blue modulated by red
        {"between the clear and the draw", false, false, kBlack, 0},
        {"after the draw", false, true, kRed, 1},  // the white it drew; the next frame shows the blue
    };
    for (size_t run = 0; run < 2 * std::size(cases); ++run) {
        const SCase& c = cases[run % std::size(cases)];
        const bool bySurface = run >= std::size(cases);
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(bySurface ? "by a surface's rectangle" : "by the whole texture");
        SFrameScene scene;
        ASSERT_TRUE(scene.dev.Device());
        CComRef<IDirect3DTexture9> system;
        ASSERT_EQ(
            scene.dev->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, system.Out(), nullptr),
            D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(system->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 16; ++y)
            std::fill_n(reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch), 16,
                        kBlue);
        ASSERT_EQ(system->UnlockRect(0), D3D_OK);
        for (int frame = 0; frame < 2; ++frame) {
            scene.Draw();
            EXPECT_EQ(scene.Present(), 1u);
        }
        const auto upload = [&] {
            if (!bySurface) {
                EXPECT_EQ(scene.dev->UpdateTexture(system.Get(), scene.texture.Get()), D3D_OK);
                return;
            }
            CComRef<IDirect3DSurface9> from, to;
            ASSERT_EQ(system->GetSurfaceLevel(0, from.Out()), D3D_OK);
            ASSERT_EQ(scene.texture->GetSurfaceLevel(0, to.Out()), D3D_OK);
            EXPECT_EQ(Platform::GfxUpdateSurface(scene.dev.Device(), from.Get(), nullptr, to.Get(), nullptr), D3D_OK);
        };
        if (c.beforeClear) upload();
        EXPECT_EQ(scene.dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0), D3D_OK);
        scene.clear = false;
        if (!c.beforeClear && !c.afterDraw) upload();
        scene.Draw();
        if (c.afterDraw) upload();
        EXPECT_EQ(scene.Present(), 1u);
        // Read from the window: reading the back buffer would end the frame's record.
        D3DCOLOR shown = 0;
        EXPECT_EQ(Platform::GfxWindowPixel(scene.dev.Device(), 200, 200, &shown), D3D_OK);
        EXPECT_TRUE(ColorNear(shown, c.centre));
        scene.clear = true;
        scene.Draw();
        EXPECT_EQ(scene.Present(), c.nextShown);
        EXPECT_TRUE(ColorNear(scene.dev.TargetPixel(200, 200), kBlack));
        EXPECT_TRUE(ColorNear(scene.dev.TargetPixel(50, 50), kBlack));
        EXPECT_EQ(Platform::GfxGlErrorCount(scene.dev.Device()), 0u);
    }
}

// A frame over a whole-screen background with two small quads, each of its own colour and place.
struct SPartScene : SFrameScene {
    struct SQuad {
        float x, y;
        D3DCOLOR colour;
    };
    SQuad quads[2] = {{99.5f, 99.5f, kRed}, {299.5f, 299.5f, kGreen}};
    D3DCOLOR background = 0xFF404040;
    bool extraDraw = false;
    std::function<void()> betweenQuads;  // drawn after the first quad

    void Draw() {
        EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0), D3D_OK);
        EXPECT_EQ(dev->SetTexture(0, texture.Get()), D3D_OK);
        const float width = static_cast<float>(dev.Params().BackBufferWidth);
        const float height = static_cast<float>(dev.Params().BackBufferHeight);
        dev.DrawQuad(-0.5f, -0.5f, width - 0.5f, height - 0.5f, background);
        for (const SQuad& q : quads) {
            dev.DrawQuad(q.x, q.y, q.x + 40.0f, q.y + 20.0f, q.colour);
            if (&q == &quads[0] && betweenQuads) betweenQuads();
        }
        if (extraDraw) dev.DrawQuad(499.5f, 99.5f, 509.5f, 109.5f, kBlue);
    }
    RECT Redrawn() {
        RECT rect{};
        EXPECT_EQ(Platform::GfxLastRedrawnRect(dev.Device(), &rect), D3D_OK);
        return rect;
    }
    // The same frame drawn whole, as it reads: a fill of the back buffer first keeps it from being
    // skipped or drawn in part.
    std::vector<DWORD> DrawWhole() {
        CComRef<IDirect3DSurface9> back;
        EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
        EXPECT_EQ(dev->ColorFill(back.Get(), nullptr, kBlue), D3D_OK);
        Draw();
        EXPECT_EQ(Present(), 1u);
        return dev.ReadTarget();
    }
};

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Shows the scene's first two frames, which differ from what the window held.
void ShowFirstFrames(SPartScene& scene) {
    for (int frame = 0; frame < 2; ++frame) {
        scene.Draw();
        EXPECT_EQ(scene.Present(), 1u);
    }
}

// The last frame was redrawn over `covered` and little more, or (an empty `covered`) over the whole
// back buffer.
void ExpectRedrawn(SPartScene& scene, const RECT& covered) {
    const RECT redrawn = scene.Redrawn();
    if (covered.right == 0) {
        EXPECT_TRUE(Contains(redrawn, {0, 0, static_cast<LONG>(scene.dev.Params().BackBufferWidth),
                                       static_cast<LONG>(scene.dev.Params().BackBufferHeight)}));
        return;
    }
    EXPECT_TRUE(Contains(redrawn, covered));
    const RECT near{covered.left - 4, covered.top - 4, covered.right + 4, covered.bottom + 4};
    EXPECT_TRUE(Contains(near, redrawn)) << redrawn.left << "," << redrawn.top << " " << redrawn.right << ","
                                         << redrawn.bottom;
}

// A frame that differs from the one on screen only in what or where a few pre-transformed draws put
// is drawn again only around their old and new boxes, and reads exactly as the same frame drawn
// whole; any other difference, or one over much of the screen, draws the whole frame.
TEST(D3D9PresentTest, AFrameChangedInAFewDrawsIsRedrawnOnlyThere) {
    constexpr RECT kAll{};  // the whole back buffer
    struct SCase {
        const char* name;
        std::function<void(SPartScene&)> change;
        RECT covered;  // what the redrawn part must cover (kAll: the whole back buffer)
    };
    const SCase cases[] = {
        {"one quad's colour", [](SPartScene& s) { s.quads[0].colour = kBlue; }, {99, 99, 140, 120}},
        {"one quad moved", [](SPartScene& s) { s.quads[0].x = 199.5f; }, {99, 99, 240, 120}},
        {"both quads changed",
         [](SPartScene& s) {
             s.quads[0].colour = kWhite;
             s.quads[1].y = 349.5f;
         },
         {99, 99, 340, 370}},
        {"the background's colour", [](SPartScene& s) { s.background = 0xFF808080; }, kAll},
        {"a draw more", [](SPartScene& s) { s.extraDraw = true; }, kAll},
        {"stage state changed",
         [](SPartScene& s) {
             EXPECT_EQ(s.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2), D3D_OK);
             s.quads[0].colour = kBlue;
         },
         kAll},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SPartScene scene;
        ASSERT_TRUE(scene.dev.Device());
        ShowFirstFrames(scene);
        c.change(scene);
        scene.Draw();
        EXPECT_EQ(scene.Present(), 1u);
        ExpectRedrawn(scene, c.covered);
        const std::vector<DWORD> partly = scene.dev.ReadTarget();
        EXPECT_TRUE(partly == scene.DrawWhole()) << "a partly redrawn frame reads otherwise than drawn whole";
        ExpectRedrawn(scene, kAll);
        EXPECT_EQ(Platform::GfxGlErrorCount(scene.dev.Device()), 0u);
    }
}

// Over a still picture, a draw that changes every frame (a blinking highlight) is drawn again over
// what the draws beneath it left in its box, copied as the previous frame drew them, and reads exactly
// as the same frame drawn whole; a change beneath it, or draws over it that use depth, redraw the box
// from the clear.
TEST(D3D9PresentTest, ABlinkingTopDrawIsRedrawnOverWhatLiesBeneathIt) {
    struct SCase {
        const char* name;
        std::function<void(SPartScene&)> setUp, lastFrame;
        size_t replayed;  // by the last frame, of the clear, the background and the two quads
    };
    const auto none = [](SPartScene&) {};
    const SCase cases[] = {
        {"only the top draw changes", none, none, 1},
        {"the draw beneath changes too", none, [](SPartScene& s) { s.quads[0].colour = kWhite; }, 4},
        {"depth tested", [](SPartScene& s) { EXPECT_EQ(s.dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE), D3D_OK); },
         none, 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SPartScene scene;
        ASSERT_TRUE(scene.dev.Device());
        // The top quad lies partly over the other one and blends with what is beneath it, as a
        // highlight does, so that the layer beneath must hold both as the frame drew them.
        scene.quads[1] = {119.5f, 109.5f, kGreen};
        EXPECT_EQ(scene.dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), D3D_OK);
        EXPECT_EQ(scene.dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
        EXPECT_EQ(scene.dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
        EXPECT_EQ(scene.dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE), D3D_OK);
        EXPECT_EQ(scene.dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), D3D_OK);
        c.setUp(scene);
        ShowFirstFrames(scene);
        const D3DCOLOR blink[] = {0x800000FF, 0x80FFFFFF, 0x800000FF};
        for (size_t frame = 0; frame < std::size(blink); ++frame) {
            scene.quads[1].colour = blink[frame];
            if (frame + 1 == std::size(blink)) c.lastFrame(scene);
            scene.Draw();
            EXPECT_EQ(scene.Present(), 1u);
        }
        size_t replayed = 0;
        EXPECT_EQ(Platform::GfxLastReplayedCommands(scene.dev.Device(), &replayed), D3D_OK);
        EXPECT_EQ(replayed, c.replayed);
        const std::vector<DWORD> partly = scene.dev.ReadTarget();
        EXPECT_TRUE(partly == scene.DrawWhole()) << "the blinking frame reads otherwise than drawn whole";
        EXPECT_EQ(Platform::GfxLastReplayedCommands(scene.dev.Device(), &replayed), D3D_OK);
        EXPECT_EQ(replayed, 4u);
        EXPECT_EQ(Platform::GfxGlErrorCount(scene.dev.Device()), 0u);
    }
}

// A screen effect's frame, as a blur makes it: after the first quad the back buffer is captured
// into a texture and drawn back shifted right, captured again into the same texture and drawn back
// shifted down; then the second quad on top, placed so that the pixels around it show what the
// first capture (and not the second) holds beneath it.
struct SCaptureScene : SPartScene {
    static constexpr float kShift = 200.0f;
    CComRef<IDirect3DTexture9> screen;
    CComRef<IDirect3DSurface9> screenLevel;
    RECT from{};

    SCaptureScene() {
        const UINT width = dev.Params().BackBufferWidth, height = dev.Params().BackBufferHeight;
        from = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        quads[1] = {519.5f, 99.5f, kGreen};
        EXPECT_EQ(dev->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     screen.Out(), nullptr),
                  D3D_OK);
        EXPECT_EQ(screen->GetSurfaceLevel(0, screenLevel.Out()), D3D_OK);
        betweenQuads = [this, width, height] {
            CComRef<IDirect3DSurface9> back;
            EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
            EXPECT_EQ(dev->SetTexture(0, screen.Get()), D3D_OK);
            for (const float shift : {0.0f, 1.0f}) {
                EXPECT_EQ(dev->StretchRect(back.Get(), &from, screenLevel.Get(), &from, D3DTEXF_NONE), D3D_OK);
                const float x = kShift * (1.0f - shift) - 0.5f, y = kShift * shift - 0.5f;
                dev.DrawQuad(x, y, x + static_cast<float>(width), y + static_cast<float>(height), kWhite);
            }
            EXPECT_EQ(dev->SetTexture(0, texture.Get()), D3D_OK);
        };
    }
};

// A capture of the back buffer within a frame leaves an unchanged frame out; a change before the
// captures redraws the whole frame with them taken again; so does the first change after them,
// whose next frames are then drawn again only around it; each frame reads exactly as drawn whole.
TEST(D3D9PresentTest, AFrameThatCapturesTheScreenIsLeftOutOrRedrawnAsItChanged) {
    constexpr RECT kAll{};  // the whole back buffer
    constexpr RECT kTopQuad{519, 99, 560, 120};
    struct SCase {
        const char* name;
        std::function<void(SCaptureScene&, int frame)> change;
        ULONGLONG shown;
        RECT covered[2];      // what the two changed frames redraw at least (kAll: the whole back buffer)
        D3DCOLOR firstQuad;   // as it and its shifted capture read
    };
    const SCase cases[] = {
        {"unchanged", [](SCaptureScene&, int) {}, 0, {}, kRed},
        {"the quad beneath the captures", [](SCaptureScene& s, int f) { s.quads[0].colour = f ? kBlue : kWhite; },
         1, {kAll, kAll}, kBlue},
        {"the quad over the captures", [](SCaptureScene& s, int f) { s.quads[1].colour = f ? kBlue : kWhite; }, 1,
         {kAll, kTopQuad}, kRed},
        {"another capture rectangle", [](SCaptureScene& s, int f) { s.from.right = f ? 300 : 400; }, 1,
         {kAll, kAll}, kRed},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SCaptureScene scene;
        ASSERT_TRUE(scene.dev.Device());
        ShowFirstFrames(scene);
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            c.change(scene, frame);
            scene.Draw();
            EXPECT_EQ(scene.Present(), c.shown);
            if (c.shown) ExpectRedrawn(scene, c.covered[frame]);
        }
        EXPECT_TRUE(ColorNear(scene.dev.TargetPixel(120, 110), c.firstQuad));
        EXPECT_TRUE(ColorNear(scene.dev.TargetPixel(120 + static_cast<UINT>(SCaptureScene::kShift), 110),
                              c.firstQuad));
        const std::vector<DWORD> shown = scene.dev.ReadTarget();
        EXPECT_TRUE(shown == scene.DrawWhole()) << "the frame reads otherwise than drawn whole";
        EXPECT_EQ(Platform::GfxGlErrorCount(scene.dev.Device()), 0u);
    }
}

// Frames stepped without a Present, as the tests' worlds step them: a whole clear drops the frame
// recorded before it undrawn, so reading the back buffer draws the last frame alone; a frame that
// copied out of the back buffer is kept and drawn, so that its copies are made.
TEST(D3D9PresentTest, AWholeClearDropsAnUnshownFrameUnlessItCopiedTheScreen) {
    const auto replayedByRead = [](SPartScene& scene) {
        (void)scene.dev.ReadTarget();
        size_t replayed = 0;
        EXPECT_EQ(Platform::GfxLastReplayedCommands(scene.dev.Device(), &replayed), D3D_OK);
        return replayed;
    };
    {
        SPartScene scene;
        ASSERT_TRUE(scene.dev.Device());
        scene.Draw();
        const size_t oneFrame = replayedByRead(scene);
        scene.Draw();
        scene.quads[0].colour = kBlue;
        scene.Draw();
        EXPECT_EQ(replayedByRead(scene), oneFrame) << "the first of two frames was drawn";
        const std::vector<DWORD> read = scene.dev.ReadTarget();
        EXPECT_TRUE(read == scene.DrawWhole()) << "the second frame reads otherwise than drawn whole";
    }
    {
        // The first frame copies the back buffer into a texture between its quads.
        SCaptureScene scene;
        ASSERT_TRUE(scene.dev.Device());
        scene.betweenQuads = [&scene] {
            CComRef<IDirect3DSurface9> back;
            EXPECT_EQ(scene.dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
            EXPECT_EQ(scene.dev->StretchRect(back.Get(), &scene.from, scene.screenLevel.Get(), &scene.from,
                                             D3DTEXF_NONE),
                      D3D_OK);
        };
        scene.Draw();
        scene.betweenQuads = nullptr;
        scene.Draw();
        // The clear, the background, the quads and the copy; then the second frame's four.
        EXPECT_EQ(replayedByRead(scene), 5u + 4u) << "a frame that copied the screen was dropped";
    }
}

// Programs are compiled when a draw first needs them: a new device has compiled none, the first
// frame compiles what it draws with, a frame drawn again compiles nothing, and another stage
// setup compiles its own program once.
TEST(D3D9PresentTest, ProgramsAreCompiledOnlyWhenADrawFirstNeedsThem) {
    SFrameScene scene;
    ASSERT_TRUE(scene.dev.Device());
    const auto compiled = [&] { return Platform::GfxCompiledPrograms(scene.dev.Device()); };
    EXPECT_EQ(compiled(), 0u);
    scene.clear = false;  // every frame reaches OpenGL
    scene.Draw();
    EXPECT_EQ(scene.Present(), 1u);
    const ULONGLONG first = compiled();
    EXPECT_EQ(first, 1u);
    for (int frame = 0; frame < 3; ++frame) {
        scene.Draw();
        EXPECT_EQ(scene.Present(), 1u);
    }
    EXPECT_EQ(compiled(), first) << "a steady frame compiled a program";
    ASSERT_EQ(scene.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    scene.Draw();
    scene.Draw();
    EXPECT_EQ(scene.Present(), 1u);
    EXPECT_EQ(compiled(), first + 1);
    ASSERT_EQ(scene.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    scene.Draw();
    EXPECT_EQ(scene.Present(), 1u);
    EXPECT_EQ(compiled(), first + 1);
}

// A framed window made 800 x 600 in all, then given a client area of 800 x 600, shows the whole
// picture when a device presents into it: its top, middle, bottom and right edge each reach the
// window where they belong.
TEST(D3D9PresentTest, AWindowGivenTheClientSizeOfItsFirstOuterSizeShowsTheWholePicture) {
    RECT frame{0, 0, 0, 0};
    ASSERT_TRUE(AdjustWindowRectEx(&frame, TestSupport::WINDOWED_STYLE, FALSE, 0));
    const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    ASSERT_GT(frameWidth + frameHeight, 0) << "the style has no frame, so nothing is resized";
    CRecordingWindow window(TestSupport::WINDOWED_STYLE, 800 - frameWidth, 600 - frameHeight);
    ASSERT_TRUE(window.Handle());
    ASSERT_TRUE(SetWindowPos(window.Handle(), nullptr, 0, 0, 800 + frameWidth, 600 + frameHeight,
                             SWP_NOMOVE | SWP_NOZORDER));
    window.Pump();
    RECT client{};
    ASSERT_TRUE(GetClientRect(window.Handle(), &client));
    ASSERT_EQ(client.right, 800);
    ASSERT_EQ(client.bottom, 600);

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_TRUE(d3d);
    D3DPRESENT_PARAMETERS params = TestSupport::HeadlessPresentParams({});
    params.hDeviceWindow = window.Handle();
    IDirect3DDevice9* raw = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                &raw),
              D3D_OK);
    CComRef<IDirect3DDevice9> device(raw);
    CComRef<IDirect3DSurface9> back;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.Out()), D3D_OK);
    const RECT top{0, 0, 800, 8}, bottom{0, 592, 800, 600}, right{792, 8, 800, 592};
    ASSERT_EQ(device->ColorFill(back.Get(), nullptr, kRed), D3D_OK);
    ASSERT_EQ(device->ColorFill(back.Get(), &top, kBlue), D3D_OK);
    ASSERT_EQ(device->ColorFill(back.Get(), &bottom, kGreen), D3D_OK);
    ASSERT_EQ(device->ColorFill(back.Get(), &right, kWhite), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    const struct {
        UINT x, y;
        D3DCOLOR colour;
    } probes[] = {{4, 3, kBlue}, {400, 300, kRed}, {4, 596, kGreen}, {796, 300, kWhite}, {796, 596, kGreen}};
    for (const auto& probe : probes) {
        SCOPED_TRACE(testing::Message() << "window pixel " << probe.x << ", " << probe.y);
        D3DCOLOR pixel = 0;
        ASSERT_EQ(Platform::GfxWindowPixel(device.Get(), probe.x, probe.y, &pixel), D3D_OK);
        EXPECT_TRUE(ColorNear(pixel, probe.colour));
    }
    EXPECT_EQ(Platform::GfxGlErrorCount(device.Get()), 0u);
    back.Reset();
    device.Reset();
    d3d->Release();
}

}  // namespace
