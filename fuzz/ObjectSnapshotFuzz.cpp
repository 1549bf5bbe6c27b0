// Screen-object state of saved games, loaded into the live manager on the headless device with an
// image buffer of four pages. The first byte chooses the reader of the rest: 0 an "AdvM" block of
// a save file, 1 a bare snapshot. What loads is restored (pictures and modules), its modules stepped a
// few times with the placement they make, and saved again; the saved snapshot must load back.
#include <cstdint>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/File.h"
#include "Platform/win/WinSync.h"
#include "fuzz/support/FuzzGraphics.h"
#include "fuzz/support/FuzzInput.h"
#include "fuzz/support/FuzzNoGraphics.h"

namespace {

struct SWorld {
    GsUIF::CControl control;
    FuzzSupport::CNoGraphics device;
    CTaskController controller;
    AdvObject::CImageBuffer buffer;
    AdvObject::CManager live;

    SWorld() {
        g_MainThreadId = GetCurrentThreadId();
        CGraphics* graphics = FuzzSupport::Graphics();
        g_ThreadWorker.Start(nullptr, 0);
        control.Init();
        controller.Init(&control, &device);
        if (FAILED(live.Setup(800, 600, &controller, graphics, 10)) ||
            FAILED(buffer.Create(graphics, 512, 2, 4)) || !live.SetImageBuffer(&buffer))
            __builtin_trap();
    }
};

SWorld& World() {
    static SWorld* world = new SWorld;
    return *world;
}

// A picture side beyond the buffer's page can never be placed; making its surface first would only
// spend memory, so such objects are not restored here.
bool Placeable(const AdvObject::CManager& manager) {
    for (const AdvObject::CObject* object : manager.GetObjects()) {
        const SIZE size = object->GetSize();
        if (size.cx > 1024 || size.cy > 1024) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    SWorld& world = World();
    FuzzSupport::CInputReader input(data, size);
    const BYTE reader = input.Byte();
    const std::string_view rest = input.Rest();

    HRESULT hr = E_FAIL;
    if (reader % 2 == 0) {
        const std::u16string path = FuzzSupport::WriteInput("objects.bin", rest);
        CRWFile file;
        if (SUCCEEDED(file.Open(path.c_str(), true, false, false)))
            hr = world.live.ReadSaveBlock(file.GetHandle());
    } else {
        const std::vector<BYTE> snapshot(rest.begin(), rest.end());
        hr = world.live.LoadSnapshot(&snapshot);
    }
    if (SUCCEEDED(hr) && Placeable(world.live) && SUCCEEDED(world.live.RestoreAllObjects())) {
        for (DWORD step : {16u, 100u, 0u, 0xFFFFu}) {
            for (AdvObject::CObject* object : world.live.GetObjects()) {
                for (AdvObject::CModule* module : object->GetModulesByKey())
                    module->Update(step);
                object->GetDrawParams();
            }
        }
    }
    // What loaded saves again, and the saved bytes load.
    std::vector<BYTE> saved;
    if (SUCCEEDED(hr) && SUCCEEDED(world.live.SaveSnapshot(&saved)) &&
        FAILED(world.live.LoadSnapshot(&saved)))
        __builtin_trap();
    world.live.DeleteAllObjects();
    world.live.DeleteAllPresetSets();
    world.controller.ReleaseAll();
    world.controller.Init(&world.control, &world.device);
    return 0;
}
