/*
 * Wraps a Direct3D device, writes each call it overrides here as one line of text and passes it on
 * to the inner device. A test can arm one failure by line prefix; the chosen call is still
 * recorded, but returns the failure code without reaching the inner device. The lines hold
 * numbers, sizes and presence flags instead of addresses, so they can be compared between runs.
 */
#include "tests/support/RecordingDevice.h"

#include <cstdio>

namespace TestSupport {

namespace {

// Values are widened to long long, so a negative INT keeps its sign and a large DWORD stays
// positive. The name and values are separated by single spaces, as in "SetRenderState 7 1".
std::string Join(const char* name, std::initializer_list<long long> values) {
    std::string line = name;
    for (long long v : values) line += " " + std::to_string(v);
    return line;
}

std::string SurfaceText(IDirect3DSurface9* surface, const RECT* rect) {
    // The description starts zeroed, so a null surface reads "0x0 all" instead of stray numbers.
    D3DSURFACE_DESC desc{};
    if (surface) surface->GetDesc(&desc);
    char text[96];
    if (rect) {
        std::snprintf(text, sizeof(text), "%ux%u (%d,%d,%d,%d)", desc.Width, desc.Height, rect->left, rect->top,
                      rect->right, rect->bottom);
    } else {
        std::snprintf(text, sizeof(text), "%ux%u all", desc.Width, desc.Height);
    }
    return text;
}

}  // namespace

// Counting starts when this is called, not at the first recorded call: nth 1 fails the next match,
// and zero or less fails none. A second call replaces the prefix, count and code of the first.
void CRecordingDevice::FailCall(const std::string& prefix, int nth, HRESULT failure) {
    m_failPrefix = prefix;
    m_failCountdown = nth;
    m_failure = failure;
}

// A prefix can cover several methods: "SetTexture" also finds SetTextureStageState lines, while
// "SetTexture " with the space finds only its own. FailCall matches in the same way.
std::vector<std::string> CRecordingDevice::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
}

bool CRecordingDevice::Record(std::string line, HRESULT* failure) {
    // The comparison has to come before the move on the next line, which may leave the string
    // empty.
    const bool matches = m_failCountdown > 0 && line.rfind(m_failPrefix, 0) == 0;
    calls.push_back(std::move(line));
    // The count drops only on matching lines. With nth 2 the first match takes it to 1 and goes
    // through, the second takes it to 0 and fails, and later ones pass because a count of 0 no
    // longer matches.
    if (matches && --m_failCountdown == 0) {
        *failure = m_failure;
        return true;
    }
    return false;
}

// The return leaves the device method that uses the macro, so it must stand before the inner call.
// The do-while makes it a single statement.
#define RECORD(...)                                  \
    do {                                             \
        HRESULT failure_ = S_OK;                     \
        if (Record(__VA_ARGS__, &failure_)) return failure_; \
    } while (0)

HRESULT CRecordingDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** surface) {
    RECORD(Join("GetBackBuffer", {swapChain, index}));
    return m_inner->GetBackBuffer(swapChain, index, type, surface);
}

HRESULT CRecordingDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    // A whole surface stretched into a part reads "StretchRect 800x600 all -> 256x256
    // (0,0,128,128) 2", the last number being the filter.
    RECORD("StretchRect " + SurfaceText(source, sourceRect) + " -> " + SurfaceText(dest, destRect) + " " +
           std::to_string(filter));
    return m_inner->StretchRect(source, sourceRect, dest, destRect, filter);
}

HRESULT CRecordingDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    RECORD("SetRenderTarget " + std::to_string(index) + " " + SurfaceText(surface, nullptr));
    return m_inner->SetRenderTarget(index, surface);
}

HRESULT CRecordingDevice::BeginScene() {
    RECORD("BeginScene");
    return m_inner->BeginScene();
}

HRESULT CRecordingDevice::EndScene() {
    RECORD("EndScene");
    return m_inner->EndScene();
}

HRESULT CRecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                DWORD stencil) {
    char text[64];
    // The colour has a fixed eight hex digits and %g drops trailing zeros, so depth 1.0 reads 1.
    // Of the rectangles only the count is kept.
    std::snprintf(text, sizeof(text), "Clear %u 0x%X 0x%08X %g %u", count, flags, color, z, stencil);
    RECORD(text);
    return m_inner->Clear(count, rects, flags, color, z, stencil);
}

