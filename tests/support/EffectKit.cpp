/*
 * Runs screen effects over a known picture and reads the result back. Frame passes game time to
 * the task controller, whose tasks draw to the global device; Screen then copies the back buffer
 * and ExpectProbes compares chosen pixels. The shared screen texture lives from the constructor to
 * the destructor.
 */
#include "tests/support/EffectKit.h"

#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"

namespace TestSupport {

CEffectWorld::CEffectWorld() {
    g_SystemInf.SetScreenEffect(true);
    EXPECT_EQ(g_Graphics.CreateTexture(&g_SharedScreenTexture, SHARED_SCREEN_TEXTURE_SIZE, 1, 0, true, nullptr), S_OK);
}

CEffectWorld::~CEffectWorld() {
    // Members are destroyed in reverse order, gfx before tasks, so the controller is reset by hand
    // while the device and the shared texture still exist.
    tasks.controller.reset();
    g_Graphics.ReleaseTexture(g_SharedScreenTexture);
    g_SharedScreenTexture = nullptr;
    g_SystemInf.SetScreenEffect(true);
}

bool CEffectWorld::Frame(DWORD ms) {
    STaskFrameInput input;
    input.gameDelta = ms;
    return tasks.controller->Frame(input);
}

void CEffectWorld::AddPicture() {
    CTaskInfo* picture = tasks.Make("picture", nullptr, {.drPrio = EFFECT_PICTURE_DRAW_PRIORITY});
    ScriptOf(picture)->onDraw = [](CTaskInfo*) {
        // States and viewport are set afresh so that the picture doesn't depend on what the last
        // frame's effects left behind.
        g_Graphics.ApplyDefaultStates();
        g_Graphics.ResetViewport();
        EXPECT_EQ(g_Graphics.BeginScene(), S_OK);
        // Right and bottom edges are exclusive: 380 to 420 covers x 380..419. The red fill comes
        // first, as the white shapes are painted over it.
        const RECT whole{0, 0, 800, 600}, column{0, 0, 20, 600}, square{380, 280, 420, 320};
        // COLORREFs: red in the low byte.
        EXPECT_EQ(DrawFillRect(&g_Graphics, &whole, 0, 0, 1, 1, 0, 0x0000FF, 255, 0), S_OK);
        EXPECT_EQ(DrawFillRect(&g_Graphics, &column, 0, 0, 1, 1, 0, 0xFFFFFF, 255, 0), S_OK);
        EXPECT_EQ(DrawFillRect(&g_Graphics, &square, 0, 0, 1, 1, 0, 0xFFFFFF, 255, 0), S_OK);
        g_Graphics.EndScene();
        return TASK_DONE;
    };
}

std::vector<DWORD> CEffectWorld::Screen() {
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(gfx.Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        ADD_FAILURE() << "no back buffer";
        // A black screen of full size is returned so that At can still index it after the failure.
        return std::vector<DWORD>(800 * 600);
    }
    std::vector<DWORD> pixels = gfx.ReadSurface(backBuffer);
    // GetBackBuffer added a reference, which must be given back or a later device reset would
    // fail.
    backBuffer->Release();
    return pixels;
}

void CEffectWorld::ExpectProbes(const std::vector<DWORD>& screen, const std::vector<SProbe>& probes) {
    for (const SProbe& p : probes)
        EXPECT_TRUE(RgbNear(At(screen, p.x, p.y), p.colour)) << "at " << p.x << "," << p.y;
}

}  // namespace TestSupport
