// The body of a slot file: bytes read as an "LSD_" chunk into local save data (the private data
// set's four blocks with every subsystem's part, the thumbnail, the history), over a small loaded
// cast and the device (the thumbnails are surfaces). What reads back is written again.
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
    // Set up once, as the game sets up the data it loads every save into; each input starts from
    // its reset state.
    static CLocalSaveData save;
    static const bool ready = SUCCEEDED(save.Init());
    if (!ready || FAILED(save.Reset())) __builtin_trap();
    {
        // In memory, as the slot reader hands the body over.
        CRWFile input;
        FuzzSupport::OpenMemoryFile(std::string_view(reinterpret_cast<const char*>(data), size), &input);
        if (FAILED(save.Read(&input))) return 0;
    }
    CRWFile output;
    FuzzSupport::OpenMemoryFile({}, &output);
    if (FAILED(save.Write(&output))) __builtin_trap();
    return 0;
}
