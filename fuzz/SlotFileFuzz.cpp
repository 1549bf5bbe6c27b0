// A slot file: the verified load (the digest, then the parse of the same bytes), then the plain
// load as the save screen reads a slot, with the header, its thumbnail into a 100 x 75 surface
// and the body into local save data, over a small loaded cast and the device. What reads back is
// written again.
#include <cstdint>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SaveControl/LocalSaveFile.h"
#include "Game/SaveData/PrivateSaveData.h"
#include "fuzz/support/FuzzGameData.h"
#include "fuzz/support/FuzzGraphics.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// Set up once, as the game sets up the data it loads every save into.
struct SLoadTargets {
    CLocalSaveData save;
    CSSurface thumbnail;

    SLoadTargets() {
        // The save data's own thumbnail is a surface of the device.
        CGraphics* graphics = FuzzSupport::Graphics();
        if (FAILED(save.Init()) || FAILED(thumbnail.CreateSystemMemory(graphics, 100, 75, 0))) __builtin_trap();
    }
    // Each input starts from the reset state; the thumbnail's pixels are only ever written.
    void Reset() {
        if (FAILED(save.Reset())) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    static CFuzzGameData world;
    static SLoadTargets targets;
    if (size > 0x100000) return 0;
    const std::u16string path =
        FuzzSupport::WriteInput("Talvonex001.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    targets.Reset();
    SLocalSaveHeader header{};
    // As a slot is loaded: the digest, then the parse of the same bytes, the thumbnail skipped.
    ReadVerifiedLocalSaveFile(path.c_str(), &header, nullptr, &targets.save);
    // As the save screen reads a slot, with its thumbnail: nearly every changed input failed the
    // digest above and is taken apart here.
    header = {};
    if (FAILED(ReadLocalSaveFile(path.c_str(), &header, &targets.thumbnail, &targets.save))) return 0;
    CRWFile output;
    FuzzSupport::OpenMemoryFile({}, &output);
    if (FAILED(WriteLocalSave(&output, &header, &targets.thumbnail, &targets.save))) __builtin_trap();
    return 0;
}
