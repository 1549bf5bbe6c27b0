// A shake or vibrate frame (one capture of the screen into the shared screen texture and one
// full-screen draw of it, moved, or scaled and turned) against a plain full-screen textured draw on
// the same device, measured side by side in one run: each iteration draws the plain frame and the
// effect's frame, each timed to OpenGL's finish. The counters give both times and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/EffectControl/EffectTask.h"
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
            FAILED(g_Graphics.CreateTexture(&SharedScreenTexture, SHARED_SCREEN_TEXTURE_SIZE, 1, 0, true, nullptr))) {
            state.SkipWithError("no headless device");
            return;
        }
        m_ok = true;
    }
    ~CEffectDevice() {
        g_Graphics.ReleaseTexture(SharedScreenTexture);
        SharedScreenTexture = nullptr;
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

template <class F>
void InrSideBySide(benchmark::State& state, F effect) {
    CEffectDevice device(state);
    if (!device.Ok()) return;
    const RECT screen = GetEffectScreenRect();
    const auto plain = [&] {
        return DrawTexture(&g_Graphics, nullptr, 0, 0, SharedScreenTexture, &screen, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                           0xFFFFFF, 255, 0);
    };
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

void BM_ShakeFrame(benchmark::State& state) {
    CTaskWork_Shake work;
    work.m_OffsetX = 10;
    work.m_OffsetY = -4;
    InrSideBySide(state, [&] {
        work.m_pTexture = SharedScreenTexture;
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
        work.m_pTexture = SharedScreenTexture;
        return VibrateDraw(&work);
    });
}
BENCHMARK(BM_VibrateFrame)->Unit(benchmark::kMillisecond);

}  // namespace
