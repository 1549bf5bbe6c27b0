// The picgen tool's picture source: shapes and text drawn over each other. Every item's work is
// bounded by the picture, so pictures above 4096 pixels are passed over to keep each run short;
// the items reach past small pictures as readily as past large ones.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/support/FuzzInput.h"
#include "tools/lib/PictureDraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t at = text.find("size");
    long long w = 0, h = 0;
    if (at != std::string::npos && std::sscanf(text.c_str() + at, "size %lld %lld", &w, &h) == 2 &&
        w * h > 1 << 12)
        return 0;
    Tools::SPicture picture;
    std::string error;
    if (!Tools::DrawPicture(text, &picture, &error)) return 0;
    if (picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4) __builtin_trap();
    return 0;
}