// The matrix is read before the call is passed on, so it must not be null.
HRESULT CRecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    char text[96];
    // The translation row tells the copies of a scene apart.
    std::snprintf(text, sizeof(text), "SetTransform %u %g %g %g", state, matrix->_41, matrix->_42, matrix->_43);
    RECORD(text);
    return m_inner->SetTransform(state, matrix);
}

HRESULT CRecordingDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    // The depth range is left out, so viewports that differ only in MinZ or MaxZ give the same
    // line.
    RECORD(Join("SetViewport", {viewport->X, viewport->Y, viewport->Width, viewport->Height}));
    return m_inner->SetViewport(viewport);
}

HRESULT CRecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    RECORD(Join("SetRenderState", {state, value}));
    return m_inner->SetRenderState(state, value);
}

HRESULT CRecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    // Only whether a texture is bound is recorded; two different textures on a stage give equal
    // lines.
    RECORD(Join("SetTexture", {stage, texture ? 1 : 0}));
    return m_inner->SetTexture(stage, texture);
}

HRESULT CRecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    RECORD(Join("SetTextureStageState", {stage, type, value}));
    return m_inner->SetTextureStageState(stage, type, value);
}

HRESULT CRecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    RECORD(Join("SetSamplerState", {sampler, type, value}));
    return m_inner->SetSamplerState(sampler, type, value);
}

HRESULT CRecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    RECORD(Join("SetLight", {index}));
    return m_inner->SetLight(index, light);
}

HRESULT CRecordingDevice::LightEnable(DWORD index, BOOL enable) {
    RECORD(Join("LightEnable", {index, enable}));
    return m_inner->LightEnable(index, enable);
}

HRESULT CRecordingDevice::SetMaterial(const D3DMATERIAL9* material) {
    // The material's values are not in the line, so a test can count or order these calls but not
    // tell materials apart.
    RECORD("SetMaterial");
    return m_inner->SetMaterial(material);
}

HRESULT CRecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) {
    RECORD(Join("DrawPrimitiveUP", {type, count, stride}));
    return m_inner->DrawPrimitiveUP(type, count, vertices, stride);
}

HRESULT CRecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                                 UINT stride) {
    // The first vertex's place and colour tell the quads of a pass apart.
    const float* first = static_cast<const float*>(vertices);
    char text[128];
    // This reads x and y from the first two floats and the colour from byte 16, after four floats.
    // The vertices must therefore have a layout such as a transformed position followed by a
    // diffuse colour, and hold at least 20 bytes.
    std::snprintf(text, sizeof(text), "DrawIndexedPrimitiveUP %u %u %u at %g %g 0x%08X", numVertices, count, stride,
                  first[0], first[1], *reinterpret_cast<const DWORD*>(first + 4));
    RECORD(text);
    return m_inner->DrawIndexedPrimitiveUP(type, minIndex, numVertices, count, indices, indexFormat, vertices, stride);
}

HRESULT CRecordingDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    RECORD(Join("SetVertexDeclaration", {declaration ? 1 : 0}));
    return m_inner->SetVertexDeclaration(declaration);
}

HRESULT CRecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    // The buffer becomes 1 or 0, while offset and stride are kept: a bound buffer on stream 0 with
    // stride 32 reads "SetStreamSource 0 1 0 32".
    RECORD(Join("SetStreamSource", {stream, buffer ? 1 : 0, offset, stride}));
    return m_inner->SetStreamSource(stream, buffer, offset, stride);
}

HRESULT CRecordingDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    RECORD(Join("SetIndices", {buffer ? 1 : 0}));
    return m_inner->SetIndices(buffer);
}

HRESULT CRecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                               UINT numVertices, UINT startIndex, UINT count) {
    // The base vertex is signed and may appear as a negative number. A search for this name also
    // finds the DrawIndexedPrimitiveUP lines unless a space follows it.
    RECORD(Join("DrawIndexedPrimitive", {type, baseVertex, minIndex, numVertices, startIndex, count}));
    return m_inner->DrawIndexedPrimitive(type, baseVertex, minIndex, numVertices, startIndex, count);
}

HRESULT CRecordingDevice::SetFVF(DWORD fvf) {
    // The format is written in decimal: D3DFVF_XYZRHW with D3DFVF_DIFFUSE is 0x44 and reads
    // "SetFVF 68".
    RECORD(Join("SetFVF", {fvf}));
    return m_inner->SetFVF(fvf);
}

#undef RECORD

}  // namespace TestSupport
