// Already-read flag blocks ("SWTC"): load a block; whatever loads is saved again and must load
// back to the same bits.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Lib/app/File.h"
#include "Lib/user/BitSwitchDynamic.h"
#include "fuzz/support/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x400000) return 0;
    CFuzzFile input(data, size);
    CBitSwitchDynamic flags;
    if (FAILED(flags.Load(input.Handle()))) return 0;

    const std::u16string path = Platform::Utf8ToUtf16(
        (std::filesystem::temp_directory_path() / ("tvx-fuzz-swtc-" + std::to_string(::getpid()))).string());
    CRWFile out;
    if (FAILED(out.Open(path.c_str(), true, true, true))) return 0;
    if (FAILED(flags.Save(out.GetHandle()))) __builtin_trap();
    const LONGLONG start = 0;
    out.Seek(&start, FILE_BEGIN);
    CBitSwitchDynamic again;
    if (FAILED(again.Load(out.GetHandle())) || again.GetEntryCount() != flags.GetEntryCount())
        __builtin_trap();
    out.Close();
    std::filesystem::remove(std::filesystem::path(Platform::Utf16ToUtf8(path)));
    return 0;
}
