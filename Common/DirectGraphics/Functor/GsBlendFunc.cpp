/*
 * Sets the device states and builds the vertex colours of the 2D blend modes, and hands out one
 * shared functor per mode by index. A call on a functor from GetBlendFunc goes through its mode's
 * SBlendFuncOps to the plain functions here, whose state setters differ only in the SBlendStates
 * row, alpha reference and texture flag they pass to two common helpers. Render states and vertex
 * colour must come from the same functor, because Multi and AlphaKey do not carry the alpha in the
 * vertex colour. Between calls, only the device holds state.
 */
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"

#include "Common/DirectGraphics/Functor/GsBlendFunc_Add.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Multi.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Normal.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc_Sub.h"
#include "Lib/app/Log.h"

namespace GsBlendFunc {
namespace {

// The part of a mode that is constant; the alpha reference is passed separately because AlphaKey
// takes it from the caller.
struct SBlendStates {
    DWORD blendEnable;
    D3DBLEND srcBlend;
    D3DBLEND destBlend;
    D3DBLENDOP blendOp;
};

constexpr SBlendStates kNormal{TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD};
constexpr SBlendStates kAdd{TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD};
// REVSUBTRACT takes the source term from the destination: 200 in the target and a source of 100 at
// full alpha leave 100.
constexpr SBlendStates kSub{TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT};
// Neither factor reads the source alpha, so fading has to be done in the colour itself, by
// MakeColorMulti.
constexpr SBlendStates kMulti{TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD};
// With blending off the two factors and the operation have no effect on the output.
constexpr SBlendStates kAlphaKey{FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD};

// Writes the same seven states for every mode. The device keeps render states until they are
// changed, so a state left out here would carry over from the mode drawn before.
HRESULT InrSetRenderStates(IDirect3DDevice9* device, const SBlendStates& states, DWORD alphaRef) {
    if (!device) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_INVALIDARG;
    }
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, states.blendEnable);
    device->SetRenderState(D3DRS_SRCBLEND, states.srcBlend);
    device->SetRenderState(D3DRS_DESTBLEND, states.destBlend);
    device->SetRenderState(D3DRS_BLENDOP, states.blendOp);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, alphaRef);
    // A fragment passes when its alpha is at least the reference: 1 drops only alpha 0, while 0
    // lets everything through.
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    return S_OK;
}

// Every mode's stage operations: texture times diffuse with a texture, the diffuse alone without.
HRESULT InrSetStageStates(IDirect3DDevice9* device, DWORD stage, bool textured) {
    if (!device) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_INVALIDARG;
    }
    // The same operation serves colour and alpha, so the alpha test and the blend see the product:
    // texel alpha 128 with diffuse alpha 128 gives about 64. SELECTARG1 ignores the second
    // argument.
    const DWORD op = textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
    const DWORD arg1 = textured ? D3DTA_TEXTURE : D3DTA_DIFFUSE;
    const DWORD arg2 = textured ? D3DTA_DIFFUSE : D3DTA_CURRENT;
    device->SetTextureStageState(stage, D3DTSS_COLOROP, op);
    device->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
    device->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, op);
    device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, arg1);
    device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, arg2);
    return S_OK;
}

// Masking keeps a large argument out of its neighbours' bits, but wraps instead of saturating:
// alpha 256 packs as 0. Clamp before calling.
DWORD InrPack(DWORD alpha, DWORD red, DWORD green, DWORD blue) {
    return (alpha & 0xFF) << 24 | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

}  // namespace

// ---- Normal -----------------------------------------------------------------------------------

HRESULT NormalSetRenderStates(IDirect3DDevice9* device, DWORD) {
    return InrSetRenderStates(device, kNormal, 1);
}
HRESULT NormalSetStageStates(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, true);
}
HRESULT NormalSetRenderStatesNoTex(IDirect3DDevice9* device, DWORD) {
    return InrSetRenderStates(device, kNormal, 1);
}
HRESULT NormalSetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, false);
}

// ---- Add --------------------------------------------------------------------------------------

HRESULT AddSetRenderStates(IDirect3DDevice9* device, DWORD) {
    return InrSetRenderStates(device, kAdd, 1);
}
HRESULT AddSetStageStates(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, true);
}
HRESULT AddSetRenderStatesNoTex(IDirect3DDevice9* device, DWORD) {
    return InrSetRenderStates(device, kAdd, 1);
}
HRESULT AddSetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, false);
}

// ---- Sub --------------------------------------------------------------------------------------

