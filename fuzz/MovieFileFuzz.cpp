// Movie files: the input opened as a movie from memory and its first pictures decoded and
// converted, with a little of its sound.
#include <cstdint>
#include <memory>

#include "Platform/movie/MovieDecoder.h"

namespace {

constexpr int kPictures = 4;
constexpr size_t kSoundFrames = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Platform::CMovieDecoder decoder;
    if (FAILED(decoder.OpenMemory(data, size))) return 0;
    const Platform::SMovieInfo& info = decoder.Info();
    // Left unfilled, of the picture's exact size so that a write past it is caught: clearing up to
    // 4096 x 4096 for every input would cost more than its decode.
    const auto pixels = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(info.width) * info.height * 4);
    for (int i = 0; i < kPictures; ++i) {
        LONGLONG ms = 0;
        if (decoder.NextFrame(&ms) != S_OK) break;
        decoder.ConvertFrame(pixels.get(), static_cast<INT>(info.width * 4), D3DFMT_X8R8G8B8);
    }
    // Made once: what the read leaves is never looked at, only where it writes.
    static SHORT sound[kSoundFrames * 2];
    decoder.ReadSound(sound, kSoundFrames);
    return 0;
}
