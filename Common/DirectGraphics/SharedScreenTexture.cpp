#include "Common/DirectGraphics/SharedScreenTexture.h"

#include "Common/DirectGraphics/DirectGraphics.h"

CVTexture* SharedScreenTexture = nullptr;

HRESULT CreateSharedScreenTexture(CGraphics* graphics) {
    if (!graphics) return E_INVALIDARG;
    return graphics->CreateTexture(&SharedScreenTexture, SHARED_SCREEN_TEXTURE_SIZE, 1, -1, true, nullptr);
}

void ReleaseSharedScreenTexture(CGraphics* graphics) {
    if (SharedScreenTexture && graphics) graphics->ReleaseTexture(SharedScreenTexture);
    SharedScreenTexture = nullptr;
}
