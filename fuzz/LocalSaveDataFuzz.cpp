// The body of a slot file: bytes read as an "LSD_" chunk into fresh local save data (the private
// data set's four blocks with every subsystem's part, the thumbnail, the history), over a small
// loaded cast and the device (the thumbnails are surfaces). What reads back is written again.
#include <cstdint>

#include "Game/SaveData/PrivateSaveData.h"
#include "fuzz/support/FuzzGameData.h"
#include "fuzz/support/FuzzGraphics.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    static CFuzzGameData world;
    FuzzSupport::Graphics();
    if (size > 0x100000) return 0;
    const std::u16string path =
        FuzzSupport::WriteInput("local.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    CLocalSaveData save;
    if (FAILED(save.Init())) __builtin_trap();
    {
        CRWFile input;
        if (FAILED(input.Open(path.c_str(), true, false, false))) __builtin_trap();
        if (FAILED(save.Read(&input))) return 0;
    }
    const std::u16string again = FuzzSupport::WriteInput("local2.bin", "");
    CRWFile output;
    if (FAILED(output.Open(again.c_str(), true, true, true))) __builtin_trap();
    if (FAILED(save.Write(&output))) __builtin_trap();
    return 0;
}
