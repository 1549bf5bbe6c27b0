// Drawing a scene with the fixed-function states: the scene's frame, the objects, their
// materials' render and texture-stage states, and the meshes' streams.
#include <bit>

#include "Common/vgs/VGSTexture.h"
#include "Common/vgs/VGScene.h"

namespace {

// Bits of a material's m_Flags. ApplyStates tests them after taking out the mask from ObjectMask;
// kDepthWrite is tested by ApplyStage in the unmasked flags.
constexpr DWORD kSolid = 0x10;
constexpr DWORD kGouraud = 0x8;
constexpr DWORD kCullCw = 0x20;
constexpr DWORD kCullCcw = 0x40;
constexpr DWORD kCullNone = 0x80;
constexpr DWORD kDepthWrite = 0x100;
constexpr DWORD kLit = 0x10000;
constexpr DWORD kFogged = 0x20000;
constexpr DWORD kSceneFilter = 0x80000;

// The two untextured bits are marks for one draw: ApplyStates sets them in m_StageFlags, and
// ApplyStage reads and clears them. The point bits are read and left alone.
constexpr DWORD kStage0Untextured = 0x80;
constexpr DWORD kStage1Untextured = 0x8000;
constexpr DWORD kStage0Point = 0x40;
constexpr DWORD kStage1Point = 0x4000;

struct SStageOps {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

// What a stage 0 preset decides: the blending with the frame, the alpha test, whether depth may be
// written, and the texture-stage operations.
struct SStage0Preset {
    bool zWrite;
    DWORD srcBlend, destBlend, alphaBlend, alphaTest, alphaFunc;
    SStageOps ops;
};

constexpr SStageOps kTexDiffuse = {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                                   D3DTA_DIFFUSE};
// The colour comes from the diffuse alone; the texture contributes its alpha, which shapes the
// blending and the alpha test.
constexpr SStageOps kDiffuseColor = {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE,
                                     D3DTA_DIFFUSE};

// A0 to A5.
constexpr SStage0Preset kStage0Presets[6] = {
    {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, FALSE, D3DCMP_ALWAYS,
     {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT}},
    {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, TRUE, D3DCMP_GREATEREQUAL, kTexDiffuse},
    {false, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, TRUE, D3DCMP_GREATEREQUAL, kTexDiffuse},
    {false, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, TRUE, TRUE, D3DCMP_GREATEREQUAL, kTexDiffuse},
    {false, D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, TRUE, D3DCMP_GREATEREQUAL, kDiffuseColor},
    {false, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, TRUE, TRUE, D3DCMP_GREATEREQUAL, kDiffuseColor},
};

// B0 to B5.
constexpr SStageOps kStage1Presets[6] = {
    {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_TEXTURE},
    {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_TEXTURE},
    {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_TEXTURE},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_TEXTURE},
    {D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_TEXTURE},
    {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_CURRENT, D3DTA_TEXTURE},
};
// A disabled colour operation ends the texture cascade, so the result of stage 0 goes out
// unchanged.
constexpr SStageOps kStage1Off = {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE,
                                  D3DTA_CURRENT};

// The preset of five flag bits from `first` up: the lowest set bit wins, none gives preset 0.
DWORD PresetIndex(DWORD stageFlags, DWORD first) {
    // With first = 0x2, flags of 0x0C give bits 6, whose lowest set bit is number 1, so preset 2.
    // The mask keeps five bits, so the index stays within the six entries, and the point and
    // untextured bits above them don't disturb it.
    const DWORD bits = (stageFlags / first) & 0x1F;
    return bits == 0 ? 0 : static_cast<DWORD>(std::countr_zero(bits)) + 1;
}

IDirect3DBaseTexture9* D3DTextureOf(CVGSTexture* texture) {
    return texture ? texture->GetD3DTexture() : nullptr;
}

// Stops at the first failure, which can leave the stage with some operations new and some old.
HRESULT SetStageOps(IDirect3DDevice9* device, DWORD stage, const SStageOps& ops) {
    HRESULT hr = device->SetTextureStageState(stage, D3DTSS_COLOROP, ops.colorOp);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(stage, D3DTSS_COLORARG1, ops.colorArg1);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(stage, D3DTSS_COLORARG2, ops.colorArg2);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(stage, D3DTSS_ALPHAOP, ops.alphaOp);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, ops.alphaArg1);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, ops.alphaArg2);
    return hr;
}

