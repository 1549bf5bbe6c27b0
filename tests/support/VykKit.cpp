#include "tests/support/VykKit.h"

#include <cstring>

#include "Lib/user/vyk/VykKeys.h"
#include "Platform/win/CodePage.h"

namespace TestSupport {

Bytes VykKey(const std::string& text) {
    Bytes key(MakeVykKeyBlock(text.c_str(), nullptr));
    MakeVykKeyBlock(text.c_str(), key.data());
    return key;
}

Bytes PatternJpeg(DWORD width, DWORD height, unsigned seed) {
    SJpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels = PatternPixels(width, height, 3, seed);
    return MakeJpeg(spec);
}

Bytes PatternGreyPng(DWORD width, DWORD height, unsigned seed) {
    SPngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = 0;
    spec.rows = PatternPixels(width, height, 1, seed);
    return MakePng(spec);
}

Bytes RgbaPng(DWORD width, DWORD height, const Bytes& rgba) {
    SPngSpec spec;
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
    const Bytes material = VykKey(keyName);
    if (DWORD e = loader.OpenFile(path.c_str(), material.data(), static_cast<DWORD>(material.size())))
        return e;
    SPim004Header header{};
    header.size = sizeof header;
    loader.GetHeader(&header);
    char owner[VYK_OWNER_SIZE + 1] = {};
    std::memcpy(owner, header.owner, VYK_OWNER_SIZE);
    const Bytes key = VykKey(owner);
    return loader.SetKeyData(key.data(), static_cast<DWORD>(key.size()));
}

SImageTarget PackedSink(void* bits, DWORD width, DWORD height, DWORD bytesPerPixel, const DWORD (&masks)[4],
                        DWORD flags) {
    SImageTarget s{};
    s.size = sizeof s;
    s.kind = SINK_PACKED;
    s.flags = flags;
    s.pitch = static_cast<LONG>(width * bytesPerPixel);
    s.width = width;
    s.height = height;
    s.red = masks[0];
    s.green = masks[1];
    s.blue = masks[2];
    s.alpha = masks[3];
    s.bytesPerPixel = bytesPerPixel;
    s.bits = static_cast<BYTE*>(bits);
    return s;
}

}  // namespace TestSupport
