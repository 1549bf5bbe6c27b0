// 1,000 textured 32x32 quads a frame through the battle's quad list, beside the same quads sent
// as bare indexed draws of ready vertices (the texture set once), on the tests' headless device.
// Both are timed on this thread's CPU clock from BeginScene to EndScene, in the same run, frame for
// frame; the wait for the rasteriser is left out. Reported: both frame times and their ratio.
#include <benchmark/benchmark.h>

#include <vector>

#include "Common/DirectGraphics/Texture.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "bench/BenchDevice.h"

namespace {

constexpr UINT kQuads = 1000;
constexpr WORD kIndices[6] = {2, 1, 0, 3, 1, 2};

void BM_BattleQuadListBesideBareDraws(benchmark::State& state) {
    Bench::CBenchDevice bench(&g_Graphics);
    if (!bench.Ready()) {
        state.SkipWithError("no headless device");
        return;
    }
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    CTexture texture;
    texture.Create({device, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT});
    texture.FillColor(1, 0.5f, 0.25f, 0.75f);

    std::vector<SBattleQuadItem> items(kQuads);
    std::vector<SBattleQuadVertex> vertices(kQuads * 4);
    for (UINT q = 0; q < kQuads; ++q) {
        const INT x = static_cast<INT>((q * 37) % 768), y = static_cast<INT>((q * 53) % 568);
        const LONG u = static_cast<LONG>(q % 8) * 32, v = static_cast<LONG>((q / 8) % 8) * 32;
        const D3DCOLOR color = 0xFF000000u | (q * 2654435761u >> 8);
        items[q] = {&texture, x, y, {u, v, u + 32, v + 32}, 0, 1, 1, color & 0xFFFFFF, 255};
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        const float u0 = (static_cast<float>(u) + 0.5f) / 256, v0 = (static_cast<float>(v) + 0.5f) / 256;
        const float u1 = (static_cast<float>(u + 32) + 0.5f) / 256, v1 = (static_cast<float>(v + 32) + 0.5f) / 256;
        SBattleQuadVertex* p = &vertices[q * 4];
        p[0] = {fx, fy, 0, 1, color, u0, v0};
        p[1] = {fx + 32, fy, 0, 1, color, u1, v0};
        p[2] = {fx, fy + 32, 0, 1, color, u0, v1};
        p[3] = {fx + 32, fy + 32, 0, 1, color, u1, v1};
    }

    double listCpu = 0, bareCpu = 0;
    for (auto _ : state) {
        listCpu += Bench::CpuFrame(
            [&] {
                g_BattleQuadDraw.Init(device);
                DrawBattleQuadList(kQuads, items.data());
            },
            true);
        bareCpu += Bench::CpuFrame(
            [&] {
                g_BattleQuadDraw.Init(device);
                device->SetTexture(0, texture.GetTexture());
                device->SetFVF(BATTLE_QUAD_FVF);
                for (UINT q = 0; q < kQuads; ++q)
                    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16,
                                                   &vertices[q * 4], sizeof(SBattleQuadVertex));
            },
            true);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["list_ms"] = listCpu * 1e3 / frames;
    state.counters["bare_ms"] = bareCpu * 1e3 / frames;
    state.counters["ratio"] = bareCpu > 0 ? listCpu / bareCpu : 0;
    texture.Release();
}

BENCHMARK(BM_BattleQuadListBesideBareDraws)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
