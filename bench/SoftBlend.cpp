// The software blender over an 800x600 A8R8G8B8 picture: Normal, Add and Multiply at a weight of
// 128, through the plain rectangle array (one operator call per pixel) and the accelerated one, on
// one thread. Weight 128 comes either from the opacity alone (no alpha plane) or from a source alpha
// plane of 128 at opacity 256. The accelerated cases carry the plain form's time of the same run and
// the ratio as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Common/DirectGraphics/SoftBlend/SoftBlend.h"

namespace {

constexpr DWORD kWidth = 800;
constexpr DWORD kHeight = 600;

struct SPictures {
    std::vector<BYTE> src, dst, out, srcAlpha;
    SPictures()
        : src(kWidth * kHeight * 4), dst(src.size()), out(src.size()), srcAlpha(kWidth * kHeight, 128) {
        std::uint32_t seed = 12345;
        for (auto* picture : {&src, &dst}) {
            for (BYTE& b : *picture) {
                seed = seed * 1664525u + 1013904223u;
                b = static_cast<BYTE>(seed >> 24);
            }
        }
    }
    SoftBlendRequest Request(bool alphaPlane) {
        SoftBlendRequest r;
        r.width = kWidth;
        r.height = kHeight;
        r.bytesPerPixel = 4;
        r.source = {src.data(), kWidth * 4, alphaPlane ? srcAlpha.data() : nullptr, kWidth};
        r.destination = {dst.data(), kWidth * 4, nullptr, 0};
        r.output = {out.data(), kWidth * 4, nullptr, 0};
        r.opacity = alphaPlane ? 256 : 128;
        return r;
    }
};

SPictures& Pictures() {
    static SPictures pictures;
    return pictures;
}

// Best of a few runs, in milliseconds.
double BestMs(SoftBlend::RectEntry entry, const SoftBlendRequest& r) {
    double best = 1e9;
    for (int run = 0; run < 15; ++run) {
        const auto start = std::chrono::steady_clock::now();
        entry(r);
        benchmark::ClobberMemory();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void BM_SoftBlendRect(benchmark::State& state) {
    const DWORD mode = static_cast<DWORD>(state.range(0));
    const bool accelerated = state.range(1) != 0;
    const bool alphaPlane = state.range(2) != 0;
    const SoftBlendRequest r = Pictures().Request(alphaPlane);
    const auto& array = accelerated ? SoftBlend::AcceleratedRectArray() : SoftBlend::PlainRectArray();
    const SoftBlend::RectEntry entry = array[mode]->entry[4];
    for (auto _ : state) {
        entry(r);
        benchmark::ClobberMemory();
    }
    std::string label;
    for (LPCWSTR c = BlendModeName(mode); *c; ++c)
        label += static_cast<char>(*c);  // the names are ASCII
    state.SetLabel(label + (accelerated ? " accelerated" : " plain") +
                   (alphaPlane ? ", alpha plane" : ", opacity"));
    if (accelerated) {
        const double plainMs = BestMs(SoftBlend::PlainRectArray()[mode]->entry[4], r);
        const double acceleratedMs = BestMs(entry, r);
        state.counters["plain_ms"] = plainMs;
        state.counters["accel_ms"] = acceleratedMs;
        state.counters["speedup"] = plainMs / acceleratedMs;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_SoftBlendRect)
    ->ArgNames({"mode", "accel", "alpha"})
    ->ArgsProduct({{SoftBlend::kNormal, SoftBlend::kAdd, SoftBlend::kMultiply}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