HRESULT SetFilters(IDirect3DDevice9* device, DWORD stage, DWORD mag, DWORD min) {
    HRESULT hr = device->SetSamplerState(stage, D3DSAMP_MAGFILTER, mag);
    if (SUCCEEDED(hr)) hr = device->SetSamplerState(stage, D3DSAMP_MINFILTER, min);
    return hr;
}

// The material bits an object's flags (with the draw flags) take away.
DWORD ObjectMask(DWORD flags) {
    // The upper four bits stand at the same place in both sets of flags; the others are
    // translated. Taking away 0x10 gives wireframe, 0x8 flat shading and 0x60 both culling
    // directions; 0x2 and 0x4 make ApplyStates drop the textures of both stages or of stage 1.
    DWORD mask = flags & 0xF0000;
    if (flags & 0x200) mask |= 0x2;
    if (flags & 0x400) mask |= 0x4;
    if (flags & 0x1000) mask |= 0x8;
    if (flags & 0x800) mask |= 0x10;
    if (flags & 0x2000) mask |= 0x60;
    return mask;
}

}  // namespace

// Must run before ApplyStage for the same draw, as it leaves marks in m_StageFlags that tell the
// stages to go without texture.
HRESULT CVGSMaterial::ApplyStates(IDirect3DDevice9* device, DWORD mask, DWORD magFilter, DWORD minFilter) {
    const DWORD f = m_Flags & ~mask;
    // When several culling bits are set, none wins over counter-clockwise, and that over
    // clockwise; without a bit nothing is culled.
    const DWORD cull = (f & kCullNone) ? D3DCULL_NONE : (f & kCullCcw) ? D3DCULL_CCW : (f & kCullCw) ? D3DCULL_CW
                                                                                                   : D3DCULL_NONE;
    HRESULT hr = device->SetRenderState(D3DRS_CULLMODE, cull);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_FILLMODE, (f & kSolid) ? D3DFILL_SOLID : D3DFILL_WIREFRAME);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_SHADEMODE, (f & kGouraud) ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_LIGHTING, (f & kLit) ? TRUE : FALSE);
    if (SUCCEEDED(hr)) hr = device->LightEnable(0, (f & kLit) ? TRUE : FALSE);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_FOGENABLE, (f & kFogged) ? TRUE : FALSE);
    if (SUCCEEDED(hr)) hr = device->SetMaterial(&m_Material);
    if (FAILED(hr)) return hr;
    // Stage 1 gets its own mark too, because ApplyStage for stage 0 has cleared the first mark by
    // the time stage 1 looks. Wireframe drawing also goes untextured.
    if ((mask & 0x2) || (f & kSolid) == 0) m_StageFlags |= kStage0Untextured | kStage1Untextured;
    if ((mask & 0x4) || (f & kSolid) == 0) m_StageFlags |= kStage1Untextured;
    // Without this bit, or when the object's mask takes it away, both stages sample by point and
    // the object's filters are ignored.
    const bool sceneFilter = (f & kSceneFilter) != 0;
    for (DWORD stage = 0; stage < 2 && SUCCEEDED(hr); ++stage) {
        hr = SetFilters(device, stage, sceneFilter ? magFilter : D3DTEXF_POINT, sceneFilter ? minFilter : D3DTEXF_POINT);
    }
    return hr;
}

// Call it for stage 0 and then for stage 1: the call for stage 1 clears whatever marks are left,
// so the next draw of this material starts without them.
HRESULT CVGSMaterial::ApplyStage(IDirect3DDevice9* device, DWORD stage) {
    if (stage > 1) return E_INVALIDARG;
    HRESULT hr = S_OK;
    SStageOps ops;
    IDirect3DBaseTexture9* texture = nullptr;
    if (stage == 0) {
        const SStage0Preset& preset = kStage0Presets[PresetIndex(m_StageFlags, 0x2)];
        ops = preset.ops;
        if ((m_Flags & VGS_MATERIAL_TEXTURE0) && (m_StageFlags & kStage0Untextured) == 0)
            texture = D3DTextureOf(m_pTexture[0]);
        // Both the material and the preset must allow it: presets 2 to 5, which add or multiply,
        // never write depth. The depth test stays on either way, so nearer surfaces still hide
        // them.
        const bool zWrite = (m_Flags & kDepthWrite) && preset.zWrite;
        hr = device->SetRenderState(D3DRS_ZWRITEENABLE, zWrite ? TRUE : FALSE);
        if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_SRCBLEND, preset.srcBlend);
        if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_DESTBLEND, preset.destBlend);
        if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ALPHABLENDENABLE, preset.alphaBlend);
        if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ALPHATESTENABLE, preset.alphaTest);
        if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ALPHAFUNC, preset.alphaFunc);
        if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ALPHAREF, m_AlphaRef);
        m_StageFlags &= ~kStage0Untextured;
    } else {
        // The second texture is combined with the result of the first, so it is used only when the
        // material has both and neither mark is set; otherwise the stage is switched off.
        const bool textured = (m_Flags & VGS_MATERIAL_TEXTURE0) && (m_Flags & VGS_MATERIAL_TEXTURE1) &&
                              (m_StageFlags & (kStage0Untextured | kStage1Untextured)) == 0;
        texture = textured ? D3DTextureOf(m_pTexture[1]) : nullptr;
        ops = textured ? kStage1Presets[PresetIndex(m_StageFlags, 0x200)] : kStage1Off;
        m_StageFlags &= ~(kStage0Untextured | kStage1Untextured);
    }
    if (SUCCEEDED(hr)) hr = SetStageOps(device, stage, ops);
    if (SUCCEEDED(hr)) hr = device->SetTexture(stage, texture);
    // This comes after the filters of ApplyStates and overrides them for this one stage.
    if (SUCCEEDED(hr) && (m_StageFlags & (stage == 0 ? kStage0Point : kStage1Point)))
        hr = SetFilters(device, stage, D3DTEXF_POINT, D3DTEXF_POINT);
    return hr;
}

