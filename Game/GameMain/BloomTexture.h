// A bloom texture of the 3D scene player: one square render-target texture in video memory.
#pragma once

#include "Common/vgs/VGSTexture.h"
#include "Platform/win/WinError.h"

class CVTexture;

class CBloomTexture : public CVGSTexture {
public:
    CBloomTexture() = default;
    virtual ~CBloomTexture();
    CBloomTexture(const CBloomTexture&) = delete;
    CBloomTexture& operator=(const CBloomTexture&) = delete;

    IDirect3DTexture9* GetD3DTexture() override;
    // A 256 x 256 render target of one level in the default format; the old one goes first.
    HRESULT Create();
    void Release();

private:
    CVTexture* m_pTexture = nullptr;
};
