#include "Game/GameMain/BloomTexture.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Texture.h"
#include "Lib/app/ExitStop.h"
#include "Lib/app/Log.h"

CBloomTexture::~CBloomTexture() {
    Release();
}

IDirect3DTexture9* CBloomTexture::GetD3DTexture() {
    return m_pTexture ? m_pTexture->GetTexture() : nullptr;
}

HRESULT CBloomTexture::Create() {
    Release();
    const HRESULT hr = g_Graphics.CreateTexture(&m_pTexture, 256, 1, 0, true, nullptr);
    if (FAILED(hr)) {
        m_pTexture = nullptr;
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    // The bloom textures are static objects made before the graphics object: an exit that
    // bypasses the shutdown gives the texture back while the graphics object is still there.
    ListReleaseForExit(this, [](void* bloom) { static_cast<CBloomTexture*>(bloom)->Release(); });
    return S_OK;
}

void CBloomTexture::Release() {
    if (!m_pTexture) return;
    UnlistReleaseForExit(this);
    g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
}
