/*
 * Makes small encoded pictures and stores and opens vyk containers. The PNG helpers that take
 * colours build tight RGBA rows and end in RgbaPng. WriteVyk and OpenVyk are two halves of a round
 * trip: the key name used for writing has to be given again for opening, and the second key can be
 * derived only from the header of the opened file.
 */
#include "tests/support/VykKit.h"

#include <algorithm>

#include "Lib/user/vyk/VykKeys.h"
#include "Platform/win/CodePage.h"

namespace TestSupport {

Bytes PatternJpeg(DWORD width, DWORD height, unsigned seed) {
    SJpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels = PatternPixels(width, height, 3, seed);
    return MakeJpeg(spec);
}

Bytes PatternGreyPng(DWORD width, DWORD height, unsigned seed) {
    SPngImage spec;
    spec.width = width;
    spec.height = height;
    // PNG colour type 0 is greyscale, hence one sample a pixel in the rows.
    spec.colorType = 0;
    spec.rows = PatternPixels(width, height, 1, seed);
    return MakePng(spec);
}

Bytes RgbaPng(DWORD width, DWORD height, const Bytes& rgba) {
    SPngImage spec;
    spec.width = width;
    spec.height = height;
    // PNG colour type 6 is truecolour with alpha, four samples a pixel in the order R, G, B, A.
    spec.colorType = 6;
    spec.rows = rgba;
    return MakePng(spec);
}

namespace {

// The bytes of one pixel in RGBA order. The builders write into sized storage: a sanitised debug
// build pays dearly for a growing vector's insert per pixel.
void PutRgba(BYTE* to, DWORD argb) {
    // For example, 0x80FF4020 is stored as FF 40 20 80: alpha moves from the top byte to the last
    // place.
    to[0] = static_cast<BYTE>(argb >> 16);
    to[1] = static_cast<BYTE>(argb >> 8);
    to[2] = static_cast<BYTE>(argb);
    to[3] = static_cast<BYTE>(argb >> 24);
}

}  // namespace

Bytes ArgbPng(DWORD width, DWORD height, const std::function<DWORD(DWORD x, DWORD y)>& argb) {
    Bytes rgba(static_cast<size_t>(width) * height * 4);
    BYTE* to = rgba.data();
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x, to += 4)
            PutRgba(to, argb(x, y));
    return RgbaPng(width, height, rgba);
}

Bytes SolidPng(DWORD width, DWORD height, DWORD argb) {
    const size_t row = static_cast<size_t>(width) * 4;
    Bytes rgba(row * height);
    // Only the first row is built pixel by pixel and the others are copied from it. The height
    // test keeps a picture of no rows from writing into an empty buffer.
    for (size_t at = 0; at < row && height; at += 4)
        PutRgba(&rgba[at], argb);
    for (DWORD y = 1; y < height; ++y)
        std::copy_n(rgba.begin(), row, rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
    return RgbaPng(width, height, rgba);
}

std::u16string WriteVyk(const CTempDir& dir, const std::string& name, Tools::SVykContainer container,
                        Tools::SVykLayout* layout) {
    if (container.keyName.empty()) container.keyName = Tools::VykKeyNameOfPath(name);
    Bytes bytes;
    std::string error;
    // A refused container writes no file and gives an empty path.
    if (!Tools::BuildVykContainer(container, &bytes, layout, &error)) return {};
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    return dir.U16() + u"/" + Platform::Utf8ToUtf16(name);
}

DWORD OpenVyk(CPim004Loader& loader, const std::u16string& path, const std::string& keyName) {
    const Bytes material = VykKeyBlock(keyName.c_str());
    // A nonzero code is an error and is passed on before the header is read.
    if (DWORD e = loader.OpenFile(path.c_str(), material.data(), static_cast<DWORD>(material.size())))
        return e;
    SPim004Header header{};
    header.size = sizeof header;
    loader.GetHeader(&header);
    const Bytes key = VykOwnerKey(header.owner, sizeof header.owner);
    return loader.SetKeyData(key.data(), static_cast<DWORD>(key.size()));
}

SImageTarget PackedSink(void* bits, DWORD width, DWORD height, DWORD bytesPerPixel, const DWORD (&masks)[4],
                        DWORD flags) {
    // The stride has no padding: 10 pixels of 3 bytes make 30 bytes a row, not 32.
    return MakeImageTarget(bits, static_cast<LONG>(width * bytesPerPixel), width, height, SINK_PACKED,
                           bytesPerPixel, masks, flags);
}

}  // namespace TestSupport
