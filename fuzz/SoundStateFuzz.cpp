// Sound states of saved games. The first byte chooses the reader of the rest:
// 0 an "AdvM" block read into a detached manager, its state then restored into the live one;
// 1 an "ASSk" sound-stack block, each slot's state restored into the live one;
// 2 a bare state restored into the live manager, replacing it, and once more through the merge
//   of a pop onto what the first restore left.
// The live manager runs under a task controller whose tasks are released after every input.
#include <cstdint>
#include <memory>
#include <vector>

#include "Common/SoundControl/SoundStack.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/MainThread.h"
#include "Lib/app/File.h"
#include "Platform/win/WinSync.h"
#include "fuzz/support/FuzzInput.h"
#include "fuzz/support/FuzzNoGraphics.h"

namespace {

struct SWorld {
    GsUIF::CControl control;
    FuzzSupport::CNoGraphics graphics;
    CTaskController controller;
    AdvSound::CSndManager live;

    SWorld() {
        g_MainThreadId = GetCurrentThreadId();
        control.Init();
        controller.Init(&control, &graphics);
        live.Attach(&controller, true);
    }
};

SWorld& World() {
    static SWorld* world = new SWorld;
    return *world;
}

void Restore(AdvSound::CSndManager* live, const std::vector<BYTE>& state, bool merge) {
    AdvSound::SSoundPopParams pop{AdvSound::SOUND_POP_BGM_SE, 500};
    live->RestoreState(&state, merge ? AdvSound::CSoundStack::PopMerge : nullptr, merge ? &pop : nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    SWorld& world = World();
    FuzzSupport::CInputReader input(data, size);
    const BYTE reader = input.Byte();
    const std::string_view rest = input.Rest();
    const std::u16string path = FuzzSupport::WriteInput("state.bin", rest);
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;

    switch (reader % 3) {
        case 0: {
            AdvSound::CSndManager detached;
            detached.Attach(nullptr, false);
            if (SUCCEEDED(detached.ReadSaveBlock(file.GetHandle(), nullptr, nullptr)))
                Restore(&world.live, detached.GetSavedState(), false);
            break;
        }
        case 1: {
            AdvSound::CSoundStack stack;
            stack.Init(&world.live);
            if (SUCCEEDED(stack.Read(file.GetHandle()))) {
                for (DWORD i = 0; i < stack.GetCount(); ++i)
                    Restore(&world.live, stack.GetSlot(i)->GetSavedState(), i % 2 == 1);
            }
            break;
        }
        default: {
            const std::vector<BYTE> state(rest.begin(), rest.end());
            Restore(&world.live, state, false);
            Restore(&world.live, state, true);
            break;
        }
    }
    // What was restored serialises again.
    std::vector<BYTE> saved;
    world.live.SaveState(&saved);
    world.live.DeleteAllObjects();
    world.live.DeleteAllPresets();
    world.controller.ReleaseAll();
    world.controller.Init(&world.control, &world.graphics);
    return 0;
}
