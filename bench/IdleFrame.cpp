// The idle frame of the engine on the headless device: the clear of the back buffer and its
// depth, an empty scene and Present. The time is the CPU of the whole process, the software
// rasteriser's threads included, with its thread count as a headless run of the game sets it.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Platform/gfx/GfxTestHooks.h"
#include "tests/support/HeadlessDevice.h"

namespace {

void BM_IdleFrame(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    if (FAILED(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params))) {
        state.SkipWithError("no headless device");
        return;
    }
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        Platform::GfxWaitIdle(device);
    }
    device->Release();
    d3d->Release();
}

BENCHMARK(BM_IdleFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
