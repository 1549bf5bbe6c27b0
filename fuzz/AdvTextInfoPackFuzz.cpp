// Message text packs ("ATxI") as a saved game keeps them: read a pack with its stream and its
// attribute blocks; whatever reads is written again and must read back to the same bytes, and a
// copy of it must write them too.
#include <cstdint>
#include <string>

#include "Common/TextControl/AdvTextInfoPack.h"
#include "Lib/app/File.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string path = FuzzSupport::WriteInput("pack.bin", bytes);
    CRWFile input;
    if (FAILED(input.Open(path.c_str(), true, false, false))) return 0;
    CAdvTextInfoPack pack;
    if (FAILED(pack.Read(input.GetHandle()))) return 0;
    pack.SyncTextEnd();
    const std::string written = FuzzSupport::WrittenBytes(pack);

    CRWFile again;
    if (FAILED(again.Open(FuzzSupport::WriteInput("again2.bin", written).c_str(), true, false, false)))
        __builtin_trap();
    CAdvTextInfoPack back;
    if (FAILED(back.Read(again.GetHandle()))) __builtin_trap();
    if (FuzzSupport::WrittenBytes(back) != written) __builtin_trap();
    CAdvTextInfoPack copy;
    if (FAILED(copy.CopyFrom(&back)) || FuzzSupport::WrittenBytes(copy) != written) __builtin_trap();
    return 0;
}
