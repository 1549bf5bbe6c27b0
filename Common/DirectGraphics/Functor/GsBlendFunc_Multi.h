// The multiplicative blend: destination x source colour. The alpha lightens the colour towards
// white instead, so alpha 0 leaves the destination as it was and alpha 255 multiplies by the colour.
#pragma once

#include "Common/DirectGraphics/Functor/GsBlendFunc.h"

namespace GsBlendFunc {

HRESULT MultiSetRenderStates(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT MultiSetStageStates(IDirect3DDevice9* device, DWORD stage);
HRESULT MultiSetRenderStatesNoTex(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT MultiSetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage);
// With k = (alpha's low 16 bits) XOR 0xFF (255 - alpha for alphas up to 255), each channel c
// becomes c + (255 - c) x k / 255 (integer division); the alpha byte is 0xFF.
HRESULT MakeColorMulti(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha);

template <>
struct SBlendFuncOps<Multi> {
    static constexpr auto SetRenderStates = &MultiSetRenderStates;
    static constexpr auto SetStageStates = &MultiSetStageStates;
    static constexpr auto SetRenderStatesNoTex = &MultiSetRenderStatesNoTex;
    static constexpr auto SetStageStatesNoTex = &MultiSetStageStatesNoTex;
    static constexpr auto MakeColor = &MakeColorMulti;
};

}  // namespace GsBlendFunc
