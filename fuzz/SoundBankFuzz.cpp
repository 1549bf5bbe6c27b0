// Sounds loaded by id through the banks that the start-up registers: the bank in the id's top
// byte, and for the effect and voice banks the pack number and entry in its low 24 bits. The
// input is a sound id and the pack that every bank's file holds (the music, effect, voice and CG
// voice packs of the data folder); a load that fails answers S_FALSE with the player closed and
// an unknown bank is refused, each with a display name that fits its buffer. The pack and
// stream readers themselves are the Lumavi target's.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Common/SoundControl/SndManager.h"
#include "Common/SoundControl/SoundBank.h"
#include "Lib/user/LumaviAudio.h"
#include "Platform/snd/SndTestHooks.h"
#include "Platform/win/CodePage.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// Streams are opened for a ring only; a static sound would be decoded whole, so long claims are
// left to the Lumavi target.
constexpr DWORD kMaxDecodedFrames = 1u << 16;
constexpr const char* kPackFiles[] = {"bgm0000.bin", "se0000.bin", "v0000", "cgv.bin"};

AdvSound::CSndManager& Manager() {
    static AdvSound::CSndManager* const manager = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        Platform::SndUseTestClock(true);
        CDS2::CreateDirectSound(nullptr);
        FuzzSupport::DataFolder();
        auto* made = new AdvSound::CSndManager;
        if (!RegisterSoundBanks(made)) __builtin_trap();
        return made;
    }();
    return *manager;
}

// The entry the id names, in the one pack the input makes, is short enough to decode.
bool WorthLoading(const std::u16string& pack, DWORD id) {
    const DWORD bank = id >> 24, index = id & 0xFFFFFF;
    const DWORD entry = bank == 1 || bank == 2 ? index & 0xFF : index;
    CPartialFile window;
    if (FAILED(OpenLumaviPackEntry(&window, pack.c_str(), entry))) return true;
    SLumaviHeader header{};
    return FAILED(ReadLumaviStreamHeader(&window, &header)) || header.length <= kMaxDecodedFrames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    AdvSound::CSndManager& manager = Manager();
    FuzzSupport::CInputReader in(data, size);
    // Banks 0 to 3 and one past them.
    const DWORD id = in.U32() % (5u << 24);
    const std::string_view pack = in.Rest();
    for (const char* name : kPackFiles)
        std::ofstream(FuzzSupport::DataFolder() + name, std::ios::binary | std::ios::trunc)
            .write(pack.data(), static_cast<std::streamsize>(pack.size()));
    if (!WorthLoading(Platform::Utf8ToUtf16(FuzzSupport::DataFolder() + kPackFiles[1]), id)) return 0;

    CLumaviAudioPlayer player;
    WCHAR name[AdvSound::SND_SOURCE_NAME_CHARS + 1];
    name[AdvSound::SND_SOURCE_NAME_CHARS] = u'#';
    const HRESULT hr = manager.LoadBankSound(id, &player, name);
    if (name[AdvSound::SND_SOURCE_NAME_CHARS] != u'#' ||
        std::char_traits<WCHAR>::length(name) >= AdvSound::SND_SOURCE_NAME_CHARS)
        __builtin_trap();
    if ((id >> 24) > 3 ? hr != HRESULT_FROM_WIN32(ERROR_NOT_FOUND) : hr != S_OK && hr != S_FALSE)
        __builtin_trap();
    if (hr == S_FALSE && player.IsOpen()) __builtin_trap();
    return 0;
}
