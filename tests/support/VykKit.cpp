#include "tests/support/VykKit.h"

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
    spec.colorType = 0;
    spec.rows = PatternPixels(width, height, 1, seed);
    return MakePng(spec);
}

Bytes RgbaPng(DWORD width, DWORD height, const Bytes& rgba) {
    SPngImage spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = 6;
    spec.rows = rgba;
    return MakePng(spec);
}

std::u16string WriteVyk(const CTempDir& dir, const std::string& name, Tools::SVykContainer container,
                        Tools::SVykLayout* layout) {
    if (container.keyName.empty()) container.keyName = Tools::VykKeyNameOfPath(name);
    Bytes bytes;
    std::string error;
    if (!Tools::BuildVykContainer(container, &bytes, layout, &error)) return {};
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
    return dir.U16() + u"/" + Platform::Utf8ToUtf16(name);
}

DWORD OpenVyk(CPim004Loader& loader, const std::u16string& path, const std::string& keyName) {
    const Bytes material = VykKeyBlock(keyName.c_str());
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
    return MakeImageTarget(bits, static_cast<LONG>(width * bytesPerPixel), width, height, SINK_PACKED,
                           bytesPerPixel, masks, flags);
}

}  // namespace TestSupport
