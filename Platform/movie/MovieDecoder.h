// Reads an ordinary video file (any container and codecs that Debian's FFmpeg decodes) as
// pictures in presentation order and as 16-bit stereo sound at MOVIE_SOUND_RATE. All reading
// goes through our own file access or a memory window, so a movie can't reach past its bytes;
// every size the file gives is checked before use. FFmpeg prints nothing: its last error line
// is kept and joined to ErrorText.
//
// One thread at a time per decoder; decoders are independent.
#pragma once

#include <memory>
#include <string>

#include "Platform/gfx/D3D9.h"

namespace Platform {

constexpr DWORD MOVIE_SOUND_RATE = 44100;
constexpr DWORD MOVIE_SIDE_MAX = 4096;  // the largest width or height accepted

struct SMovieInfo {
    DWORD width = 0;
    DWORD height = 0;
    DWORD frameMs = 0;  // one picture's length by the stream's frame rate (at least 1)
    bool hasSound = false;
};

class CMovieDecoder {
public:
    CMovieDecoder();
    ~CMovieDecoder();
    CMovieDecoder(const CMovieDecoder&) = delete;
    CMovieDecoder& operator=(const CMovieDecoder&) = delete;

    // Opens the container and the decoders of its first video stream and first sound stream.
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing file; HRESULT_FROM_WIN32(
    // ERROR_INVALID_DATA) for bytes that are not a movie, without a video stream, with a size of 0
    // or above MOVIE_SIDE_MAX, or with a codec this build can't decode;
    // HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) when FFmpeg's libraries can't be loaded (they are
    // loaded by the first open decoder and unloaded after the last). A decoder opens once.
    HRESULT OpenFile(const WCHAR* path);
    // The same over bytes that stay the caller's and must outlive the decoder.
    HRESULT OpenMemory(const BYTE* data, size_t size);
    const SMovieInfo& Info() const;

    // Decodes the next picture; its start time in ms goes to *ms. S_FALSE at the end of the
    // pictures; an error (ERROR_INVALID_DATA) for a stream that can't be decoded or a picture of
    // another size than the stream's.
    HRESULT NextFrame(LONGLONG* ms);
    // The picture NextFrame gave, converted into pixels of the format at dest with the row pitch
    // (bytes): D3DFMT_A8R8G8B8 and D3DFMT_X8R8G8B8 (alpha 255), D3DFMT_R5G6B5, D3DFMT_X1R5G5B5.
    // E_INVALIDARG for another format or no destination, E_PENDING before the first picture.
    HRESULT ConvertFrame(BYTE* dest, INT pitch, D3DFORMAT format);

    // Up to `frames` stereo frames of decoded sound into out (2 samples a frame), reading the
    // file as far as needed; fewer at its end. Sound that can't be decoded ends the sound.
    size_t ReadSound(SHORT* out, size_t frames);
    // No more sound will come (none in the file, or all of it taken).
    bool IsSoundEnded() const;

    // What failed last, in words, FFmpeg's own line included when it gave one; empty when nothing has.
    const std::u16string& ErrorText() const;

private:
    struct SImpl;
    std::unique_ptr<SImpl> m;
};

}  // namespace Platform
