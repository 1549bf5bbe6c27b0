// PNG pictures into the device object's system-memory surfaces and textures, as the picture
// loaders put them there: the target made for the picture (its size checked against the device's
// limit first, an existing one of the right size kept), or a target kept at a size of its own
// that the picture must fit. One way an input, picked by its size, so that a picture and its
// copies with a few bytes after the end reach every way; the decoder itself is the PngLoader
// target's.
#include <cstdint>
#include <iterator>

#include "Common/DirectGraphics/Surface.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/DirectGraphics/PngUtility.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "fuzz/ImageFuzzInput.h"
#include "fuzz/support/FuzzFile.h"
#include "fuzz/support/FuzzGraphics.h"

namespace {

struct SWay {
    bool texture;
    bool create;
    D3DFORMAT format;
    UINT keptSide;  // without create: the side of the target kept, made before the load
};

constexpr SWay kWays[] = {
    {false, true, D3DFMT_A8R8G8B8, 0}, {true, true, D3DFMT_A8R8G8B8, 0},   {false, true, D3DFMT_R5G6B5, 0},
    {true, true, D3DFMT_A4R4G4B4, 0},  {false, false, D3DFMT_X8R8G8B8, 4}, {true, false, D3DFMT_A8R8G8B8, 64},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzImage::Quiet();
    CGraphics* graphics = FuzzSupport::Graphics();
    DWORD width = 0, height = 0;
    if (!FuzzImage::PngSize(data, size, &width, &height)) return 0;
    // A picture the device takes is made in memory and filled: large ones are only refused.
    if (VykTextureSize(width, height) && static_cast<uint64_t>(width) * height > FuzzImage::kMaxPixels)
        return 0;

    const SWay& way = kWays[size % std::size(kWays)];
    CFuzzFile file(data, size);
    DWORD sizeOut[2] = {};
    HRESULT hr;
    if (way.texture) {
        CSTexture texture;
        if (!way.create && FAILED(texture.CreateSystemMemory(graphics, way.keptSide, way.format)))
            __builtin_trap();
        hr = LoadPngToTextureChecked(&texture, sizeOut, file.Handle(), u"fuzz.png", way.format, way.create,
                                     nullptr, nullptr);
        // A target made for the load and failed is released; a kept one stays as it was.
        if (FAILED(hr) && way.create && texture.GetTexture()) __builtin_trap();
        if (SUCCEEDED(hr) && (texture.GetSize() < width || texture.GetSize() < height)) __builtin_trap();
    } else {
        CSurface surface;
        if (!way.create &&
            FAILED(surface.CreateSystemMemory(graphics, way.keptSide, way.keptSide, way.format)))
            __builtin_trap();
        hr = LoadPngToSurfaceChecked(&surface, sizeOut, file.Handle(), u"fuzz.png", way.format, way.create,
                                     nullptr, nullptr);
        if (FAILED(hr) && way.create && surface.GetSurface()) __builtin_trap();
        if (SUCCEEDED(hr) && (surface.GetWidth() < width || surface.GetHeight() < height)) __builtin_trap();
    }
    if (SUCCEEDED(hr) && (sizeOut[0] != width || sizeOut[1] != height)) __builtin_trap();
    return 0;
}
