// Screen objects against plain quads, side by side in one run: a frame of a background and three
// bust-ups that do not change, updated and drawn through the screen-object manager and its tasks,
// against the same four textured quads drawn directly with the engine's quad function in one scene,
// both with the task controller's frame set-up of the device (each object opens a scene of its own,
// as every drawing task does). The time is the CPU of the calling thread up to the last EndScene;
// OpenGL's wait for the rasteriser is taken apart. The ratio counter is manager / direct.
// A second benchmark times one picture change: the picture made again, its cells rebuilt and
// the page uploaded, for an 800 x 600 picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/main/EngineState.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "bench/BenchFrame.h"
#include "tests/support/HeadlessDevice.h"

namespace {

using Bench::ThreadCpuSeconds;

constexpr const auto& kPictures = Bench::kScreenPictures;

// A device object on the headless device, a task controller on it and a manager with a buffer of
// four pages; null members when the device can't be made.
struct SWorld {
    SWorld() {
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ResetEngineState();
        D3DPRESENT_PARAMETERS params{};
        IDirect3DDevice9* device = nullptr;
        if (FAILED(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params))) return;
        graphics.m_pDevice = device;
        graphics.m_PresentParams = params;
        graphics.m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
        if (!control.Init() || !controller.Init(&control, &graphics)) return;
        g_pTaskController = &controller;
        controller.GetDefaultRoot()->SetMoveFunc(TaskDoneFunc, nullptr);
        if (FAILED(manager.Setup(800, 600, &controller, &graphics, 10)) ||
            FAILED(buffer.Create(&graphics, 512, 2, 4)) || !manager.SetImageBuffer(&buffer))
            return;
        for (const auto& picture : kPictures) {
            AdvObject::CObject* object = manager.CreateObject(picture.id, 0, picture.layer, nullptr);
            if (!object) return;
            object->SetSize(picture.width, picture.height);
            object->SetPosition(picture.x, picture.y);
            object->SetImage(60000000, false);
        }
        ready = true;
    }
    ~SWorld() {
        manager.Release();
        controller.Frame();
        buffer.Release();
        controller.ReleaseAll();
        g_pTaskController = nullptr;
        graphics.Release();
        if (d3d) d3d->Release();
    }

    void BeginFrame() { graphics.m_pDevice->BeginScene(); }
    void EndFrame() { graphics.m_pDevice->EndScene(); }
    // Each object's task opens its own scene, as in the running program.
    bool ManagerFrame(DWORD delta) {
        STaskFrameInput input;
        input.gameDelta = delta;
        return controller.Frame(input);
    }

    IDirect3D9* d3d = nullptr;
    CGraphics graphics;
    GsUIF::CControl control;
    CTaskController controller;
    AdvObject::CImageBuffer buffer;
    AdvObject::CManager manager;
    bool ready = false;
};

void BM_ObjectFrameAgainstQuads(benchmark::State& state) {
    SWorld world;
    if (!world.ready) {
        state.SkipWithError("no headless device");
        return;
    }
    // The same quads drawn directly: four page-sized textures.
    CVTexture* textures[4] = {};
    for (CVTexture*& texture : textures)
        world.graphics.CreateTexture(&texture, 1024, 1, 0, false, u"quad");
    // The objects build their pictures in their first frames.
    for (int i = 0; i < 3; ++i)
        world.ManagerFrame(16);

    double directCpu = 0, managerCpu = 0;
    bool ok = true;
    for (auto _ : state) {
        double start = ThreadCpuSeconds();
        world.BeginFrame();
        world.graphics.ResetViewport();
        world.graphics.ApplyDefaultStates();
        world.graphics.SetDefaultTransforms();
        world.graphics.ClearScreen();
        for (size_t i = 0; i < 4; ++i) {
            const auto& picture = kPictures[i];
            const RECT source{0, 0, picture.width, picture.height};
            world.graphics.SetMipFilter(0, true);
            DeviceDrawTexture(world.graphics.m_pDevice, nullptr, picture.x, picture.y,
                              textures[i]->GetTexture(), &source, 1024, 0, 0, 1, 1, 0, 0xFFFFFF, 255, 0);
        }
        world.EndFrame();
        directCpu += ThreadCpuSeconds() - start;
        Platform::GfxWaitIdle(world.graphics.m_pDevice);

        start = ThreadCpuSeconds();
        ok = world.ManagerFrame(16) && ok;
        managerCpu += ThreadCpuSeconds() - start;
        Platform::GfxWaitIdle(world.graphics.m_pDevice);
    }
    if (!ok) state.SkipWithError("a frame failed");
    const double frames = static_cast<double>(state.iterations());
    state.counters["direct_cpu_us"] = directCpu * 1e6 / frames;
    state.counters["manager_cpu_us"] = managerCpu * 1e6 / frames;
    state.counters["ratio"] = directCpu > 0 ? managerCpu / directCpu : 0;
    for (CVTexture* texture : textures)
        world.graphics.ReleaseTexture(texture);
}

BENCHMARK(BM_ObjectFrameAgainstQuads)->Unit(benchmark::kMillisecond);

// One picture change of the background: its 800 x 600 picture made again, copied into its cells and
// the page uploaded, then drawn; the wait for OpenGL included.
void BM_ObjectPictureChange(benchmark::State& state) {
    SWorld world;
    if (!world.ready) {
        state.SkipWithError("no headless device");
        return;
    }
    for (int i = 0; i < 3; ++i)
        world.ManagerFrame(16);
    AdvObject::CObject* background = world.manager.FindObject(1);
    INT image = 60000000;
    bool ok = true;
    for (auto _ : state) {
        image = image == 60000000 ? 60000001 : 60000000;
        background->SetImage(image, false);
        ok = world.ManagerFrame(16) && ok;
        Platform::GfxWaitIdle(world.graphics.m_pDevice);
    }
    if (!ok) state.SkipWithError("a frame failed");
}

BENCHMARK(BM_ObjectPictureChange)->Unit(benchmark::kMillisecond);

}  // namespace
