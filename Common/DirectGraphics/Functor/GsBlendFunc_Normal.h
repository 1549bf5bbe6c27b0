// The Normal blend (source over destination by the source alpha) and the AlphaKey mode (no
// blending; the alpha test against the reference passes only texels whose alpha reaches it).
// Both discard what fails the alpha test: Normal always fragments of alpha 0.
#pragma once

#include "Common/DirectGraphics/Functor/GsBlendFunc.h"

namespace GsBlendFunc {

HRESULT NormalSetRenderStates(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT NormalSetStageStates(IDirect3DDevice9* device, DWORD stage);
HRESULT NormalSetRenderStatesNoTex(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT NormalSetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage);

// The alpha reference's low byte is the alpha-test reference.
HRESULT AlphaKeySetRenderStates(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT AlphaKeySetStageStates(IDirect3DDevice9* device, DWORD stage);
HRESULT AlphaKeySetRenderStatesNoTex(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT AlphaKeySetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage);
// 0xFF << 24 | red << 16 | green << 8 | blue: the alpha is not used (callers pass it as the reference).
HRESULT MakeColorAlphaKey(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha);

template <>
struct SBlendFuncOps<Normal> {
    static constexpr auto SetRenderStates = &NormalSetRenderStates;
    static constexpr auto SetStageStates = &NormalSetStageStates;
    static constexpr auto SetRenderStatesNoTex = &NormalSetRenderStatesNoTex;
    static constexpr auto SetStageStatesNoTex = &NormalSetStageStatesNoTex;
    static constexpr auto MakeColor = &GsBlendFunc::MakeColor;
};

template <>
struct SBlendFuncOps<AlphaKey> {
    static constexpr auto SetRenderStates = &AlphaKeySetRenderStates;
    static constexpr auto SetStageStates = &AlphaKeySetStageStates;
    static constexpr auto SetRenderStatesNoTex = &AlphaKeySetRenderStatesNoTex;
    static constexpr auto SetStageStatesNoTex = &AlphaKeySetStageStatesNoTex;
    static constexpr auto MakeColor = &MakeColorAlphaKey;
};

}  // namespace GsBlendFunc
