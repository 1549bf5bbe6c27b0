// The picgen tool's picture source: shapes and text drawn over each other. Every item's work is
// bounded by the picture, so pictures above 4096 pixels are passed over to keep each run short;
// the items reach past small pictures as readily as past large ones.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/support/FuzzInput.h"
#include "tools/lib/PictureDraw.h"

namespace {

// Whether the size line asks for more than 4096 pixels; sizes whose product does not fit count as
// more (strtoll, unlike sscanf, gives a defined answer for numbers out of range).
bool TooLarge(const std::string& text) {
    const size_t at = text.find("size");
    if (at == std::string::npos) return false;
    const char* p = text.c_str() + at + 4;
    char* end = nullptr;
    const long long w = std::strtoll(p, &end, 10);
    if (end == p) return false;
    p = end;
    const long long h = std::strtoll(p, &end, 10);
    if (end == p) return false;
    long long pixels = 0;
    return __builtin_mul_overflow(w, h, &pixels) || pixels > 1 << 12;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (TooLarge(text)) return 0;
    Tools::SPicture picture;
    std::string error;
    if (!Tools::DrawPicture(text, &picture, &error)) return 0;
    if (picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4) __builtin_trap();
    return 0;
}
