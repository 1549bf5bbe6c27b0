// Frames of a `Bustup` of three bust-ups under its cross-fade against the same three objects and
// cross-fade set up directly, side by side in one run. Both worlds are the adventure at rest over
// one background, with the bust-up pictures of the scene tests; the timed frames all lie inside
// the cross-fade. The time is the calling thread's CPU for the whole frame; OpenGL's wait for the
// rasteriser is taken apart. The second benchmark's ratio counter is script / direct.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/EffectControl/TransFlat.h"
#include "Game/AdvPart/BustupCommands.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/BenchFrame.h"
#include "tests/support/AdvSceneKit.h"

namespace {

using Bench::ThreadCpuSeconds;

constexpr DWORD kFadeMs = 30000;

struct SBustupPlace {
    DWORD number, picture;
    INT x, y;
};
constexpr SBustupPlace kPlaces[] = {{1, 1, 200, 400}, {2, 2, 400, 380}, {3, 1, 600, 400}};

void EnsureHeadless() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

double g_DirectCpuUs = 0;

double TimedFrames(benchmark::State& state, TestSupport::CAdvSceneWorld& scene) {
    for (int i = 0; i < 5; ++i)
        scene.world.Frame();
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        scene.world.Frame();
        cpu += ThreadCpuSeconds() - start;
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    }
    return cpu * 1e6 / static_cast<double>(state.iterations());
}

// The bust-ups as the command leaves them, made by hand, then the cross-fade over them.
bool MakeDirectly(TestSupport::CAdvSceneWorld& scene) {
    for (const SBustupPlace& place : kPlaces) {
        AdvObject::CObject* object = g_AdvObjectManager.CreateObject(
            AdvObject::MakeObjectId(AdvObject::OBJECT_TYPE_BUSTUP, place.number), 0, 0x210, nullptr);
        if (!object) return false;
        ResetBustupLook(object);
        object->SetImage(static_cast<INT>(20000000 + place.picture - 1), false);
        if (FAILED(object->LoadImage()) || FAILED(object->CheckImageLoad(true)) ||
            FAILED(SetBustupOriginFromImage(object, place.picture - 1)))
            return false;
        object->SetPosition(place.x, place.y);
        object->SetShow(true);
    }
    return SUCCEEDED(StartTransCrossFade(&scene.TransitionSlot(), scene.world.adventure, kFadeMs,
                                         BUSTUP_FADE_DRAW_PRIORITY));
}

void BM_BustupsAndCrossFadeDirect(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvSceneWorld scene;
    if (!scene.Run("bg 0, 1, 0\nWait 600000, 0\n") || !MakeDirectly(scene)) {
        state.SkipWithError("the direct scene can't be made");
        return;
    }
    g_DirectCpuUs = TimedFrames(state, scene);
    state.counters["direct_cpu_us"] = g_DirectCpuUs;
}

BENCHMARK(BM_BustupsAndCrossFadeDirect)->Unit(benchmark::kMillisecond);

void BM_BustupCommandCrossFade(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvSceneWorld scene;
    std::string command = "Bustup " + std::to_string(kFadeMs);
    for (const SBustupPlace& place : kPlaces)
        command += ", 1, " + std::to_string(place.number) + ", " + std::to_string(place.picture) + ", 0, " +
                   std::to_string(place.x) + ", " + std::to_string(place.y);
    if (!scene.Run("bg 0, 1, 0\n" + command + "\nSet g1, 1\nWait 600000, 0\n") ||
        !scene.world.ui.FrameUntil([&] { return IsTaskAlive(scene.TransitionSlot()) && scene.Bustup(3) &&
                                                scene.Bustup(3)->IsShown(); }, 300)) {
        state.SkipWithError("the command's cross-fade does not run");
        return;
    }
    const double script = TimedFrames(state, scene);
    if (!IsTaskAlive(scene.TransitionSlot())) state.SkipWithError("the cross-fade ended while timed");
    state.counters["direct_cpu_us"] = g_DirectCpuUs;
    state.counters["script_cpu_us"] = script;
    state.counters["ratio"] = g_DirectCpuUs > 0 ? script / g_DirectCpuUs : 0;
}

BENCHMARK(BM_BustupCommandCrossFade)->Unit(benchmark::kMillisecond);

}  // namespace
