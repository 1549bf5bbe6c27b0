// A steady frame of the title (its move: the idle menu, the 3D square's motion and the focus blink;
// its draw: the square under the title picture, the logo and the eight buttons with the focus
// glow) against the same scene moved and drawn under the same camera and the same quads queued
// on one sprite batch, directly, measured side by side in one run. The title is the sample's: its
// atlas and 3D square from the built gd.arc, every extra open. The time is the calling thread's
// CPU between BeginScene and EndScene; OpenGL is waited for outside it. The counters give both
// times and their ratio (title / direct).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/TitlePart/TitlePart.h"
#include "Lib/dx/InputActions.h"
#include "bench/BenchDevice.h"
#include "tests/support/WindowUiKit.h"

namespace {

constexpr DWORD kFrameMs = 16;
constexpr RECT kScreen = {0, 0, 800, 600};

void BM_TitleFrame(benchmark::State& state) {
    TestSupport::CWindowUiWorld world;
    std::error_code error;
    std::filesystem::copy_file(TALVONEX_SAMPLE_DATA "/gd.arc", world.dir.Path() / "gd.arc", error);
    if (error) {
        state.SkipWithError("the sample's gd.arc is not built");
        return;
    }
    SetCompletionFlags(TITLE_EXTRA_BATTLE_BIT);
    g_BloomTexture[0].Create();
    g_BloomTexture[1].Create();
    CTaskInfo* task = nullptr;
    CTWork_Title* work = nullptr;
    if (SUCCEEDED(CreateTitleTask(&task, nullptr, TITLE_MOVE_PRIORITY, TITLE_DRAW_PRIORITY)))
        work = dynamic_cast<CTWork_Title*>(task->GetWork());
    // The intro cut short by a key, the menu up.
    const bool ready = work && world.FrameUntilEvent([&] {
        if (work->m_Phase == TITLE_PHASE_SHOW) world.Press(INPUT_DECIDE);
        return work->m_Phase == TITLE_PHASE_IDLE;
    });
    if (!ready) {
        state.SkipWithError("the title's menu does not come");
        return;
    }
    CGsSprite sprite;
    if (FAILED(sprite.Create(TITLE_SPRITE_QUADS))) {
        state.SkipWithError("no sprite batch");
        return;
    }
    bool failed = false;
    const auto titleFrame = [&] { failed |= FAILED(work->Update(kFrameMs)) || FAILED(work->Draw()); };
    const RECT picture = {1, 423, 801, 1023}, logo = {206, 1, 631, 298}, frame = {1, 187, 194, 217},
               glow = {1, 218, 205, 260};
    const auto directFrame = [&] {
        failed |= FAILED(work->m_Scene.UpdateMotion(kFrameMs));
        work->m_Blink.Advance(kFrameMs);
        IDirect3DDevice9* device = g_Graphics.m_pDevice;
        g_Graphics.ResetViewport();
        g_Graphics.SetDefaultTransforms();
        g_Graphics.ApplyDefaultStates();
        g_Graphics.EnableMultiSampleAntiAlias(true);
        if (CVGSCamera* camera = work->m_Scene.GetCamera(-1)) failed |= FAILED(camera->Apply(device));
        failed |= FAILED(work->m_Scene.Draw(true, nullptr));
        g_Graphics.ResetViewport();
        g_Graphics.SetDefaultTransforms();
        g_Graphics.ApplyDefaultStates();
        sprite.SetTexture(work->m_pTexture);
        sprite.SetBlendMode(0);
        sprite.Add(0, 0, &picture, 255);
        sprite.Add(26, 112, &logo, 255);
        for (const STitleButton& button : work->m_Buttons) {
            if (!button.item) continue;
            const INT x = button.item->GetAbsoluteX(), y = button.item->GetAbsoluteY();
            const RECT label = SpritePartToRect(button.labels[0]);
            sprite.Add(x, y, &frame, 255);
            sprite.AddTransformed(x, y, &label, 0, 0, 1, 1, 0,
                                  button.disabled ? TITLE_DISABLED_COLOR : 0xFFFFFF, 255);
        }
        failed |= FAILED(sprite.Draw(&g_Graphics, nullptr));
        sprite.SetTexture(work->m_pTexture);
        sprite.SetBlendMode(1);
        for (const STitleButton& button : work->m_Buttons)
            if (button.item && button.item->HasFocus())
                sprite.Add(button.item->GetAbsoluteX() - 5, button.item->GetAbsoluteY() - 6, &glow, 200);
        failed |= FAILED(sprite.Draw(&g_Graphics, nullptr));
    };
    Bench::CompareFrames(state, "title", [] {}, titleFrame, directFrame);
    if (failed) state.SkipWithError("a frame failed to draw");
    sprite.Release();
    EndTask(task);
    world.Frame();
    g_BloomTexture[0].Release();
    g_BloomTexture[1].Release();
    SetCompletionFlags(0);
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
