#include "Common/SaveControl/LocalSaveFile.h"

#include <cstring>

#include "Common/DirectGraphics/Surface.h"
#include "Common/SaveControl/SaveDataChunk.h"
#include "Common/SaveControl/SaveThumbnail.h"
#include "Common/Utilitys/PngUtility.h"
#include "Lib/app/Log.h"

namespace {

constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr DWORD kPngHeadSize = 24;  // signature, IHDR length and tag, width, height

DWORD InrBigEndian(const BYTE* bytes) {
    return static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
           static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
}

HRESULT InrSeek(HANDLE file, ULONGLONG position) {
    const LONGLONG distance = static_cast<LONGLONG>(position);
    return SetFilePosition(file, &distance, FILE_BEGIN);
}

}  // namespace

HRESULT WriteThumbnailBlock(HANDLE file, CSurface* surface, UINT width, UINT height) {
    if (!surface) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"thumbnail block : no surface");
    ULONGLONG start = 0, end = 0;
    HRESULT hr = GetFilePosition(file, &start);
    const DWORD placeholder = 0;
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, &placeholder, sizeof placeholder, nullptr);
    const RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (SUCCEEDED(hr)) hr = WriteSurfaceAsPng(file, surface, &rect);
    if (SUCCEEDED(hr)) hr = GetFilePosition(file, &end);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : not written : hr=0x%08x", hr);
    const DWORD size = static_cast<DWORD>(end - start - sizeof placeholder);
    hr = InrSeek(file, start);
    if (SUCCEEDED(hr)) hr = WriteSaveBytes(file, &size, sizeof size, nullptr);
    if (SUCCEEDED(hr)) hr = InrSeek(file, end);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : size not written : hr=0x%08x", hr);
    return S_OK;
}

HRESULT ReadThumbnailBlock(HANDLE file, CSurface* surface) {
    DWORD size = 0;
    HRESULT hr = ReadSaveBytes(file, &size, sizeof size, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : size not read : hr=0x%08x", hr);
    ULONGLONG position = 0, fileSize = 0;
    hr = GetFilePosition(file, &position);
    if (SUCCEEDED(hr)) hr = GetFileSize64(file, &fileSize);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : file size : hr=0x%08x", hr);
    // The size and the picture's own size come from the file: both are checked before any decode.
    if (position > fileSize || size > fileSize - position)
        return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"thumbnail block : size %u, %llu bytes left", size,
                     position <= fileSize ? fileSize - position : 0);
    if (size > 0) {
        BYTE head[kPngHeadSize];
        if (size < kPngHeadSize)
            return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"thumbnail block : size %u is no picture", size);
        hr = ReadSaveBytes(file, head, sizeof head, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : picture not read : hr=0x%08x", hr);
        const DWORD width = InrBigEndian(head + 16), height = InrBigEndian(head + 20);
        if (std::memcmp(head, kPngSignature, sizeof kPngSignature) != 0 || width > SAVE_THUMBNAIL_WIDTH ||
            height > SAVE_THUMBNAIL_HEIGHT)
            return LogHr(E_SAVE_CORRUPT, SRC_LOC, LOG_ERROR, u"thumbnail block : picture of %u x %u, at most %u x %u",
                         width, height, SAVE_THUMBNAIL_WIDTH, SAVE_THUMBNAIL_HEIGHT);
        hr = InrSeek(file, position);
        if (SUCCEEDED(hr) && surface)
            hr = LoadPngToSurfaceChecked(surface, nullptr, file, u"thumbnail", surface->GetFormat(), false, nullptr,
                                         nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : picture not decoded : hr=0x%08x", hr);
    }
    hr = InrSeek(file, position + size);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"thumbnail block : hr=0x%08x", hr);
    return S_OK;
}