// A vertex is spread over five parallel buffers, one per stream. The strides are in bytes and must
// agree with both the declaration and the contents of the buffers.
HRESULT CVGSMesh::SetStreams(IDirect3DDevice9* device) {
    if (m_pDeclaration == nullptr) return E_FAIL;
    static constexpr UINT kStrides[5] = {12, 12, 4, 8, 8};
    HRESULT hr = device->SetVertexDeclaration(m_pDeclaration);
    for (UINT i = 0; i < 5 && SUCCEEDED(hr); ++i) hr = device->SetStreamSource(i, m_pVertexBuffers[i], 0, kStrides[i]);
    return hr;
}

// The object's own matrix applies first and the passed one after it, so the object is placed
// within the scene before the scene's copy is moved.
HRESULT CVGSObject::SetWorldTransform(IDirect3DDevice9* device, const D3DXMATRIX* matrix) {
    D3DXMATRIX world;
    GetMatrix(&world);
    if (matrix) D3DXMatrixMultiply(&world, &world, matrix);
    return device->SetTransform(D3DTS_WORLD, &world);
}

// Three outcomes that Draw tells apart: a missing material is a failure, an inactive one gives
// S_FALSE and skips the subset, and S_OK means that the states are set.
HRESULT CVGSObject::ApplyMaterial(IDirect3DDevice9* device, CVGSMaterial* material, DWORD drawFlags) {
    if (material == nullptr) return -1;
    if (!material->IsActive()) return S_FALSE;
    HRESULT hr = material->ApplyStates(device, ObjectMask(m_Flags | drawFlags), m_MagFilter, m_MinFilter);
    if (SUCCEEDED(hr)) hr = material->ApplyStage(device, 0);
    if (SUCCEEDED(hr)) hr = material->ApplyStage(device, 1);
    return hr;
}

