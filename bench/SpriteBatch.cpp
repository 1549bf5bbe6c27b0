// Queuing into the sprite batcher, the CPU side of every screen's drawing: a full batch of 1,000
// quads a frame, plain and turned, and numbers from a digit strip. Nothing here touches the device.
#include <benchmark/benchmark.h>

#include "Common/DirectGraphics/DrawSprite.h"

namespace {

constexpr UINT kQuads = SPRITE_MAX_CAPACITY;

void BM_SpriteAdd(benchmark::State& state) {
    CGsSprite sprite;
    sprite.Create(kQuads);
    const RECT source{0, 0, 32, 32};
    for (auto _ : state) {
        sprite.Clear();
        for (UINT q = 0; q < kQuads; ++q)
            sprite.Add(static_cast<INT>((q * 37) % 768), static_cast<INT>((q * 53) % 568), &source, 255);
        benchmark::DoNotOptimize(sprite.GetVertices());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_SpriteAddTurned(benchmark::State& state) {
    CGsSprite sprite;
    sprite.Create(kQuads);
    const RECT source{0, 0, 32, 32};
    for (auto _ : state) {
        sprite.Clear();
        for (UINT q = 0; q < kQuads; ++q) {
            sprite.AddTransformed(400, 300, &source, 16.0f, 16.0f, 1.5f, 0.75f, static_cast<float>(q) * 0.01f,
                                  RGB(255, 128, 64), 200);
        }
        benchmark::DoNotOptimize(sprite.GetVertices());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_SpriteNumbers(benchmark::State& state) {
    SSpritePart parts[SPRITE_NUMBER_PARTS];
    for (INT i = 0; i < static_cast<INT>(SPRITE_NUMBER_PARTS); ++i)
        parts[i] = {0, 0, i * 10, 0, 8, 12, 10};
    CGsSprite sprite;
    sprite.Create(kQuads);
    for (auto _ : state) {
        sprite.Clear();
        // 100 eight-digit numbers, right-aligned with a sign.
        for (LONGLONG n = 0; n < 100; ++n)
            SpriteAddNumber(&sprite, 700, static_cast<INT>(n * 5), 0xFFFFFF, 255, parts, 0x11,
                            n * 1234567 - 50000000, 8);
        benchmark::DoNotOptimize(sprite.GetVertices());
    }
}

BENCHMARK(BM_SpriteAdd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteAddTurned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteNumbers)->Unit(benchmark::kMicrosecond);

}  // namespace
