// The vyk container reader over arbitrary bytes opened as a file named "fuzz.vyk": the header,
// then for each of the first images its information, comment, names, mosaic block (parsed and
// placed on a screen), encoded parts and both decodes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Lib/app/MosaicAreaEs.h"
#include "Lib/user/vyk/VykKeys.h"
#include "Lib/user/vyk/VykLoader.h"
#include "fuzz/ImageFuzzInput.h"
#include "fuzz/support/FuzzFile.h"

namespace {

// Opens the input with the key block of a fixed file name, picks a second key from the header's
// owner field, and only then reads the images. One buffer sized from the input takes the raw parts
// of each image in turn, while the mosaic and decode helpers allocate their own. Failed reads are
// tolerated, since arbitrary bytes often fail; the one explicit check is that an image name ends
// within its array.
constexpr DWORD kMaxImages = 8;
constexpr DWORD kAlphaMask[4] = {0, 0, 0, 0xFF};

void Mosaic(CPim004Loader& loader, DWORD index, DWORD length) {
    std::vector<BYTE> block(length);
    if (loader.ReadMosaicData(index, block.data(), length) != PIM_OK) return;
    CMosaicArea image;
    image.LoadFromMemory(block.data(), length);
    CEsMosaicArea screen;
    screen.Create(100, 800, 600);
    screen.SetFromMosaic(&image, nullptr);
    EsMosaicAddTransformed(&screen, &screen, nullptr, 400, 300, 10.5f, -3.0f, -1.5f, 2.0f, 0.7f);
}

void Decode(CPim004Loader& loader, DWORD index, const SPim004ImageInfo& info) {
    const DWORD width = info.picture.width, height = info.picture.height;
    // The area is taken in 64 bits because a 32-bit product can wrap: 65536 by 65536 would come
    // out as 0 and pass the limit.
    if (width == 0 || height == 0 || static_cast<uint64_t>(width) * height > FuzzImage::kMaxPixels) return;
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<DWORD> argb(pixels);
    std::vector<BYTE> alpha(pixels);
    const LONG w = static_cast<LONG>(width);
    // The buffers hold exactly the picture with packed rows: 10 by 5 pixels give strides of 40 and
    // 10 bytes, so a write past the last row leaves its vector.
    SImageTarget sinks[2] = {
        MakeImageTarget(argb.data(), w * 4, width, height, SINK_PACKED, 4, FuzzImage::kArgb),
        MakeImageTarget(alpha.data(), w, width, height, SINK_PACKED, 1, kAlphaMask)};
    loader.DecodeImageWithAlpha(index, sinks, 2, nullptr, nullptr);
    std::vector<BYTE> rgb(pixels * 3), grey(pixels);
    const DWORD offsets[4] = {2, 1, 0, 0};
    SImageTarget perPixel[2] = {
        MakeImageTarget(rgb.data(), w * 3, width, height, SINK_RGB_BYTES3, 3, offsets),
        MakeImageTarget(grey.data(), w, width, height, SINK_GREY, 1, offsets)};
    loader.DecodeImage(
        index, perPixel, 2, [](DWORD, DWORD, void*) -> DWORD { return 0; }, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x400000) return 0;
    FuzzImage::Quiet();
    static const std::vector<BYTE> material = VykKeyBlock("fuzz.vyk");
    CFuzzFile file(data, size);
    CPim004Loader loader;
    if (loader.OpenHandle(file.Handle(), material.data(), static_cast<DWORD>(material.size())) != PIM_OK)
        return 0;
    SPim004Header header{};
    header.size = sizeof header;
    loader.GetHeader(&header);
    std::vector<BYTE> key = VykOwnerKey(header.owner, sizeof header.owner);
    // An owner that yields no key falls back on the first owner text, so the image reads still run
    // with a key set.
    if (key.empty()) key = VykKeyBlock(VYK_OWNER_TEXTS[0]);
    loader.SetKeyData(key.data(), static_cast<DWORD>(key.size()));

    // No chunk holds more than the file.
    const DWORD room = static_cast<DWORD>(size);
    std::vector<BYTE> buffer(room + 1);
    const DWORD count = std::min(loader.GetImageCount(), kMaxImages);
    for (DWORD i = 0; i < count; ++i) {
        SPim004ImageInfo info{};
        info.size = sizeof info;
        if (loader.GetImageInfo(i, &info) != PIM_OK) continue;
        const SPim004ImageLayout& l = info.layout;
        loader.ReadComment(i, buffer.data(), room);
        for (DWORD k = 0; k < l.nameCount; ++k) {
            WCHAR name[VYK_MAX_NAME_BYTES + 1] = {};
            loader.ReadImageName(i, k, name, VYK_MAX_NAME_BYTES + 1);
            // The array starts zeroed and the loader is told its full length, so a nonzero last
            // element means a name was written without room for its terminator.
            if (name[VYK_MAX_NAME_BYTES] != 0) __builtin_trap();
        }
        // The length comes from the file, so this bound also limits what Mosaic allocates.
        if (l.mosaicLength && l.mosaicLength <= room) Mosaic(loader, i, l.mosaicLength);
        loader.ReadPictData(i, buffer.data(), room);
        loader.ReadAlphaData(i, buffer.data(), room);
        Decode(loader, i, info);
    }
    return 0;
}
