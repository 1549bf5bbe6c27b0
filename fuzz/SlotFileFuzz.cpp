// A slot file: the digest check with the verified load, the header with its thumbnail into a
// 100 x 75 surface, and the body into fresh local save data, over a small loaded cast and the
// device. What reads back is written again.
#include <cstdint>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/LocalSaveFile.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "fuzz/support/FuzzGameData.h"
#include "fuzz/support/FuzzGraphics.h"
#include "fuzz/support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    static CFuzzGameData world;
    CGraphics* graphics = FuzzSupport::Graphics();
    if (size > 0x100000) return 0;
    const std::u16string path =
        FuzzSupport::WriteInput("Talvonex001.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    {
        // The verified load: the digest, then the parse of the same bytes.
        CLocalSaveData verified;
        if (FAILED(verified.Init())) __builtin_trap();
        SLocalSaveHeader header{};
        ReadVerifiedLocalSaveFile(path.c_str(), &header, nullptr, &verified);
        verified.Release();
    }
    CSSurface thumbnail;
    if (FAILED(thumbnail.CreateSystemMemory(graphics, 100, 75, 0))) __builtin_trap();
    CLocalSaveData save;
    if (FAILED(save.Init())) __builtin_trap();
    SLocalSaveHeader header{};
    if (FAILED(ReadLocalSaveFile(path.c_str(), &header, &thumbnail, &save))) return 0;

    const std::u16string again = FuzzSupport::WriteInput("Talvonex002.bin", "");
    CRWFile output;
    if (FAILED(output.Open(again.c_str(), true, true, true))) __builtin_trap();
    if (FAILED(WriteLocalSave(&output, &header, &thumbnail, &save))) __builtin_trap();
    return 0;
}
