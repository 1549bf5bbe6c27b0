// Plain Ogg Vorbis sound effects. The first byte chooses:
// - even: the rest is an Ogg file inside a larger one, decoded whole into a static sound through
//   the window callbacks (when its stated length is small enough to decode quickly);
// - odd: the next 48 bytes are 12 steps (an operation byte and a 3-byte value) that drive the
//   window callbacks over the rest, and every answer must stay inside the window.
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Lib/app/File.h"
#include "Lib/dx/OVStatic.h"
#include "Platform/snd/SndTestHooks.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// Static sounds are decoded in full: longer claims are only opened.
constexpr ogg_int64_t kMaxDecodedFrames = 1 << 16;
constexpr size_t kLead = 16;  // bytes before the window
constexpr size_t kSteps = 12;

void Setup() {
    static const bool once = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        Platform::SndUseTestClock(true);
        CDS2::CreateDirectSound(nullptr);
        return true;
    }();
    (void)once;
}

struct SMemory {
    std::string_view data;
    size_t at;
};

size_t MemoryRead(void* buffer, size_t size, size_t count, void* source) {
    auto* m = static_cast<SMemory*>(source);
    const size_t n = std::min(count, (m->data.size() - m->at) / size);
    std::memcpy(buffer, m->data.data() + m->at, n * size);
    m->at += n * size;
    return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<SMemory*>(source);
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                  : static_cast<ogg_int64_t>(m->data.size());
    if (offset < -base || offset > static_cast<ogg_int64_t>(m->data.size()) - base) return -1;
    m->at = static_cast<size_t>(base + offset);
    return 0;
}

long MemoryTell(void* source) {
    return static_cast<long>(static_cast<SMemory*>(source)->at);
}

// Whether the stream's stated length is small enough to decode on every input.
bool Decodable(std::string_view ogg) {
    SMemory memory{ogg, 0};
    OggVorbis_File file;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, {MemoryRead, MemorySeek, nullptr, MemoryTell}) < 0)
        return true;  // refused at open: cheap
    const ogg_int64_t frames = ov_pcm_total(&file, -1);
    ov_clear(&file);
    return frames <= kMaxDecodedFrames;
}

void Decode(std::string_view ogg) {
    if (!Decodable(ogg)) return;
    const std::u16string path =
        FuzzSupport::WriteInput("sound.bin", std::string(kLead, 'x') + std::string(ogg));
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FAILED(OpenFileHandle(&file, path.c_str(), true, false, false))) return;
    const LONGLONG start = kLead;
    SetFilePosition(file, &start, FILE_BEGIN);
    COVStatic sound;
    if (sound.LoadFromHandle(file, static_cast<DWORD>(ogg.size()), false) == 0) {
        sound.PlayBuffer(false);
        sound.StopLocked();
    }
}

void Steps(FuzzSupport::CInputReader* input) {
    const std::string_view steps = input->Bytes(kSteps * 4);
    const std::string_view rest = input->Rest();
    const std::u16string path =
        FuzzSupport::WriteInput("window.bin", std::string(kLead, 'x') + std::string(rest));
    HANDLE file = INVALID_HANDLE_VALUE;
    if (FAILED(OpenFileHandle(&file, path.c_str(), true, false, false))) return;
    SOVSource source{file, kLead, static_cast<LONGLONG>(rest.size()), true};
    OVSourceSeek(&source, 0, SEEK_SET);
    static BYTE buffer[1 << 16];
    for (size_t i = 0; i + 4 <= steps.size(); i += 4) {
        const BYTE op = static_cast<BYTE>(steps[i]);
        const LONG value =
            static_cast<LONG>(static_cast<BYTE>(steps[i + 1]) | static_cast<BYTE>(steps[i + 2]) << 8 |
                              static_cast<int8_t>(steps[i + 3]) << 16);
        const long before = OVSourceTell(&source);
        if (op % 3 == 0) {
            const size_t size = 1 + op / 3 % 8;
            const size_t count = static_cast<size_t>(value & 0x7FFF) % (sizeof buffer / size);
            const size_t read = OVSourceRead(buffer, size, count, &source);
            // Never more than asked, never past the window's end.
            if (read > count || (before >= 0 && static_cast<LONGLONG>(before + read * size) > source.size))
                std::abort();
        } else if (op % 3 == 1) {
            OVSourceSeek(&source, value, (op / 3) % 4);
        }
        const long after = OVSourceTell(&source);
        if (after < 0 || after > source.size) std::abort();
    }
    OVSourceClose(&source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    Setup();
    FuzzSupport::CInputReader input(data, size);
    if (input.Byte() % 2 == 0) {
        Decode(input.Rest());
    } else {
        Steps(&input);
    }
    return 0;
}
