// Copying a full private save block (500 variables, a 500-line history, 100 screen objects, three
// characters, a call stack and a title stack) against writing its "LSPD" chunk to a file in memory (/dev/shm
// where there is one), side by side in one run: the copy should cost at most the write.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/main/EngineState.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "fuzz/support/FuzzGameData.h"
#include "fuzz/support/FuzzInput.h"
#include "tests/support/HeadlessDevice.h"

namespace {

constexpr DWORD kObjects = 100;

// 100 screen objects, each with a colour filter, made by a live manager on the headless device
// and stored as the block's snapshot ("AdvM"), as a save of a running scene holds them.
bool StoreObjects(AdvObject::CManager* holder) {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ResetEngineState();
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    if (FAILED(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params))) return false;
    bool stored = false;
    {
        CGraphics graphics;
        graphics.m_pDevice = device;
        graphics.m_PresentParams = params;
        GsUIF::CControl control;
        CTaskController controller;
        AdvObject::CManager live;
        if (control.Init() && controller.Init(&control, &graphics) &&
            SUCCEEDED(live.Setup(800, 600, &controller, &graphics, 10))) {
            g_pTaskController = &controller;
            stored = true;
            for (DWORD i = 0; i < kObjects && stored; ++i) {
                AdvObject::CObject* object = live.CreateObject(100 + i, i, 0x10, nullptr);
                AdvObject::CModule* filter = live.CreateModule(AdvObject::MODULE_KIND_FILTER_COLOR);
                const AdvObject::SColorFilterParams color{200, 3, 0x336699};
                stored = object && filter && filter->SetParams(&color, sizeof color) && object->AddModule(1, filter);
                if (stored) {
                    object->SetSize(320, 480);
                    object->SetPosition(static_cast<INT>(i * 7), 120);
                }
            }
            stored = stored && SUCCEEDED(holder->CopyFrom(&live));
        }
        live.Release();
        controller.Frame();
        controller.ReleaseAll();
        g_pTaskController = nullptr;
        graphics.Release();
    }
    d3d->Release();
    return stored;
}

// The full block, made once.
CLocalSavePrivateData& FullBlock() {
    static CLocalSavePrivateData* block = [] {
        FuzzSupport::Quiet();
        static CFuzzGameData world;
        for (int i = 0; i < static_cast<int>(LOCAL_VARIABLE_COUNT); ++i)
            g_LocalVariableNames.Add((u"l" + std::u16string(1, static_cast<char16_t>(u'一' + i))).c_str(), i);
        auto* b = new CLocalSavePrivateData;
        if (FAILED(b->Init())) return b;
        for (DWORD i = 0; i < LOCAL_VARIABLE_COUNT; ++i)
            b->GetVariables().GetValues()[i] = i * 7;
        b->GetTextRecord().AddSeparatorLines(TEXT_HISTORY_CAPACITY);
        if (!StoreObjects(&b->GetObjectManager())) std::abort();
        for (const char16_t* name : {u"灯", u"蓮", u"灯"}) {
            CCharData* character = nullptr;
            b->GetCharData().CreateCharacterByName(name, &character, false);
        }
        SScriptCallFrame frame{};
        std::u16string(u"scene_call").copy(frame.scenario, 10);
        for (int i = 0; i < 4; ++i)
            b->GetSceneParam().PushCallFrame(&frame);
        b->GetSceneParam().SetSceneTitle(u"夜空の下で", 5);
        b->GetSceneParam().PushSceneTitle();
        return b;
    }();
    return *block;
}

void BM_CopyFullBlock(benchmark::State& state) {
    CLocalSavePrivateData& source = FullBlock();
    CLocalSavePrivateData copy;
    if (FAILED(copy.Init())) return state.SkipWithError("block not made");
    for (auto _ : state) {
        if (FAILED(copy.CopyFrom(&source))) return state.SkipWithError("copy failed");
        benchmark::DoNotOptimize(copy);
    }
}

void BM_WriteFullBlockInMemory(benchmark::State& state) {
    CLocalSavePrivateData& source = FullBlock();
    const std::u16string path = FuzzSupport::WriteInput("block.bin", "");
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, true, true))) return state.SkipWithError("file not made");
    for (auto _ : state) {
        if (FAILED(file.SeekTo(0, FILE_BEGIN)) || FAILED(source.Write(&file)))
            return state.SkipWithError("write failed");
    }
}

BENCHMARK(BM_CopyFullBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFullBlockInMemory)->Unit(benchmark::kMicrosecond);

// Both again in one timed loop each, with their ratio.
void BM_CopyToWriteRatio(benchmark::State& state) {
    CLocalSavePrivateData& source = FullBlock();
    CLocalSavePrivateData copy;
    const std::u16string path = FuzzSupport::WriteInput("ratio.bin", "");
    CRWFile file;
    if (FAILED(copy.Init()) || FAILED(file.Open(path.c_str(), true, true, true)))
        return state.SkipWithError("not made");
    double copyNs = 0, writeNs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        copy.CopyFrom(&source);
        auto t1 = std::chrono::steady_clock::now();
        file.SeekTo(0, FILE_BEGIN);
        source.Write(&file);
        auto t2 = std::chrono::steady_clock::now();
        copyNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        writeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["copy_us"] = copyNs / 1000 / static_cast<double>(state.iterations());
    state.counters["write_us"] = writeNs / 1000 / static_cast<double>(state.iterations());
    state.counters["copy_per_write"] = writeNs > 0 ? copyNs / writeNs : 0;
    state.counters["objects_bytes"] = static_cast<double>(source.GetObjectManager().GetStoredSnapshot().size());
}
BENCHMARK(BM_CopyToWriteRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
