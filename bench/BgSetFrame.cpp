// A background change in the story against what it cannot do without, side by side in one run: the
// command's step (an 800 x 600 JPEG from the data folder's vyk as background 1, the adventure at
// rest) up to the end of the frame that shows it, against the bare library decode of the same
// JPEG plus one upload of the picture's box into a video texture on the same device. The time is
// the process's CPU, since the picture is read on the job worker; OpenGL's rasteriser is waited for
// inside the timed span. After the runs it prints both medians and their ratio (meant to stay
// within 1.5) with the wall times beside them, and the change's main-thread CPU and frames run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/AdvPart/BgCommands.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/ImageBench.h"
#include "tests/support/AdvSceneKit.h"
#include "tests/support/ImageLoadKit.h"
#include "tests/support/VykKit.h"

namespace {

using ImageBench::kHeight;
using ImageBench::kWidth;

struct STimes {
    double cpu = 0, wall = 0, main = 0;  // the process's CPU, the wall clock, this thread's CPU
    double frames = 0;                   // the world's frames run
};

double Ms(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

STimes Now() {
    return {Ms(CLOCK_PROCESS_CPUTIME_ID), Ms(CLOCK_MONOTONIC), Ms(CLOCK_THREAD_CPUTIME_ID), 0};
}

STimes Since(const STimes& start) {
    const STimes end = Now();
    return {end.cpu - start.cpu, end.wall - start.wall, end.main - start.main, 0};
}

// Milliseconds of each timed iteration, by benchmark.
std::vector<STimes> g_BgSet, g_Bare;

void EnsureHeadless() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// The adventure at rest with two JPEG backgrounds in its data folder.
bool MakeScene(TestSupport::CAdvSceneWorld& scene) {
    TestSupport::WriteVyk(scene.world.ui.dir, "bg0000.vyk",
                          TestSupport::CImageLoadWorld::Container({ImageBench::Jpeg(), ImageBench::Jpeg()}));
    return scene.Run("Wait 600000, 0\n");
}

void BM_BgSetToItsFrame(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvSceneWorld scene;
    if (!MakeScene(scene)) {
        state.SkipWithError("no adventure");
        return;
    }
    DWORD picture = 1;
    int frames = 0;
    const auto change = [&] {
        picture = 3 - picture;
        frames = 1;  // the one after the load, which draws it
        if (FAILED(ApplyBackground(1, 1, 0, picture, false))) return false;
        AdvObject::CObject* bg = scene.Bg(1);
        // The predicate is asked once before each frame and once after the last.
        frames -= 1;
        if (!bg || !scene.world.FrameUntilJobsDone([&] { return ++frames, !bg->IsLoading(); })) return false;
        scene.world.Frame();
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
        return bg->GetPictureSize().cx == static_cast<LONG>(kWidth);
    };
    // Both pictures once, so that what a first use makes is made before the timing.
    if (!change() || !change()) {
        state.SkipWithError("the background did not show");
        return;
    }
    for (auto _ : state) {
        const STimes start = Now();
        if (!change()) {
            state.SkipWithError("the background did not show");
            return;
        }
        STimes times = Since(start);
        times.frames = frames;
        g_BgSet.push_back(times);
    }
}

void BM_DecodeAndUpload(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvSceneWorld scene;
    if (!MakeScene(scene)) {
        state.SkipWithError("no adventure");
        return;
    }
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    IDirect3DTexture9 *system = nullptr, *video = nullptr;
    if (FAILED(
            device->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr)) ||
        FAILED(device->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &video, nullptr))) {
        state.SkipWithError("no textures");
        return;
    }
    const RECT box{0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    TestSupport::Bytes rows(kWidth * kHeight * 3);
    for (auto _ : state) {
        const STimes start = Now();
        if (!TestSupport::BareDecodeJpeg(ImageBench::Jpeg(), rows) || FAILED(system->AddDirtyRect(&box)) ||
            FAILED(device->UpdateTexture(system, video))) {
            state.SkipWithError("decode or upload failed");
            break;
        }
        Platform::GfxWaitIdle(device);
        g_Bare.push_back(Since(start));
    }
    system->Release();
    video->Release();
}

double Median(std::vector<STimes> times, double STimes::*field) {
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end(),
              [field](const STimes& a, const STimes& b) { return a.*field < b.*field; });
    return times[times.size() / 2].*field;
}

}  // namespace

BENCHMARK(BM_BgSetToItsFrame)->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_DecodeAndUpload)->Unit(benchmark::kMillisecond)->Repetitions(9);

int main(int argc, char** argv) {
    ImageBench::CRatioReporter reporter;
    if (!ImageBench::RunInterleaved(argc, argv, &reporter)) return 1;
    const double bgSet = Median(g_BgSet, &STimes::cpu), bare = Median(g_Bare, &STimes::cpu);
    if (bgSet > 0 && bare > 0) {
        std::printf(
            "800x600 JPEG background: BgSet to its frame %.3f ms, decode + upload %.3f ms (process CPU), "
            "ratio "
            "%.3f (limit 1.5); wall %.3f ms against %.3f ms\n"
            "the change: %.3f ms of it on the main thread, %.0f frames run\n",
            bgSet, bare, bgSet / bare, Median(g_BgSet, &STimes::wall), Median(g_Bare, &STimes::wall),
            Median(g_BgSet, &STimes::main), Median(g_BgSet, &STimes::frames));
    }
    benchmark::Shutdown();
    return 0;
}