// The check for a mesh comes first, so an object without one fails even when inactive, and DrawAt
// then stops. VGS_ACTIVE in drawFlags has the opposite sense to the object's own flag: it
// suppresses the draw.
HRESULT CVGSObject::Draw(IDirect3DDevice9* device, const D3DXMATRIX* matrix, DWORD drawFlags) {
    if (m_pMesh == nullptr) return E_FAIL;
    if (!IsActive() || (drawFlags & VGS_ACTIVE)) return S_OK;
    CVGSMesh* mesh = m_pMesh;
    HRESULT hr = mesh->UpdateBuffers(false);
    if (SUCCEEDED(hr)) hr = mesh->SetStreams(device);
    if (SUCCEEDED(hr)) hr = SetWorldTransform(device, matrix);
    if (FAILED(hr)) return hr;
    for (SVGSSubset& subset : mesh->m_Subsets) {
        if (!mesh->IsActive()) continue;
        hr = ApplyMaterial(device, subset.material, drawFlags);
        if (FAILED(hr)) return hr;
        // S_FALSE counts as success for FAILED, so it needs a test of its own.
        if (hr == S_FALSE) continue;
        // A failure to set the indices skips this subset alone, whereas a failed draw call ends
        // the object.
        if (FAILED(device->SetIndices(subset.indexBuffer)) || subset.TriangleCount() == 0) continue;
        hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh->VertexCount(), 0, subset.TriangleCount());
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CVGScene::ApplySamplerStates() {
    if (!m_MipFilter) return S_OK;
    HRESULT hr = S_OK;
    for (DWORD stage = 0; stage < 2 && SUCCEEDED(hr); ++stage) {
        hr = m_pDevice->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        // The bias is sent only to devices that report support for it. The state takes the bits of
        // the float, 0xBF000000 for -0.5, not a converted number; a negative bias chooses more
        // detailed mip levels.
        if (SUCCEEDED(hr) && (m_Caps.RasterCaps & D3DPRASTERCAPS_MIPMAPLODBIAS))
            hr = m_pDevice->SetSamplerState(stage, D3DSAMP_MIPMAPLODBIAS, std::bit_cast<DWORD>(-0.5f));
    }
    return hr;
}

// Draws one copy of the scene, shifted by whole multiples of its bounding box so that copies
// adjoin: with x bounds from -5 to 5, i = 2 shifts by 20.
HRESULT CVGScene::DrawAt(INT i, INT j, INT k, const D3DXMATRIX* world, DWORD drawFlags) {
    D3DXMATRIX matrix;
    D3DXMatrixIdentity(&matrix);
    if (m_BoundsValid) {
        D3DXMatrixTranslation(&matrix, static_cast<float>(i) * (m_Bounds.max[0] - m_Bounds.min[0]),
                              static_cast<float>(j) * (m_Bounds.max[1] - m_Bounds.min[1]),
                              static_cast<float>(k) * (m_Bounds.max[2] - m_Bounds.min[2]));
        if (world) D3DXMatrixMultiply(&matrix, &matrix, world);
    }
    // The objects are drawn in list order, which matters for blended materials; the first failure
    // ends the copy.
    for (CVGSObject* object : m_DrawList) {
        const HRESULT hr = object->Draw(m_pDevice, &matrix, drawFlags);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Expects a begun scene and on success returns inside a newly begun one, so the caller can go on
// drawing.
HRESULT CVGScene::Draw(bool clear, const D3DXMATRIX* world) {
    if (m_pDevice == nullptr) return S_OK;
    DWORD drawFlags = 0;
    HRESULT hr = ApplySamplerStates();
    if (FAILED(hr)) return hr;
    hr = SelectLight(-1);
    if (FAILED(hr)) return hr;
    // S_FALSE is no error: the flag goes along with each object's own flags into ObjectMask. The
    // fog below is handled in the same way.
    if (hr == S_FALSE) drawFlags |= VGS_DRAW_UNLIT;
    hr = SelectFog(-1);
    if (FAILED(hr)) return hr;
    if (hr == S_FALSE) drawFlags |= VGS_DRAW_NO_FOG;
    if (const CVGSBackGround* background = clear ? GetBackGround(-1) : nullptr) {
        const SVGSColor& c = background->m_Color;
        // The scene is ended around the clear and begun again. Only the colour is cleared, so the
        // depth buffer keeps its contents.
        hr = m_pDevice->EndScene();
        if (SUCCEEDED(hr)) hr = m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, c.r, c.g, c.b), 1, 0);
        if (SUCCEEDED(hr)) hr = m_pDevice->BeginScene();
        if (FAILED(hr)) return hr;
    }
    const WORD repeats[3] = {m_RepeatX, m_RepeatY, m_RepeatZ};
    // Each axis is repeated on its own, so the copies form a cross and not a grid. A repeat of 3
    // draws shifts 2, -2, 1, -1, thus 5 copies with the centre; repeats of 3, 3 and 1 give 9 in
    // all. A repeat of 0 or 1 adds none. The farthest copies go first.
    for (int axis = 0; axis < 3; ++axis) {
        for (INT n = repeats[axis] - 1; n >= 1; --n) {
            for (const INT shift : {n, -n}) {
                hr = DrawAt(axis == 0 ? shift : 0, axis == 1 ? shift : 0, axis == 2 ? shift : 0, world, drawFlags);
                if (FAILED(hr)) return hr;
            }
        }
    }
    // The unshifted copy comes last, over its neighbours.
    hr = DrawAt(0, 0, 0, world, drawFlags);
    if (SUCCEEDED(hr)) hr = m_pDevice->EndScene();
    // This stands between EndScene and BeginScene because CVGSBloom::Run begins scenes of its own
    // and leaves none open.
    if (SUCCEEDED(hr) && m_BloomOn) hr = SelectBloom(true, -1);
    if (FAILED(hr)) return hr;
    return m_pDevice->BeginScene();
}
