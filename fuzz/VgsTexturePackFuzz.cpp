// A scene's texture pack read into a texture, as a scene's texture set reads it: the input is the
// texture's name (up to the first line end, UTF-8), then the pack, which lies behind a few bytes
// of an archive in the file. The image of that name is looked up and decoded into the system
// texture; a small one is then made a video texture and uploaded. The container reader itself is
// the VykLoader target's.
#include <cstdint>
#include <string>
#include <string_view>

#include "Common/vgs/VGSTextureSet.h"
#include "Platform/win/CodePage.h"
#include "fuzz/ImageFuzzInput.h"
#include "fuzz/support/FuzzFile.h"
#include "fuzz/support/FuzzGraphics.h"

namespace {

constexpr size_t kLead = 24;  // archive bytes before the pack
constexpr size_t kMaxNameBytes = 200;
constexpr DWORD kMaxImages = 16;
// Video textures are made for sides up to this; larger images are only decoded.
constexpr UINT kMaxVideoSide = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x400000) return 0;
    FuzzImage::Quiet();
    FuzzSupport::Graphics();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\n');
    if (end == std::string_view::npos || end > kMaxNameBytes) return 0;
    const std::u16string name = Platform::Utf8ToUtf16(std::string(input.substr(0, end)));
    input.remove_prefix(end + 1);

    CFuzzFile file(std::string(kLead, 'a') + std::string(input));
    if (!FuzzImage::VykWorthDecoding(file.Handle(), kLead, kMaxImages)) return 0;
    CVGSQWTexture texture;
    HRESULT hr = S_FALSE;
    if (FAILED(texture.LoadFromPack(file.Handle(), kLead, u"fuzz.vyk", name.c_str()))) {
        // A failed load leaves nothing to draw.
        if (texture.GetSystemTexture()->GetTexture() || texture.CheckLoad(&hr)) __builtin_trap();
        return 0;
    }
    CSTexture* image = texture.GetSystemTexture();
    if (!image->GetTexture() || !texture.CheckLoad(&hr) || hr != S_OK) __builtin_trap();
    // Loaded once: a second load keeps the image.
    const auto* decoded = image->GetTexture();
    if (texture.LoadFromPack(file.Handle(), kLead, u"fuzz.vyk", u"") != S_OK ||
        image->GetTexture() != decoded)
        __builtin_trap();
    if (image->GetSize() <= kMaxVideoSide) {
        if (FAILED(texture.CreateVideoTexture()) || !texture.GetD3DTexture()) __builtin_trap();
    }
    texture.Release();
    if (image->GetTexture() || texture.GetVideoTexture()) __builtin_trap();
    return 0;
}
