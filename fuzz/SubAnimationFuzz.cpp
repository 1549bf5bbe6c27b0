// Bytes read as a sub-animation of the adventure's 3D object in both forms through its keyword
// table; whatever loads is played, looped and evaluated.
#include <algorithm>
#include <cstdint>

#include "Game/AdvPart/Object3DSubAnimation.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 0x100000) return 0;
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("anim.def", std::string_view(reinterpret_cast<const char*>(data), size));
    CRWFile file;
    if (FAILED(file.Open(path.c_str(), true, false, false))) return 0;
    for (bool compiled : {false, true}) {
        file.SeekTo(0, FILE_BEGIN);
        AdvPart::CObject3DSubAnimation animation;
        if (FAILED(animation.Load(file.GetHandle(), static_cast<DWORD>(size), compiled))) {
            if (animation.IsLoaded() || animation.GetLength() != 0) __builtin_trap();
            continue;
        }
        for (DWORD channel = 0; channel < AdvPart::SUBANIM_CHANNELS; ++channel) {
            const auto& keys = animation.GetKeys(channel);
            if (!keys.empty() && (keys.front().time != 0 || keys.back().time != animation.GetLength()))
                __builtin_trap();
        }
        for (bool loop : {false, true}) {
            animation.SetLoop(loop);
            for (int step = 0; step < 8; ++step) {
                // Frames are short: a step walks key by key.
                animation.Advance(static_cast<DWORD>(std::min<LONG>(animation.GetLength() / 4 + 1, 1000)));
                AdvPart::SSubAnimValues values{};
                animation.Evaluate(&values, nullptr);
            }
            if (loop && animation.IsFinished()) __builtin_trap();
            animation.Restart(animation.GetLength());
        }
    }
    return 0;
}