HRESULT SubSetRenderStates(IDirect3DDevice9* device, DWORD) {
    return InrSetRenderStates(device, kSub, 1);
}
HRESULT SubSetStageStates(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, true);
}
HRESULT SubSetRenderStatesNoTex(IDirect3DDevice9* device, DWORD) {
    return InrSetRenderStates(device, kSub, 1);
}
HRESULT SubSetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, false);
}

// ---- Multi ------------------------------------------------------------------------------------

HRESULT MultiSetRenderStates(IDirect3DDevice9* device, DWORD) {
    return InrSetRenderStates(device, kMulti, 1);
}
// The vertex alpha of this mode is 0xFF, so the modulated alpha is the texel's own and the test
// drops fully transparent texels before they can darken the target.
HRESULT MultiSetStageStates(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, true);
}
HRESULT MultiSetRenderStatesNoTex(IDirect3DDevice9* device, DWORD) {
    return InrSetRenderStates(device, kMulti, 1);
}
HRESULT MultiSetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, false);
}

// ---- AlphaKey ---------------------------------------------------------------------------------

HRESULT AlphaKeySetRenderStates(IDirect3DDevice9* device, DWORD alphaRef) {
    // The reference is cut to the 0 to 255 range of the test. With a reference of 128, a texel of
    // alpha 128 is drawn opaque and one of 127 is dropped.
    return InrSetRenderStates(device, kAlphaKey, alphaRef & 0xFF);
}
HRESULT AlphaKeySetStageStates(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, true);
}
// Without a texture the tested alpha is the vertex's 0xFF from MakeColorAlphaKey, which passes
// every reference.
HRESULT AlphaKeySetRenderStatesNoTex(IDirect3DDevice9* device, DWORD alphaRef) {
    return InrSetRenderStates(device, kAlphaKey, alphaRef & 0xFF);
}
HRESULT AlphaKeySetStageStatesNoTex(IDirect3DDevice9* device, DWORD stage) {
    return InrSetStageStates(device, stage, false);
}

// ---- Colours ----------------------------------------------------------------------------------

HRESULT MakeColor(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    *out = InrPack(alpha, red, green, blue);
    return S_OK;
}

HRESULT MakeColorMulti(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
    // Alphas up to 255 keep k within 0 to 255, so no lightened channel exceeds 255.
    const DWORD k = (alpha & 0xFFFF) ^ 0xFF;
    const auto lighten = [k](DWORD c) {
        // Masked first because the arithmetic is unsigned: a value above 255 would make 255 - c
        // wrap around.
        c &= 0xFF;
        // For alpha 128, k is 127 and a channel of 100 becomes 100 + 155 x 127 / 255 = 177.
        return c + (255 - c) * k / 255;
    };
    *out = InrPack(0xFF, lighten(red), lighten(green), lighten(blue));
    return S_OK;
}

HRESULT MakeColorAlphaKey(DWORD* out, DWORD red, DWORD green, DWORD blue, DWORD) {
    *out = InrPack(0xFF, red, green, blue);
    return S_OK;
}

}  // namespace GsBlendFunc

namespace {

// Stateless and trivially destructible: made before any code runs and never destroyed.
constinit GsBlendFunc::CBlendFunc<GsBlendFunc::Normal> g_BlendNormal;
constinit GsBlendFunc::CBlendFunc<GsBlendFunc::Add> g_BlendAdd;
constinit GsBlendFunc::CBlendFunc<GsBlendFunc::Sub> g_BlendSub;
constinit GsBlendFunc::CBlendFunc<GsBlendFunc::Multi> g_BlendMulti;
constinit GsBlendFunc::CBlendFunc<GsBlendFunc::AlphaKey> g_BlendAlphaKey;

// The position is the blend index, so the order must follow the GS_BLEND constants; the null
// entries hold places 4 and 5 so that AlphaKey lands on 6.
GsBlendFunc::IBlendFuncBase* const g_BlendTable[GS_BLEND_COUNT] = {
    &g_BlendNormal, &g_BlendAdd, &g_BlendSub, &g_BlendMulti, nullptr, nullptr, &g_BlendAlphaKey,
};

}  // namespace

// The functor is shared and lives as long as the program; callers do not own it. Check for null
// even with an index in range, since the empty entries return it without a log.
GsBlendFunc::IBlendFuncBase* GetBlendFunc(DWORD index) {
    if (index >= GS_BLEND_COUNT) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    return g_BlendTable[index];
}
