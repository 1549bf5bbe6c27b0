// The device's vertex and index buffers, declarations and the indexed draw from them.
#include <algorithm>
#include <cstring>
#include <limits>

#include "Platform/gfx/GlDevice.h"

namespace Platform::Gfx {
namespace {

// A buffer larger than this is refused rather than allocated: sizes come from scene files.
constexpr UINT kMaxBufferBytes = 256u << 20;

bool IsBufferPool(D3DPOOL pool) {
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM;
}

// A scene sets the same streams and indices again for every draw: rebinding what is bound changes
// nothing and is left out, which spares two atomic count changes each time.
template <class T>
void Rebind(T*& slot, T* object) {
    if (slot == object) return;
    if (object) object->BindRef();
    if (slot) slot->UnbindRef();
    slot = object;
}

}  // namespace

void CGlDevice::InrUnbindBuffers() {
    for (SStreamSource& s : m_streamSources) {
        Rebind<CGlVertexBuffer>(s.buffer, nullptr);
        s = SStreamSource{};
    }
    Rebind<CGlIndexBuffer>(m_indexBuffer, nullptr);
    Rebind<CGlVertexDeclaration>(m_declaration, nullptr);
}

HRESULT CGlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                      IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
    if (!buffer || shared || length == 0 || length > kMaxBufferBytes || !IsBufferPool(pool)) {
        return D3DERR_INVALIDCALL;
    }
    auto* object = new CGlVertexBuffer(
        this, D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf});
    object->AddRef();
    *buffer = object;
    return D3D_OK;
}

HRESULT CGlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
    if (!buffer || shared || length == 0 || length > kMaxBufferBytes || format != D3DFMT_INDEX16 ||
        !IsBufferPool(pool)) {
        return D3DERR_INVALIDCALL;
    }
    auto* object =
        new CGlIndexBuffer(this, D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length});
    object->AddRef();
    *buffer = object;
    return D3D_OK;
}

HRESULT CGlDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                           IDirect3DVertexDeclaration9** declaration) {
    SDeclLayout layout;
    if (!elements || !declaration || !SDeclLayout::FromElements(elements, &layout)) return D3DERR_INVALIDCALL;
    auto* object = new CGlVertexDeclaration(this, layout);
    object->AddRef();
    *declaration = object;
    return D3D_OK;
}

HRESULT CGlDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    std::lock_guard lock(m_mutex);
    auto* d = static_cast<CGlVertexDeclaration*>(declaration);
    if (d && d->Device() != this) return D3DERR_INVALIDCALL;
    Rebind(m_declaration, d);
    if (d) m_states.fvf = 0;
    return D3D_OK;
}

HRESULT CGlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    std::lock_guard lock(m_mutex);
    auto* b = static_cast<CGlVertexBuffer*>(buffer);
    if (stream >= kStreamSources || (b && b->Device() != this)) return D3DERR_INVALIDCALL;
    SStreamSource& s = m_streamSources[stream];
    Rebind(s.buffer, b);
    s.offset = offset;
    s.stride = stride;
    return D3D_OK;
}

HRESULT CGlDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    std::lock_guard lock(m_mutex);
    auto* b = static_cast<CGlIndexBuffer*>(buffer);
    if (b && b->Device() != this) return D3DERR_INVALIDCALL;
    Rebind(m_indexBuffer, b);
    return D3D_OK;
}

