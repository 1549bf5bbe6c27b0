// 10,000 textured quads a frame in batches of 1,000, drawn as the engine's sprite batcher draws them
// (the Normal blend's render and stage states and the common 2D states before each batch, one
// DrawPrimitiveUP per batch), on the headless device the tests use. The reported time is the frame
// up to EndScene: the calls into the Direct3D stand-in and what OpenGL does on the calling thread.
// OpenGL's wait for the rasteriser (glFinish) and Present are measured apart and reported as
// counters. The idle frame is measured too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/BenchFrame.h"
#include "tests/support/HeadlessDevice.h"

namespace {

constexpr UINT kQuadsPerFrame = 10000;
constexpr UINT kQuadsPerBatch = 1000;

using Bench::ThreadCpuSeconds;

void SetSpriteStates(IDirect3DDevice9* device) {
    GsBlendFunc::IBlendFuncBase* normal = GetBlendFunc(GS_BLEND_NORMAL);
    normal->SetRenderStates(device, 255);
    normal->SetStageStates(device, 0);
    SetCommon2DStates(device);
}

// The headless device (offscreen unless a display is there); false, with the benchmark skipped,
// when there is none.
bool OpenDevice(benchmark::State& state, IDirect3D9** d3d, IDirect3DDevice9** device) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    D3DPRESENT_PARAMETERS params{};
    if (SUCCEEDED(TestSupport::CreateHeadlessDevice({}, d3d, device, &params))) return true;
    state.SkipWithError("no headless device");
    return false;
}

void BM_TexturedQuads(benchmark::State& state) {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    if (!OpenDevice(state, &d3d, &device)) return;

    // A 256x256 texture of 32x32 cells, uploaded once.
    IDirect3DTexture9* system = nullptr;
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr);
    device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
    D3DLOCKED_RECT locked;
    system->LockRect(0, &locked, nullptr, 0);
    for (UINT y = 0; y < 256; ++y) {
        auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < 256; ++x)
            row[x] = 0xC0000000u | ((x / 32 + y / 32) & 1 ? 0xFF8040u : 0x4080FFu);
    }
    system->UnlockRect(0);
    device->UpdateTexture(system, texture);
    system->Release();

    // 32x32 quads spread over the screen, each showing one cell.
    std::vector<SSpriteVertex> vertices(kQuadsPerFrame * 6);
    for (UINT q = 0; q < kQuadsPerFrame; ++q) {
        float x = static_cast<float>((q * 37) % 768) - 0.5f, y = static_cast<float>((q * 53) % 568) - 0.5f;
        float u = static_cast<float>(q % 8) / 8.0f, v = static_cast<float>((q / 8) % 8) / 8.0f,
              s = 1.0f / 8.0f;
        D3DCOLOR c = 0xFF000000u | (q * 2654435761u >> 8);
        SSpriteVertex* p = &vertices[q * 6];
        p[0] = {x, y, 0, 1, c, u, v};
        p[1] = {x + 32, y, 0, 1, c, u + s, v};
        p[2] = {x, y + 32, 0, 1, c, u, v + s};
        p[3] = p[1];
        p[4] = {x + 32, y + 32, 0, 1, c, u + s, v + s};
        p[5] = p[2];
    }

    double layerCpu = 0, waitSeconds = 0, presentSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        for (UINT batch = 0; batch < kQuadsPerFrame / kQuadsPerBatch; ++batch) {
            device->SetVertexShader(nullptr);
            device->SetFVF(SPRITE_VERTEX_FVF);
            SetSpriteStates(device);
            device->SetTexture(0, texture);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, kQuadsPerBatch * 2,
                                    &vertices[batch * kQuadsPerBatch * 6], sizeof(SSpriteVertex));
            device->SetTexture(0, nullptr);
        }
        device->EndScene();
        const auto layerEnd = std::chrono::steady_clock::now();
        layerCpu += ThreadCpuSeconds() - cpuStart;
        Platform::GfxWaitIdle(device);
        const auto waited = std::chrono::steady_clock::now();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        Platform::GfxWaitIdle(device);
        const auto presented = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(layerEnd - start).count());
        waitSeconds += std::chrono::duration<double>(waited - layerEnd).count();
        presentSeconds += std::chrono::duration<double>(presented - waited).count();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["layer_cpu_ms"] = layerCpu * 1e3 / frames;
    state.counters["gl_finish_ms"] = waitSeconds * 1e3 / frames;
    state.counters["present_ms"] = presentSeconds * 1e3 / frames;
    state.counters["quads"] = kQuadsPerFrame;

    texture->Release();
    device->Release();
    d3d->Release();
}

BENCHMARK(BM_TexturedQuads)->UseManualTime()->Unit(benchmark::kMillisecond);

// The engine's idle frame: the clear of the back buffer and its depth, an empty scene and Present.
// The time is the CPU of the whole process, the rasteriser's threads included, with the thread
// count a headless run sets.
void BM_IdleFrame(benchmark::State& state) {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    if (!OpenDevice(state, &d3d, &device)) return;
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
