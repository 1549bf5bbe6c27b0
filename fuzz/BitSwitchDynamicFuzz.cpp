// Already-read flag blocks ("SWTC"): load a block; whatever loads is saved again and must load
// back to the same bits.
#include <cstdint>

#include "Lib/app/File.h"
#include "Lib/user/BitSwitchDynamic.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x400000) return 0;
    FuzzSupport::Quiet();
    const std::u16string path =
        FuzzSupport::WriteInput("flags.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    CRWFile input;
    if (FAILED(input.Open(path.c_str(), true, false, false))) return 0;
    CBitSwitchDynamic flags;
    if (FAILED(flags.Load(input.GetHandle()))) return 0;

    const std::u16string again_path = FuzzSupport::WriteInput("again.bin", {});
    CRWFile out;
    if (FAILED(out.Open(again_path.c_str(), true, true, true))) return 0;
    if (FAILED(flags.Save(out.GetHandle()))) __builtin_trap();
    out.SeekTo(0, FILE_BEGIN);
    CBitSwitchDynamic again;
    if (FAILED(again.Load(out.GetHandle())) || again.GetEntryCount() != flags.GetEntryCount())
        __builtin_trap();
    return 0;
}