HRESULT CGlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                        UINT numVertices, UINT startIndex, UINT primitiveCount) {
    std::lock_guard lock(m_mutex);
    SDeclLayout layout;
    if (m_declaration) {
        layout = m_declaration->Layout();
    } else if (!SDeclLayout::FromFvf(m_states.fvf, &layout)) {
        return D3DERR_INVALIDCALL;
    }
    // Twice the triangles still count their corners in a GLsizei.
    if (type != D3DPT_TRIANGLELIST || primitiveCount == 0 || primitiveCount > 0x7FFFFFFFu / 6u ||
        !m_inScene || !m_indexBuffer || m_indexBuffer->Data().Locked()) {
        return D3DERR_INVALIDCALL;
    }
    const CGlBufferBytes& indexData = m_indexBuffer->Data();
    const UINT count = primitiveCount * 3;
    if ((static_cast<ULONGLONG>(startIndex) + count) * 2 > indexData.Length()) return D3DERR_INVALIDCALL;

    // Each attribute's first byte and how many vertices its stream holds from there.
    const BYTE* base[SDeclLayout::kAttributes] = {};
    UINT strides[SDeclLayout::kAttributes] = {};
    ULONGLONG readable = std::numeric_limits<ULONGLONG>::max();
    for (int a = 0; a < SDeclLayout::kAttributes; ++a) {
        if (!layout.present[a]) continue;
        const SStreamSource& s = m_streamSources[layout.stream[a]];
        if (!s.buffer || s.buffer->Data().Locked()) return D3DERR_INVALIDCALL;
        const ULONGLONG start = static_cast<ULONGLONG>(s.offset) + layout.offset[a];
        const ULONGLONG length = s.buffer->Data().Length();
        const UINT size = SDeclLayout::kSizes[a];
        if (start + size > length) return D3DERR_INVALIDCALL;
        const ULONGLONG vertices = s.stride ? (length - start - size) / s.stride + 1 : readable;
        readable = std::min(readable, vertices);
        base[a] = s.buffer->Data().Bytes() + start;
        strides[a] = s.stride;
    }

    // The draw stays indexed: the vertices it reaches, from the lowest to the highest, packed as FVF
    // vertices, then its indices counted from the lowest. A mesh's vertices are each gathered once
    // however many triangles share them, and OpenGL shades them once.
    const UINT packed = layout.PackedSize();
    // A draw culling nothing goes to OpenGL in both windings, twice its triangles.
    const DWORD cullOrder = InrCullOrder();
    const UINT drawn = cullOrder == D3DCULL_NONE ? 2 * primitiveCount : primitiveCount;
    const BYTE* indexBytes = indexData.Bytes() + static_cast<size_t>(startIndex) * 2;
    LONGLONG lowest = std::numeric_limits<LONGLONG>::max(), highest = -1;
    for (UINT i = 0; i < count; ++i) {
        WORD index;
        std::memcpy(&index, indexBytes + static_cast<size_t>(i) * 2, 2);
        const LONGLONG vertex = static_cast<LONGLONG>(baseVertex) + index;
        if (index < minIndex || index - minIndex >= numVertices || vertex < 0 ||
            static_cast<ULONGLONG>(vertex) >= readable) {
            return D3DERR_INVALIDCALL;
        }
        lowest = std::min(lowest, vertex);
        highest = std::max(highest, vertex);
    }
    // At most 65536 vertices, as the indices are 16-bit.
    const UINT vertexCount = static_cast<UINT>(highest - lowest + 1);
    const size_t vertexBytes = static_cast<size_t>(vertexCount) * packed;
    const size_t bytes = vertexBytes + static_cast<size_t>(drawn) * 6;
    // Placed straight into the frame record when the draw is kept there, else into scratch.
    const bool keep = InrKeepsDraw();
    if (!keep) m_indexedScratch.resize(bytes);
    BYTE* const scratch = keep ? InrRecordSpace(bytes, packed) : m_indexedScratch.data();
    // One attribute at a time, each with its size known here, so that the copies stay small moves.
    size_t at = 0;
    auto gather = [&]<size_t kSize>(int a) {
        BYTE* out = scratch + at;
        at += kSize;
        if (!layout.present[a]) {
            for (UINT v = 0; v < vertexCount; ++v, out += packed)
                std::memset(out, 0, kSize);
            return;
        }
        const size_t stride = strides[a];
        const BYTE* from = base[a] + static_cast<size_t>(lowest) * stride;
        for (UINT v = 0; v < vertexCount; ++v, out += packed, from += stride)
            std::memcpy(out, from, kSize);
    };
    gather.operator()<12>(SDeclLayout::kPosition);
    if (layout.present[SDeclLayout::kNormal]) gather.operator()<12>(SDeclLayout::kNormal);
    if (layout.present[SDeclLayout::kDiffuse]) gather.operator()<4>(SDeclLayout::kDiffuse);
    // A second set without a first takes the first place as zeros.
    if (layout.present[SDeclLayout::kTex0] || layout.present[SDeclLayout::kTex1])
        gather.operator()<8>(SDeclLayout::kTex0);
    if (layout.present[SDeclLayout::kTex1]) gather.operator()<8>(SDeclLayout::kTex1);
    // Each triangle keeps its first corner first, so that flat shading takes the same vertex's colour,
    // and its place in the draw, so that blended triangles still pile up in the caller's order.
    BYTE* indicesOut = scratch + vertexBytes;
    for (UINT t = 0; t < primitiveCount; ++t) {
        WORD corner[3];
        std::memcpy(corner, indexBytes + static_cast<size_t>(t) * 6, 6);
        for (WORD& index : corner)
            index = static_cast<WORD>(baseVertex + index - lowest);
        const WORD swapped[3] = {corner[0], corner[2], corner[1]};
        std::memcpy(indicesOut, cullOrder == D3DCULL_CW ? swapped : corner, 6);
        indicesOut += 6;
        if (cullOrder == D3DCULL_NONE) {
            std::memcpy(indicesOut, swapped, 6);
            indicesOut += 6;
        }
    }
    const DWORD fvf = layout.Fvf();
    if (keep) {
        InrRecordPlaced({false, 0, 0, 0, 0.0f, drawn, packed, 0, fvf, vertexCount, 0}, bytes);
        return D3D_OK;
    }
    return InrDrawVertices(fvf, drawn, scratch, packed, vertexCount);
}

}  // namespace Platform::Gfx
