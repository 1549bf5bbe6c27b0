// The eso players' pictures into the shared texture pool: the input is a picture "ef/fuzz.png" of
// the effect archive's folder, loaded by name for a player as the players load it (read into the
// slot's image, its power-of-two side worked out), taken a second time from the cache, made a
// video texture and uploaded when small, and given back. The PNG decoder itself is the PngLoader
// target's.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/eso/EsoTexture.h"
#include "fuzz/ImageFuzzInput.h"
#include "fuzz/support/FuzzGraphics.h"
#include "fuzz/support/FuzzInput.h"

namespace {

// Video textures are made for sides up to this; larger pictures are only read.
constexpr LONGLONG kMaxVideoSide = 256;

bool Prepare() {
    FuzzSupport::Graphics();
    if (FAILED(EsoCreateTextures())) __builtin_trap();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzImage::Quiet();
    static const bool ready = Prepare();
    (void)ready;
    DWORD width = 0, height = 0;
    // A picture is made in memory and filled: large ones are left to the decoder's own target.
    if (FuzzImage::PngSize(data, size, &width, &height) &&
        static_cast<uint64_t>(width) * height > FuzzImage::kMaxPixels)
        return 0;
    FuzzSupport::WriteData("ef/fuzz.png", std::string_view(reinterpret_cast<const char*>(data), size));

    CESOTextureNameList player;
    bool deferred = false, loaded = false;
    const INT index = EsoLoadTextureByName(u"fuzz.png", u"ef.arc", &player, false, &deferred, &loaded);
    if (deferred || player.GetCount(u"fuzz.png") != 1) __builtin_trap();
    if (index >= 0) {
        CTestTexture* texture = EsoGetTexture(index);
        if (!texture || !loaded || !texture->m_Used || !texture->m_Image.GetTexture()) __builtin_trap();
        if (texture->m_Size[0] != width || texture->m_Size[1] != height) __builtin_trap();
        const LONGLONG side = texture->m_Pow2Size;
        if (side < std::max<LONGLONG>({1, width, height}) || (side & (side - 1)) != 0) __builtin_trap();
        // The second player's load is the cache's.
        if (EsoLoadTextureByName(u"fuzz.png", u"ef.arc", &player, false, &deferred, &loaded) != index ||
            loaded)
            __builtin_trap();
        if (side <= kMaxVideoSide) {
            CVTexture* video = nullptr;
            if (FAILED(texture->CreateVideoTexture(&video, false)) || FAILED(texture->Upload(video)))
                __builtin_trap();
            g_Graphics.ReleaseTexture(video);
        }
    }
    // Every reference goes back, a failed load's too: the slot is free again.
    EsoReleaseTextureList(&player);
    if (EsoTextureCache()->GetEntryCount() != 0) __builtin_trap();
    return 0;
}
