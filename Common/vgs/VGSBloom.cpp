// The bloom pass: the frame shrunk into work texture A, squared into B, blurred between them and
// laid back over the frame.
#include "Common/DirectGraphics/Texture.h"
#include "Common/vgs/VGSElements.h"
#include "Common/vgs/VGSTexture.h"

namespace {

// Side of the square in which the pass works. The quads map a whole texture onto this square, so
// texels and pixels match one to one when the work textures are 256 x 256.
constexpr UINT kWorkSize = 256;
constexpr DWORD kWorkClear = 0xFF404040;
constexpr DWORD kQuadFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The member order is the one kQuadFvf prescribes: position with rhw (16 bytes), diffuse (4), one
// texture coordinate pair (8), 28 bytes in all. Change both together.
struct SQuadVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(SQuadVertex) == 28);

// One set of blend and alpha-test states. In the sets that test, a pixel whose alpha is below 16
// is dropped. That alpha is the texel's times the quad's: at quad alpha 32 an opaque texel gives
// 32 and passes, while a texel of alpha 100 gives about 12 and is dropped.
struct SBloomBlend {
    DWORD srcBlend, destBlend, alphaBlend, alphaTest, alphaFunc, alphaRef;
};
constexpr SBloomBlend kBloomCopy = {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE, FALSE, D3DCMP_ALWAYS, 255};
constexpr SBloomBlend kBloomAlpha = {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, TRUE, TRUE, D3DCMP_GREATEREQUAL, 16};
constexpr SBloomBlend kBloomAdd = {D3DBLEND_SRCALPHA, D3DBLEND_ONE, TRUE, TRUE, D3DCMP_GREATEREQUAL, 16};
// The result is the target's colour times the source's; the source's alpha counts in the alpha
// test alone.
constexpr SBloomBlend kBloomMultiply = {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, TRUE, TRUE, D3DCMP_GREATEREQUAL, 16};

HRESULT SetBlend(IDirect3DDevice9* device, const SBloomBlend& blend) {
    HRESULT hr = device->SetRenderState(D3DRS_SRCBLEND, blend.srcBlend);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_DESTBLEND, blend.destBlend);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend.alphaBlend);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ALPHATESTENABLE, blend.alphaTest);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ALPHAFUNC, blend.alphaFunc);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ALPHAREF, blend.alphaRef);
    return hr;
}

HRESULT SetStage0Filter(IDirect3DDevice9* device, DWORD filter) {
    HRESULT hr = device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    if (SUCCEEDED(hr)) hr = device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    return hr;
}

HRESULT SetStage0Address(IDirect3DDevice9* device, DWORD address) {
    HRESULT hr = device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    if (SUCCEEDED(hr)) hr = device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
    return hr;
}

// Takes null and leaves null, so the callers can release on every path, whether or not the surface
// was obtained.
template <class T>
void ReleaseCom(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

// Sets the states the quads depend on, since the scene's materials leave their own behind. Apart
// from the texture addressing, Run doesn't put them back, so whatever draws next must set the
// states it needs.
HRESULT CVGSBloom::SetBaseStates(IDirect3DDevice9* device) {
    HRESULT hr = device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // A wireframe material drawn last would otherwise outline the quads.
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_LIGHTING, FALSE);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // A material's stage-1 operation would otherwise act on the quads too.
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    if (SUCCEEDED(hr)) hr = device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    if (SUCCEEDED(hr)) hr = SetStage0Filter(device, D3DTEXF_POINT);
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomCopy);
    // This counts once linear filtering is on: a sample at the edge of the texture also takes in
    // its neighbour outside, which with WRAP would be the opposite edge of the picture.
    if (SUCCEEDED(hr)) hr = SetStage0Address(device, D3DTADDRESS_MIRROR);
    return hr;
}

// Draws the whole texture with its top left corner at pixel (x, y). The rect gives the size alone;
// its position isn't used. The vertices are already in screen space, so no transform applies.
HRESULT CVGSBloom::DrawQuad(IDirect3DDevice9* device, float x, float y, const RECT& rect, DWORD alpha,
                            IDirect3DTexture9* texture) {
    const float w = static_cast<float>(rect.right - rect.left);
    const float h = static_cast<float>(rect.bottom - rect.top);
    // White with the given alpha, so MODULATE keeps the texture's colour and scales its alpha: 64
    // gives 0x40FFFFFF. The alpha must be 0 to 255, as higher bits are shifted out.
    const D3DCOLOR color = (alpha << 24) + 0xFFFFFF;
    const SQuadVertex vertices[4] = {{x, y, 0, 1, color, 0, 0},
                                     {x + w, y, 0, 1, color, 1, 0},
                                     {x, y + h, 0, 1, color, 0, 1},
                                     {x + w, y + h, 0, 1, color, 1, 1}};
    // Two triangles that share the diagonal between vertices 1 and 2.
    static constexpr WORD kIndices[6] = {2, 1, 0, 3, 1, 2};
    HRESULT hr = device->SetTexture(0, texture);
    if (SUCCEEDED(hr)) hr = device->SetTexture(1, nullptr);
    if (SUCCEEDED(hr)) hr = device->SetFVF(kQuadFvf);
    if (SUCCEEDED(hr))
        hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, vertices,
                                            sizeof(SQuadVertex));
    return hr;
}

