/*
 * Keeps the one shared texture pointer: creation has the graphics object fill it, and release
 * clears it whether or not a graphics object is given.
 */
#include "Common/DirectGraphics/SharedScreenTexture.h"

#include "Common/DirectGraphics/DirectGraphics.h"

CVTexture* g_SharedScreenTexture = nullptr;

HRESULT CreateSharedScreenTexture(CGraphics* graphics) {
    if (!graphics) return E_INVALIDARG;
    return graphics->CreateTexture(&g_SharedScreenTexture, SHARED_SCREEN_TEXTURE_SIZE, 1, -1, true, nullptr);
}

void ReleaseSharedScreenTexture(CGraphics* graphics) {
    if (g_SharedScreenTexture && graphics) graphics->ReleaseTexture(g_SharedScreenTexture);
    g_SharedScreenTexture = nullptr;
}
