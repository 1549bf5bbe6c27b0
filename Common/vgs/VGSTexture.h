// A texture the 3D scene player draws into or samples, as the game hands it over (the bloom
// targets are its only kind so far).
#pragma once

class IDirect3DTexture9;

class CVGSTexture {
public:
    // The Direct3D texture, or null when there is none.
    virtual IDirect3DTexture9* GetD3DTexture() { return nullptr; }

protected:
    // Never deleted through this interface.
    ~CVGSTexture() = default;
};