// Fills the target with the shrunk frame. With a capture texture, the current render target is
// first copied into it at full size and the shrink reads from there, so the capture texture must
// be at least as large as the source; without one, the shrink reads the back buffer directly.
HRESULT CVGSBloom::Downsample(IDirect3DDevice9* device, UINT sourceWidth, UINT sourceHeight,
                              IDirect3DTexture9* target, UINT targetSize) {
    const RECT sourceRect{0, 0, static_cast<LONG>(sourceWidth), static_cast<LONG>(sourceHeight)};
    const RECT targetRect{0, 0, static_cast<LONG>(targetSize), static_cast<LONG>(targetSize)};
    IDirect3DSurface9* source = nullptr;
    IDirect3DSurface9* destination = nullptr;
    IDirect3DTexture9* capture = m_pCaptureTexture ? m_pCaptureTexture->GetTexture() : nullptr;
    HRESULT hr = S_OK;
    if (capture) {
        IDirect3DSurface9* frame = nullptr;
        hr = device->GetRenderTarget(0, &frame);
        if (SUCCEEDED(hr)) hr = capture->GetSurfaceLevel(0, &source);
        if (SUCCEEDED(hr)) hr = device->StretchRect(frame, &sourceRect, source, &sourceRect, D3DTEXF_NONE);
        // GetRenderTarget added a reference, which has to be given back here whether or not the
        // copy worked.
        ReleaseCom(frame);
    } else {
        hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &source);
    }
    if (SUCCEEDED(hr)) hr = target->GetSurfaceLevel(0, &destination);
    if (SUCCEEDED(hr)) hr = device->StretchRect(source, &sourceRect, destination, &targetRect, D3DTEXF_NONE);
    ReleaseCom(destination);
    ReleaseCom(source);
    return hr;
}

// Directs drawing to a work texture and begins a scene there. Pass endSceneFirst when a scene is
// open; the first call in Run passes false, because none is yet. m_InScene follows each successful
// begin and end, so that Run's error path knows whether there is a scene to end.
HRESULT CVGSBloom::SetTarget(IDirect3DDevice9* device, IDirect3DTexture9* texture, const D3DVIEWPORT9& viewport,
                             bool endSceneFirst) {
    if (endSceneFirst) {
        const HRESULT hr = device->EndScene();
        if (FAILED(hr)) return hr;
        m_InScene = false;
    }
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = texture->GetSurfaceLevel(0, &surface);
    if (SUCCEEDED(hr)) hr = device->SetRenderTarget(0, surface);
    ReleaseCom(surface);
    // This must come after SetRenderTarget, which resets the viewport to the whole new target.
    if (SUCCEEDED(hr)) hr = device->SetViewport(&viewport);
    if (SUCCEEDED(hr)) hr = device->BeginScene();
    if (SUCCEEDED(hr)) m_InScene = true;
    return hr;
}

