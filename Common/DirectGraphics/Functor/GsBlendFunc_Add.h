// The additive blend: destination + source x source alpha.
#pragma once

#include "Common/DirectGraphics/Functor/GsBlendFunc.h"

namespace GsBlendFunc {

// The reference is accepted to fit the functor's common signature and ignored: this mode always
// tests against 1.
HRESULT AddSetRenderStates(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT AddSetStageStates(IDirect3DDevice9* device, DWORD stage);
HRESULT AddSetRenderStatesNoTex(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT AddSetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage);

template <>
struct SBlendFuncOps<Add> {
    static constexpr auto SetRenderStates = &AddSetRenderStates;
    static constexpr auto SetStageStates = &AddSetStageStates;
    static constexpr auto SetRenderStatesNoTex = &AddSetRenderStatesNoTex;
    static constexpr auto SetStageStatesNoTex = &AddSetStageStatesNoTex;
    // The qualification is needed: inside the struct a bare MakeColor would name the member being
    // declared, not the namespace's function.
    static constexpr auto MakeColor = &GsBlendFunc::MakeColor;
};

}  // namespace GsBlendFunc
