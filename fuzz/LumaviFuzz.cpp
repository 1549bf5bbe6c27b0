// Lumavi streams and sound packs: the input read as a loose stream and as a pack whose first
// entries are opened; every stream whose header reads is opened in a player and decoded whole,
// as a static sound (or as the first ring of a streamed one when it has loop points).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Lib/user/LumaviAudio.h"
#include "Platform/snd/SndTestHooks.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// Static sounds are decoded in full at open: longer claims are only read, not decoded.
constexpr DWORD kMaxDecodedFrames = 1u << 16;
constexpr DWORD kPackEntries = 4;

// The output device is the null one and nothing plays: the pump's clock never moves.
void Setup() {
    static const bool once = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        Platform::SndUseTestClock(true);
        CDS2::CreateDirectSound(nullptr);
        return true;
    }();
    (void)once;
}

bool Decodable(IRFile* file) {
    SLumaviHeader header{};
    return SUCCEEDED(ReadLumaviStreamHeader(file, &header)) && header.length <= kMaxDecodedFrames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    const std::u16string path =
        FuzzSupport::WriteInput("sound.bin", std::string_view(reinterpret_cast<const char*>(data), size));

    CRWFile stream;
    if (SUCCEEDED(stream.Open(path.c_str(), true, false, false)) && Decodable(&stream)) {
        CLumaviAudioPlayer player;
        player.LoadFile(path.c_str(), 1);
    }
    for (DWORD index = 0; index < kPackEntries; ++index) {
        CPartialFile entry;
        if (FAILED(OpenLumaviPackEntry(&entry, path.c_str(), index))) break;
        if (!Decodable(&entry)) continue;
        CLumaviAudioPlayer player;
        LoadLumaviFromPack(&player, path.c_str(), index, 1);
    }
    return 0;
}
