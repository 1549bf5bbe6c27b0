// One frame of each transition over an 800 x 600 scene, beside a plain full-screen textured draw on
// the same device: each iteration times the plain draw and then the transition's draw step, both
// waited out on the rasteriser, so the ratio of the two is taken side by side. The transition runs
// just before its half-way point (the mosaic then draws the previous screen, copies the screen
// twice and draws three times). Counters: plain_us, kind_us and ratio = kind / plain.
//
// BM_TransitionStart times a cross-fade's start, its two capture frames, one drawn frame and its
// end, side by side: with the manager's capture texture and surface held by a hidden transition
// that outlives it, and alone, so that its start makes them again and its end releases them.
// Counters: held_us, made_us and ratio = made / held.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/EffectControl/Fade.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/EffectControl/TransGeometric.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/MainThread.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/win/WinSync.h"
#include "bench/BenchDevice.h"

namespace {

constexpr DWORD kDuration = 1000;
constexpr DWORD kPriority = 0x100;

struct SKind {
    const char* name;
    std::function<HRESULT(CTaskInfo**)> start;
};

const SKind kKinds[] = {
    {"Fade", [](CTaskInfo** s) { return StartFade(s, nullptr, kDuration, 0, false, 0, 0, kPriority); }},
    {"CrossFade", [](CTaskInfo** s) { return StartTransCrossFade(s, nullptr, kDuration, kPriority); }},
    {"Dissolve", [](CTaskInfo** s) { return StartTransDissolve(s, nullptr, kDuration, kPriority); }},
    {"Mosaic", [](CTaskInfo** s) { return StartTransMosaic(s, nullptr, kDuration, kPriority); }},
    {"Scroll",
     [](CTaskInfo** s) { return StartTransScroll(s, nullptr, kDuration, 1, 0xFFFFFFFF, kPriority); }},
    {"SlideIn", [](CTaskInfo** s) { return StartTransSlideIn(s, nullptr, kDuration, 2, kPriority); }},
    {"SlideOut", [](CTaskInfo** s) { return StartTransSlideOut(s, nullptr, kDuration, 6, kPriority); }},
    {"RollFlip", [](CTaskInfo** s) { return StartTransRollFlip(s, nullptr, kDuration, 0, kPriority); }},
    {"Wipe", [](CTaskInfo** s) { return StartTransWipe(s, nullptr, kDuration, 0.5f, 200, kPriority); }},
    {"Zoom0", [](CTaskInfo** s) { return StartTransZoom(s, nullptr, kDuration, 0x1000, 50.0f, kPriority); }},
    {"Zoom1", [](CTaskInfo** s) { return StartTransZoom(s, nullptr, kDuration, 0x1001, 50.0f, kPriority); }},
    {"Zoom2", [](CTaskInfo** s) { return StartTransZoom(s, nullptr, kDuration, 2, 50.0f, kPriority); }},
    {"Zoom3", [](CTaskInfo** s) { return StartTransZoom(s, nullptr, kDuration, 0x1003, 2.2f, kPriority); }},
};

CVTexture* g_Scene = nullptr;

STaskResult SceneDraw(CTaskInfo*) {
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    g_Graphics.ApplyDefaultStates();
    g_Graphics.ResetViewport();
    const RECT screen{0, 0, 800, 600};
    DrawTexture(&g_Graphics, nullptr, 0, 0, g_Scene, &screen, 0, 0, 1, 1, 0, 0xFFFFFF, 255, 0);
    g_Graphics.EndScene();
    return TASK_DONE;
}

// The program's device, a task controller with the scene task, the shared screen texture and the
// transition manager, made as the start-up makes them, for the life of one benchmark.
class CTransBench {
public:
    CTransBench() : m_Device(&g_Graphics) {
        if (!m_Device.Ready()) return;
        g_MainThreadId = GetCurrentThreadId();
        m_Control.Init();
        g_pTaskController = &controller;
        controller.Init(&m_Control, &g_Graphics);
        controller.GetDefaultRoot()->SetMoveFunc(TaskDoneFunc, nullptr);
        CreateSharedScreenTexture(&g_Graphics);
        SetupTransManager();

        // The scene: an 800 x 600 picture of coloured cells.
        m_Picture.CreateSystemMemory(&g_Graphics, 1024, 0);
        void* bits = nullptr;
        INT pitch = 0;
        if (SUCCEEDED(m_Picture.LockRect(0, nullptr, 0, &bits, &pitch))) {
            for (UINT y = 0; y < 1024; ++y) {
                auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(bits) + y * pitch);
                for (UINT x = 0; x < 1024; ++x)
                    row[x] = 0xFF000000u | ((x / 40 + y / 30) & 1 ? 0xC08040u : 0x3060A0u);
            }
            m_Picture.UnlockRect(0);
        }
        g_Graphics.CreateTextureFrom(&g_Scene, &m_Picture, 1, false, u"scene", true);
        CreateChildTask<ITaskWork>(SRC_LOC, &m_SceneSlot,
                                   SChildTaskDesc{.move = TaskDoneFunc, .draw = SceneDraw, .shown = true}, nullptr);
    }
    ~CTransBench() {
        if (!m_Device.Ready()) return;
        EndTask(m_SceneSlot);
        controller.Frame({});
        controller.ReleaseAll();
        g_pTaskController = nullptr;
        g_Graphics.ReleaseTexture(g_Scene);
        g_Scene = nullptr;
        ReleaseTransManager();
        ReleaseSharedScreenTexture(&g_Graphics);
        m_Control.Release();
    }
    bool Ready() { return m_Device.Ready(); }

