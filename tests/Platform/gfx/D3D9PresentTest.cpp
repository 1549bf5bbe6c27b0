#include <gtest/gtest.h>

#include <functional>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/GfxTestDevice.h"

namespace {

using TestSupport::CComRef;
using TestSupport::CGfxTestDevice;
using TestSupport::ColorNear;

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

}  // namespace
