// The adventure's block of a saved game: bytes read as an "ADVC" chunk with the effect blocks its
// flags announce, and as an "AdWO" block alone. What reads back is written again and reads back.
#include <cstdint>

#include "Game/AdvPart/AdvSaveData.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    if (size > 0x100000) return 0;
    const std::u16string path =
        FuzzSupport::WriteInput("adv.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    CRWFile input;
    if (FAILED(input.Open(path.c_str(), true, false, false))) __builtin_trap();
    SAdvWedObjectState state{};
    CAdvSaveData::Read3DObjectState(input.GetHandle(), &state);
    SetFilePointer(input.GetHandle(), 0, nullptr, FILE_BEGIN);
    CAdvSaveData block;
    if (FAILED(block.Read(&input))) return 0;

    const std::u16string again = FuzzSupport::WriteInput("adv2.bin", "");
    {
        CRWFile output;
        if (FAILED(output.Open(again.c_str(), true, true, true))) __builtin_trap();
        if (FAILED(block.Write(&output))) __builtin_trap();
    }
    CRWFile reread;
    if (FAILED(reread.Open(again.c_str(), true, false, false))) __builtin_trap();
    CAdvSaveData back;
    if (FAILED(back.Read(&reread))) __builtin_trap();
    return 0;
}
