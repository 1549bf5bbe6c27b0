// A frame of the adventure at rest against the same screen without the adventure task, side by side
// in one run. Both worlds hold the message window, the wait icon, the system button bar and four
// screen objects (a background and three bust-ups) on an image buffer of four pages; the first
// under a plain parent task, the second under the adventure task, whose scenario rests on a waiting
// command. The time is the calling thread's CPU for the whole frame (input, moves, draws); OpenGL's
// wait for the rasteriser is taken apart. The second benchmark's ratio counter is adventure / plain.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/WindowControl/AdvWindow.h"
#include "Common/WindowControl/SystemTray.h"
#include "Common/WindowControl/WindowWaitIcon.h"
#include "Game/AdvPart/AdventureStates.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/BenchFrame.h"
#include "tests/support/AdventureKit.h"

namespace {

using Bench::ThreadCpuSeconds;

constexpr const auto& kPictures = Bench::kScreenPictures;

bool MakePictures() {
    for (const auto& picture : kPictures) {
        AdvObject::CObject* object = g_AdvObjectManager.CreateObject(picture.id, 0, picture.layer, nullptr);
        if (!object) return false;
        object->SetSize(picture.width, picture.height);
        object->SetPosition(picture.x, picture.y);
        object->SetImage(60000000, false);
    }
    return true;
}

void EnsureHeadless() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

double g_PlainCpuUs = 0;

// Frames of the world, timed; the rest of the frames settle first.
double TimedFrames(benchmark::State& state, TestSupport::CAdvWorld& world) {
    for (int i = 0; i < 10; ++i)
        world.Frame();
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        world.Frame();
        cpu += ThreadCpuSeconds() - start;
        Platform::GfxWaitIdle(g_Graphics.m_pDevice);
    }
    return cpu * 1e6 / static_cast<double>(state.iterations());
}

void BM_PlainWindowsAndObjects(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    CTaskInfo* window = nullptr;
    CTaskInfo* bar = nullptr;
    CTaskInfo* icon = nullptr;
    AdvObject::CImageBuffer buffer;
    const UINT sizes[] = {1024};
    const AdvWindow::SAdvWindowCreateParams params{AdvWindow::ADV_WINDOW_MOVE_PRIORITY,
                                                   AdvWindow::ADV_WINDOW_DRAW_PRIORITY,
                                                   1,
                                                   sizes,
                                                   &g_UIControl,
                                                   nullptr,
                                                   AdvWindow::ADV_WINDOW_ITEM_ID,
                                                   0,
                                                   AdvWindow::ADV_WINDOW_LINES,
                                                   CurrentTextInfoPacks,
                                                   AdvWindow::ADV_WINDOW_FACE_TEXTURE};
    const SSystemTrayCreateParams barParams{SYSTEM_TRAY_MOVE_PRIORITY, SYSTEM_TRAY_DRAW_PRIORITY, &g_UIControl,
                                            SYSTEM_TRAY_ITEM_ID, 15};
    const SWaitIconCreateParams iconParams{AdvPart::ADV_WAIT_ICON_MOVE_PRIORITY, AdvPart::ADV_WAIT_ICON_DRAW_PRIORITY};
    const POINT at{100, 420};
    const SIZE size{-1, -1};
    if (FAILED(AdvWindow::CreateWindowTask(&window, world.parent, &params)) ||
        FAILED(AdvWindow::SetSkinByName(window, u"Normal")) ||
        FAILED(AdvWindow::SetWindowGeometry(window, &at, &size)) || FAILED(LoadSystemTrayResources()) ||
        FAILED(CreateSystemTrayTask(&bar, world.parent, &barParams)) ||
        FAILED(CreateWaitIconTask(&icon, world.parent, &iconParams)) ||
        FAILED(buffer.Create(&g_Graphics, 512, 2, 4)) || !g_AdvObjectManager.SetImageBuffer(&buffer) ||
        !MakePictures()) {
        state.SkipWithError("the plain screen can't be made");
        return;
    }
    ShowTask(bar);
    g_PlainCpuUs = TimedFrames(state, world);
    state.counters["plain_cpu_us"] = g_PlainCpuUs;
    g_AdvObjectManager.DeleteAllObjects();
    g_AdvObjectManager.SetImageBuffer(nullptr);
}

BENCHMARK(BM_PlainWindowsAndObjects)->Unit(benchmark::kMillisecond);

void BM_AdventureAtRest(benchmark::State& state) {
    EnsureHeadless();
    TestSupport::CAdvWorld world;
    world.WriteScript("main2", "*start\nWait 600000, 0\n");
    if (FAILED(world.Start()) || !world.RunUntilRunning() || !MakePictures()) {
        state.SkipWithError("the adventure does not run");
        return;
    }
    const double adventure = TimedFrames(state, world);
    state.counters["plain_cpu_us"] = g_PlainCpuUs;
    state.counters["adventure_cpu_us"] = adventure;
    state.counters["ratio"] = g_PlainCpuUs > 0 ? adventure / g_PlainCpuUs : 0;
}

BENCHMARK(BM_AdventureAtRest)->Unit(benchmark::kMillisecond);

}  // namespace
