// Blend modes of sprites and immediate 2D quads. Each mode is a stateless functor that sets the
// fixed-function render states and texture-stage operations of the mode and turns a colour and an
// alpha into the vertex colour the mode needs. Modes are chosen by the blend index that sprites,
// windows and screen objects store: 0 Normal, 1 Add, 2 Sub, 3 Multi, 4 and 5 empty, 6 AlphaKey.
//
// The state functions log "error" and answer E_INVALIDARG for a null device without touching any
// state; otherwise they answer 0. The colour functions answer 0. Everything here is for the thread
// that draws; the functors have no state.
#pragma once

#include "Platform/gfx/D3D9.h"

constexpr DWORD GS_BLEND_NORMAL = 0;
constexpr DWORD GS_BLEND_ADD = 1;
constexpr DWORD GS_BLEND_SUB = 2;
constexpr DWORD GS_BLEND_MULTI = 3;
constexpr DWORD GS_BLEND_ALPHAKEY = 6;
constexpr DWORD GS_BLEND_COUNT = 7;

namespace GsBlendFunc {

// Red, green and blue are the low bytes of their arguments; the out colour is 0xAARRGGBB.
class IBlendFuncBase {
public:
    virtual HRESULT SetRenderStates(IDirect3DDevice9* device, DWORD alphaRef) = 0;
    virtual HRESULT SetStageStates(IDirect3DDevice9* device, DWORD stage) = 0;
    virtual HRESULT MakeColor(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha) = 0;
    virtual HRESULT SetRenderStatesNoTex(IDirect3DDevice9* device, DWORD alphaRef) = 0;
    virtual HRESULT SetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage) = 0;
    // The same rule as MakeColor in every mode.
    virtual HRESULT MakeColorNoTex(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha) = 0;

protected:
    ~IBlendFuncBase() = default;
};

// Mode tags.
struct Normal {};
struct Add {};
struct Sub {};
struct Multi {};
struct AlphaKey {};

// The plain functions of a mode; each mode's header specialises it.
template <class Mode>
struct SBlendFuncOps;

// The functor of one mode: forwards to the mode's plain functions.
template <class Mode>
class CBlendFunc final : public IBlendFuncBase {
public:
    using Ops = SBlendFuncOps<Mode>;
    HRESULT SetRenderStates(IDirect3DDevice9* device, DWORD alphaRef) override {
        return Ops::SetRenderStates(device, alphaRef);
    }
    HRESULT SetStageStates(IDirect3DDevice9* device, DWORD stage) override {
        return Ops::SetStageStates(device, stage);
    }
    HRESULT MakeColor(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha) override {
        return Ops::MakeColor(out, red, green, blue, alpha);
    }
    HRESULT SetRenderStatesNoTex(IDirect3DDevice9* device, DWORD alphaRef) override {
        return Ops::SetRenderStatesNoTex(device, alphaRef);
    }
    HRESULT SetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage) override {
        return Ops::SetStageStatesNoTex(device, stage);
    }
    HRESULT MakeColorNoTex(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha) override {
        return Ops::MakeColor(out, red, green, blue, alpha);
    }
};

// Normal, Add and Sub: alpha << 24 | red << 16 | green << 8 | blue (alpha's low byte).
HRESULT MakeColor(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha);

}  // namespace GsBlendFunc

// The functor of a blend index; none for the empty entries 4 and 5, and none (logged) beyond 6.
GsBlendFunc::IBlendFuncBase* GetBlendFunc(DWORD index);