// Call it with no scene begun: it begins and ends its own, and returns with none open. A and B
// take turns as source and target, because a texture can't be read while it is being drawn to.
HRESULT CVGSBloom::Run(IDirect3DDevice9* device, UINT sourceWidth, UINT sourceHeight, CVGSTexture* textureA,
                       CVGSTexture* textureB) {
    if (device == nullptr || textureA == nullptr || textureB == nullptr) return E_INVALIDARG;
    IDirect3DTexture9* a = textureA->GetD3DTexture();
    IDirect3DTexture9* b = textureB->GetD3DTexture();
    if (a == nullptr || b == nullptr) return E_INVALIDARG;

    HRESULT hr = SetBaseStates(device);
    if (FAILED(hr)) return hr;
    D3DVIEWPORT9 saved{};
    IDirect3DSurface9* savedTarget = nullptr;
    hr = device->GetViewport(&saved);
    if (SUCCEEDED(hr)) hr = device->GetRenderTarget(0, &savedTarget);
    if (FAILED(hr)) return hr;
    m_InScene = false;

    const RECT work{0, 0, static_cast<LONG>(kWorkSize), static_cast<LONG>(kWorkSize)};
    D3DVIEWPORT9 workViewport = saved;
    workViewport.Width = kWorkSize;
    workViewport.Height = kWorkSize;
    // Blends shifted copies of the source over what the target already holds. Radius 2 draws
    // offsets -2, +2, -1, +1, at about a quarter opacity for the negative ones and an eighth for
    // the positive. With radius 1 and opaque texels the result is about 22% of the -1 copy, 13% of
    // the +1 copy and 65% of the old content. A radius of 0 draws nothing.
    const auto blur = [&](IDirect3DTexture9* source, bool horizontal) {
        HRESULT result = S_OK;
        for (INT k = m_BlurRadius; k >= 1 && SUCCEEDED(result); --k) {
            const float before = static_cast<float>(-k), after = static_cast<float>(k);
            result = DrawQuad(device, horizontal ? before : 0, horizontal ? 0 : before, work, 64, source);
            if (SUCCEEDED(result)) result = DrawQuad(device, horizontal ? after : 0, horizontal ? 0 : after, work, 32, source);
        }
        return result;
    };

    hr = Downsample(device, sourceWidth, sourceHeight, a, kWorkSize);
    // B = A squared.
    if (SUCCEEDED(hr)) hr = SetTarget(device, b, workViewport, false);
    // The copy that follows covers the whole viewport with blending off, so nothing of this colour
    // remains.
    if (SUCCEEDED(hr)) hr = device->Clear(0, nullptr, D3DCLEAR_TARGET, kWorkClear, 1, 0);
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomCopy);
    if (SUCCEEDED(hr)) hr = DrawQuad(device, 0, 0, work, 255, a);
    // Multiplying A onto its own copy darkens the middle tones and keeps the highlights: 128
    // becomes 64, while 255 stays 255.
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomMultiply);
    if (SUCCEEDED(hr)) hr = DrawQuad(device, 0, 0, work, 255, a);
    // A = the squared image.
    if (SUCCEEDED(hr)) hr = SetTarget(device, a, workViewport, true);
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomAlpha);
    if (SUCCEEDED(hr)) hr = DrawQuad(device, 0, 0, work, 255, b);
    // The blurs: the negative side at twice the positive side's opacity, outermost first.
    if (SUCCEEDED(hr)) hr = SetTarget(device, b, workViewport, true);
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomAlpha);
    // B still holds the squared image, which serves as the unshifted centre of the blur.
    if (SUCCEEDED(hr)) hr = blur(a, true);
    if (SUCCEEDED(hr)) hr = SetTarget(device, a, workViewport, true);
    // The target A also holds the squared image without the horizontal blur, so part of that sharp
    // image stays in the result.
    if (SUCCEEDED(hr)) hr = blur(b, false);
    // B = twice the blurred image.
    if (SUCCEEDED(hr)) hr = SetTarget(device, b, workViewport, true);
    // From here on the texture is filtered, since the last quads stretch the work textures over
    // the frame: on a frame 1280 pixels wide each texel covers 5 pixels.
    if (SUCCEEDED(hr)) hr = SetStage0Filter(device, D3DTEXF_LINEAR);
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomAlpha);
    if (SUCCEEDED(hr)) hr = DrawQuad(device, 0, 0, work, 255, a);
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomAdd);
    // The second, additive copy doubles the first: 100 becomes 200, and values from 128 up
    // saturate at 255.
    if (SUCCEEDED(hr)) hr = DrawQuad(device, 0, 0, work, 255, a);
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomAdd);
    // Back to the frame.
    if (SUCCEEDED(hr)) {
        hr = device->EndScene();
        if (SUCCEEDED(hr)) m_InScene = false;
    }
    if (SUCCEEDED(hr)) hr = device->SetRenderTarget(0, savedTarget);
    D3DVIEWPORT9 frameViewport{};
    if (SUCCEEDED(hr)) hr = device->GetViewport(&frameViewport);
    // Setting the render target has reset the viewport to the full surface, so the frame's own
    // width and height are put back before drawing.
    frameViewport.Width = saved.Width;
    frameViewport.Height = saved.Height;
    if (SUCCEEDED(hr)) hr = device->SetViewport(&frameViewport);
    if (SUCCEEDED(hr)) {
        hr = device->BeginScene();
        if (SUCCEEDED(hr)) m_InScene = true;
    }
    const RECT frame{0, 0, static_cast<LONG>(sourceWidth), static_cast<LONG>(sourceHeight)};
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomAlpha);
    // The blurred image laid over the frame with m_BaseBlend as its opacity; 0 leaves the frame as
    // it is.
    if (SUCCEEDED(hr) && m_BaseBlend > 0) hr = DrawQuad(device, 0, 0, frame, m_BaseBlend, a);
    if (SUCCEEDED(hr)) hr = SetBlend(device, kBloomAdd);
    // Scales a strength of 256 to alpha 255, and 128 to 127. A strength of 16 gives 15, which is
    // under the alpha-test reference, so strengths up to 16 add nothing visible.
    if (SUCCEEDED(hr) && m_BloomAdd > 0) hr = DrawQuad(device, 0, 0, frame, (m_BloomAdd * 255u) >> 8, b);
    if (SUCCEEDED(hr)) hr = SetStage0Address(device, D3DTADDRESS_WRAP);
    if (FAILED(hr)) {
        // Later frames must reach the screen, not a work texture: the frame's target and viewport
        // come back before the error does, and the pass leaves no scene begun.
        if (m_InScene) device->EndScene();
        device->SetRenderTarget(0, savedTarget);
        device->SetViewport(&saved);
        m_InScene = false;
        ReleaseCom(savedTarget);
        return hr;
    }
    ReleaseCom(savedTarget);
    // The caller begins the next scene, as CVGScene::Draw does.
    hr = device->EndScene();
    m_InScene = false;
    return hr;
}
