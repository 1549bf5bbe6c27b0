// The subtractive blend: destination - source x source alpha.
#pragma once

#include "Common/DirectGraphics/Functor/GsBlendFunc.h"

namespace GsBlendFunc {

HRESULT SubSetRenderStates(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT SubSetStageStates(IDirect3DDevice9* device, DWORD stage);
HRESULT SubSetRenderStatesNoTex(IDirect3DDevice9* device, DWORD alphaRef);
HRESULT SubSetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage);

// Ties the Sub tag to its functions at compile time, so code written against SBlendFuncOps gets
// them with no choice at run time.
template <>
struct SBlendFuncOps<Sub> {
    static constexpr auto SetRenderStates = &SubSetRenderStates;
    static constexpr auto SetStageStates = &SubSetStageStates;
    static constexpr auto SetRenderStatesNoTex = &SubSetRenderStatesNoTex;
    static constexpr auto SetStageStatesNoTex = &SubSetStageStatesNoTex;
    // Qualified because the member's own name hides the namespace's function here; a plain
    // MakeColor would name the member being declared.
    static constexpr auto MakeColor = &GsBlendFunc::MakeColor;
};

}  // namespace GsBlendFunc
