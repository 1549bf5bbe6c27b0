// The saved parameters of the screen-object modules that have any (preset 1, colour filter 102,
// key-frame motion 103), read from the input after its first byte, which chooses the kind. What
// reads must write back to the bytes it was read from, and a read motion must start and play.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/AdvObject/KeyFrameMotionModule.h"
#include "Common/AdvObject/PresetModule.h"
#include "fuzz/support/FuzzInput.h"

namespace {

using namespace AdvObject;

void ReadAndRewrite(CModule* module, std::string_view input) {
    const auto* begin = reinterpret_cast<const BYTE*>(input.data());
    CSaveSync in(begin, static_cast<DWORD>(input.size()), u"fuzz input");
    if (FAILED(module->SyncParams(in))) return;
    const DWORD read = in.GetSize();
    std::vector<BYTE> again;
    CSaveSync out(again, u"fuzz output");
    if (FAILED(module->SyncParams(out)) || again.size() != module->GetParamSize() || again.size() != read)
        __builtin_trap();
    if (!std::equal(again.begin(), again.end(), begin)) __builtin_trap();
    if (SUCCEEDED(module->Start()))
        for (DWORD step : {16u, 100u, 0u, 0xFFFFu})
            module->Update(step);
    module->Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    FuzzSupport::CInputReader input(data, size);
    const BYTE kind = input.Byte();
    const std::string_view rest = input.Rest();
    switch (kind % 3) {
        case 0: {
            CModule_Preset preset;
            ReadAndRewrite(&preset, rest);
            break;
        }
        case 1: {
            CModule_Filter_Color filter;
            ReadAndRewrite(&filter, rest);
            break;
        }
        default: {
            CModule_Animation_KeyFrameMotion motion;
            ReadAndRewrite(&motion, rest);
            break;
        }
    }
    return 0;
}
