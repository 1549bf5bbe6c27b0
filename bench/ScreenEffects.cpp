// A shake or vibrate frame (one capture of the screen into the shared screen texture and one
// full-screen draw of it, moved, or scaled and turned) against a plain full-screen textured draw on
// the same device, measured side by side in one run: each iteration draws the plain frame and the
// effect's frame, each timed to OpenGL's finish. The counters give both times and their ratio.
// A focus-line frame of 1000 live lines with the zoom blur is measured the same way against the
// same capture, six full-screen copies and one 2,000-triangle list drawn directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Normal.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/EffectControl/EffectTask.h"
#include "Common/EffectControl/FocusLine.h"
#include "Common/EffectControl/Shake.h"
#include "Common/EffectControl/Vibrate.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/WinWindow.h"
#include "bench/BenchDevice.h"

namespace {

// The program's own device object on a hidden window, with the shared screen texture.
class CEffectDevice {
public:
    explicit CEffectDevice(benchmark::State& state) : m_device(&g_Graphics) {
        if (!m_device.Ready() ||
            FAILED(g_Graphics.CreateTexture(&g_SharedScreenTexture, SHARED_SCREEN_TEXTURE_SIZE, 1, 0, true, nullptr))) {
            state.SkipWithError("no headless device");
            return;
        }
        m_ok = true;
    }
    ~CEffectDevice() {
        g_Graphics.ReleaseTexture(g_SharedScreenTexture);
        g_SharedScreenTexture = nullptr;
    }
    bool Ok() const { return m_ok; }

private:
    Bench::CBenchDevice m_device;
    bool m_ok = false;
};

// Seconds of one frame: the clear, a scene that draws, and the wait for OpenGL.
template <class F>
double InrTimedFrame(F draw) {
    const auto start = std::chrono::steady_clock::now();
    g_Graphics.ClearScreen();
    DrawEffectScene(draw);
    Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reference frame and the effect's frame, alternately.
template <class P, class F>
void InrRunSideBySide(benchmark::State& state, P plain, F effect) {
    double plainSeconds = 0, effectSeconds = 0;
    for (auto _ : state) {
        plainSeconds += InrTimedFrame(plain);
        effectSeconds += InrTimedFrame(effect);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plainSeconds * 1e3 / frames;
    state.counters["effect_ms"] = effectSeconds * 1e3 / frames;
    state.counters["ratio"] = plainSeconds > 0 ? effectSeconds / plainSeconds : 0;
}

// Against a plain full-screen textured draw.
template <class F>
void InrSideBySide(benchmark::State& state, F effect) {
    CEffectDevice device(state);
    if (!device.Ok()) return;
    const RECT screen = GetEffectScreenRect();
    const auto plain = [&] {
        return DrawTexture(&g_Graphics, nullptr, 0, 0, g_SharedScreenTexture, &screen, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                           0xFFFFFF, 255, 0);
    };
    InrRunSideBySide(state, plain, effect);
}

void BM_ShakeFrame(benchmark::State& state) {
    CTaskWork_Shake work;
    work.m_OffsetX = 10;
    work.m_OffsetY = -4;
    InrSideBySide(state, [&] {
        work.m_pTexture = g_SharedScreenTexture;
        return ShakeDraw(&work);
    });
}
BENCHMARK(BM_ShakeFrame)->Unit(benchmark::kMillisecond);

void BM_VibrateFrame(benchmark::State& state) {
    CTaskWork_VibrateB work;
    work.m_OffsetX = 3;
    work.m_OffsetY = -2;
    work.m_ScaleX = work.m_ScaleY = 0x11999;
    work.m_Angle = 0x0800;
    InrSideBySide(state, [&] {
        work.m_pTexture = g_SharedScreenTexture;
        return VibrateDraw(&work);
    });
}
BENCHMARK(BM_VibrateFrame)->Unit(benchmark::kMillisecond);

// The emitter kept full: lines live 1000 ms and come 6 a millisecond, far more than its 1000.
void BM_FocusLineFrame(benchmark::State& state) {
    CEffectDevice device(state);
    if (!device.Ok()) return;
    SFocusLineParam param{};
    MakeFocusLineParam(&param, 11, nullptr, 0xFFFFFF, true, false);
    param.lifetime = 1000;
    CFocusLine lines;
    if (FAILED(SetupFocusLine(&lines, &param))) {
        state.SkipWithError("no focus lines");
        return;
    }
    for (int i = 0; i < 5; ++i)
        lines.Update(100);
    if (lines.GetLines().size() != FOCUS_LINE_CAPACITY) {
        state.SkipWithError("the emitter is not full");
        return;
    }
    // The reference draws the vertices the effect built for the same lines.
    InrTimedFrame([&] { return lines.Draw(); });
    const std::vector<SColorVertex> vertices(lines.GetVertices(), lines.GetVertices() + 6 * FOCUS_LINE_CAPACITY);
    const RECT screen = GetEffectScreenRect();
    // The blur's six copies as the blur scales and filters them, each drawn on its own.
    const auto direct = [&] {
        g_Graphics.SetDefaultFilter(0);
        HRESULT hr = CopyScreenToEffectTexture(g_SharedScreenTexture, u"bench");
        for (DWORD k = 1; k <= FOCUS_LINE_BLUR_COPIES && SUCCEEDED(hr); ++k) {
            const float step = static_cast<float>((k + 1) / 2);
            const float scale = (k % 2 ? 100 - step : 100 + step) / 100;
            hr = DrawTexture(&g_Graphics, nullptr, 400, 300, g_SharedScreenTexture, &screen, 400.0f, 300.0f, scale, scale,
                             0.0f, 0xFFFFFF, static_cast<WORD>(FocusLineBlurOpacity(255, k)), 0);
        }
        IDirect3DDevice9* d3d = g_Graphics.m_pDevice;
        d3d->SetFVF(COLOR_VERTEX_FVF);
        GsBlendFunc::NormalSetRenderStatesNoTex(d3d, 0);
        GsBlendFunc::NormalSetStageStatesNoTex(d3d, 0);
        SetCommon2DStates(d3d);
        if (SUCCEEDED(hr))
            hr = d3d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2 * FOCUS_LINE_CAPACITY, vertices.data(), sizeof(SColorVertex));
        return hr;
    };
    InrRunSideBySide(state, direct, [&] {
        lines.Update(16);
        return lines.Draw();
    });
}
BENCHMARK(BM_FocusLineFrame)->Unit(benchmark::kMillisecond);

}  // namespace