    CTaskController controller;

private:
    Bench::CBenchDevice m_Device;
    GsUIF::CControl m_Control;
    CSTexture m_Picture;
    CTaskInfo* m_SceneSlot = nullptr;
};

void BM_TransitionFrame(benchmark::State& state) {
    const SKind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    CTransBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    CTaskController& controller = bench.controller;

    CTaskInfo* slot = nullptr;
    if (FAILED(kind.start(&slot)) || !slot) {
        state.SkipWithError("not started");
    } else {
        // The two capture frames, then one step to just before half-way.
        STaskFrameInput input;
        controller.Frame(input);
        controller.Frame(input);
        input.gameDelta = kDuration / 2 - 1;
        controller.Frame(input);
        IDirect3DDevice9* d3d = g_Graphics.m_pDevice;
        double plain = 0, step = 0;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            g_Graphics.ClearScreen();
            const auto t0 = Clock::now();
            SceneDraw(nullptr);
            Platform::GfxWaitIdle(d3d);
            const auto t1 = Clock::now();
            slot->RunDraw();
            Platform::GfxWaitIdle(d3d);
            const auto t2 = Clock::now();
            plain += std::chrono::duration<double, std::micro>(t1 - t0).count();
            step += std::chrono::duration<double, std::micro>(t2 - t1).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["plain_us"] = plain / n;
        state.counters["kind_us"] = step / n;
        state.counters["ratio"] = plain > 0 ? step / plain : 0;
        EndTask(slot);
    }
}

void BM_TransitionStart(benchmark::State& state) {
    CTransBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("no device");
        return;
    }
    CTaskController& controller = bench.controller;
    IDirect3DDevice9* d3d = g_Graphics.m_pDevice;
    using Clock = std::chrono::steady_clock;
    // A cross-fade's start, two capture frames, one drawn frame and its end; its time in us, or a
    // negative one when it did not start with a capture texture.
    const auto run = [&controller, d3d]() {
        const auto t0 = Clock::now();
        CTaskInfo* slot = nullptr;
        if (FAILED(StartTransCrossFade(&slot, nullptr, kDuration, kPriority)) || !slot ||
            !g_TransManager.GetCaptureTexture())
            return -1.0;
        for (int frame = 0; frame < 3; ++frame) controller.Frame({});
        EndTask(slot);
        controller.Frame({});
        Platform::GfxWaitIdle(d3d);
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    };
    double held = 0, made = 0;
    bool ok = run() >= 0;  // the first one gives the driver its shaders and pools
    for (auto _ : state) {
        if (!ok) break;
        // Hidden, so it neither captures nor draws; with no game time passing it never ends.
        CTaskInfo* holder = nullptr;
        StartTransCrossFade(&holder, nullptr, TRANS_DURATION_MAX, kPriority + 1);
        HideTask(holder);
        controller.Frame({});
        const double withHolder = run();
        EndTask(holder);
        controller.Frame({});
        const double alone = run();
        ok = withHolder >= 0 && alone >= 0 && !g_TransManager.GetCaptureTexture();
        held += withHolder;
        made += alone;
    }
    if (!ok) {
        state.SkipWithError("a transition did not start with its capture texture, or kept it after its end");
        return;
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["held_us"] = held / n;
    state.counters["made_us"] = made / n;
    state.counters["ratio"] = held > 0 ? made / held : 0;
}

}  // namespace

BENCHMARK(BM_TransitionFrame)->DenseRange(0, std::size(kKinds) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionStart)->Unit(benchmark::kMicrosecond);
