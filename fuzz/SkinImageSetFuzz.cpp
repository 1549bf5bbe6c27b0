// A skin's image set as the window skins load it from their archive: the container opened with
// the key of its entry name and checked as the game's own, each image decoded into a system
// texture of the smallest power of two that holds it, and the window's video textures of those
// sizes bound to them. The container reader itself is the VykLoader target's.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Common/DirectGraphics/Texture.h"
#include "Common/WindowControl/SkinImage.h"
#include "fuzz/ImageFuzzInput.h"
#include "fuzz/support/FuzzFile.h"
#include "fuzz/support/FuzzGraphics.h"

namespace {

constexpr DWORD kMaxImages = 8;
// Video textures are made for sides up to this; the decoded images of larger ones are only checked.
constexpr DWORD kMaxBoundSide = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x400000) return 0;
    FuzzImage::Quiet();
    CGraphics* graphics = FuzzSupport::Graphics();
    CFuzzFile file(data, size);
    if (!FuzzImage::VykWorthDecoding(file.Handle(), 0, kMaxImages)) return 0;

    AdvWindow::CSkinImageList images;
    if (FAILED(images.Load(graphics, nullptr, file.Handle(), u"fuzz.vyk", nullptr, nullptr))) {
        if (images.GetCount() != 0) __builtin_trap();  // a failure leaves the list empty
        return 0;
    }
    if (images.GetCount() == 0) __builtin_trap();
    std::vector<UINT> sides;
    for (DWORD i = 0; i < images.GetCount(); ++i) {
        CSTexture* texture = nullptr;
        if (FAILED(images.GetTexture(i, &texture)) || !texture || !texture->GetTexture()) __builtin_trap();
        sides.push_back(texture->GetSize());
    }
    CSTexture* past = nullptr;
    if (SUCCEEDED(images.GetTexture(images.GetCount(), &past))) __builtin_trap();
    if (*std::max_element(sides.begin(), sides.end()) > kMaxBoundSide) return 0;

    AdvWindow::CSkinVTextureList window;
    if (FAILED(window.Create(graphics, static_cast<DWORD>(sides.size()), sides.data()))) return 0;
    if (FAILED(window.Bind(&images))) __builtin_trap();
    window.DetachSources();
    return 0;
}
