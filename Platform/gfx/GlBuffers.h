// Vertex buffers, index buffers and vertex declarations of the Direct3D stand-in. Internal to
// Platform/gfx. Buffers are plain CPU memory: a draw gathers the vertices it needs from them and
// streams them as it streams user-memory vertices, so the pool a caller asked for makes no difference
// and a Reset leaves them alone.
#pragma once

#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/gfx/GlResources.h"

namespace Platform::Gfx {

// device->AddRef and *out = device, for GetDevice.
HRESULT GiveDevice(CGlDevice* device, IDirect3DDevice9** out);

// Bytes of a buffer and its single lock.
class CGlBufferBytes {
public:
    explicit CGlBufferBytes(UINT length) : m_bytes(length, 0) {}
    // offset and size inside the buffer (size 0: to the end); a second lock is refused.
    HRESULT Lock(UINT offset, UINT size, void** data);
    HRESULT Unlock();
    const BYTE* Bytes() const { return m_bytes.data(); }
    UINT Length() const { return static_cast<UINT>(m_bytes.size()); }
    bool Locked() const { return m_locked; }

private:
    std::vector<BYTE> m_bytes;
    bool m_locked = false;
};

// A vertex or index buffer: the interface, its description and its bytes.
template <class I, class Desc, D3DRESOURCETYPE kType>
class CGlBuffer final : public I, public CGlRefCount {
public:
    CGlBuffer(CGlDevice* device, const Desc& desc) : CGlRefCount(device), m_desc(desc), m_data(desc.Size) {}
    ULONG AddRef() override { return InrAddRef(); }
    ULONG Release() override { return InrRelease(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override { return GiveDevice(m_device, device); }
    D3DRESOURCETYPE GetType() override { return kType; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override {
        return m_data.Lock(offset, size, data);
    }
    HRESULT Unlock() override { return m_data.Unlock(); }
    HRESULT GetDesc(Desc* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = m_desc;
        return D3D_OK;
    }
    const CGlBufferBytes& Data() const { return m_data; }

private:
    Desc m_desc;
    CGlBufferBytes m_data;
};

using CGlVertexBuffer = CGlBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER>;
using CGlIndexBuffer = CGlBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER>;

// Where each attribute of a vertex comes from. The attributes, in the order of an FVF vertex:
// position (FLOAT3), normal (FLOAT3), diffuse (D3DCOLOR), texture sets 0 and 1 (FLOAT2).
struct SDeclLayout {
    enum { kPosition, kNormal, kDiffuse, kTex0, kTex1, kAttributes };
    static constexpr UINT kSizes[kAttributes] = {12, 12, 4, 8, 8};
    bool present[kAttributes] = {};
    WORD stream[kAttributes] = {};
    WORD offset[kAttributes] = {};

    // The FVF of a gathered vertex (the present attributes packed in order) and its size.
    DWORD Fvf() const;
    UINT PackedSize() const;
    // From declaration elements up to D3DDECL_END; false for anything outside the offered set.
    static bool FromElements(const D3DVERTEXELEMENT9* elements, SDeclLayout* out);
    // An FVF of transformed vertices read from stream 0; false for other FVFs.
    static bool FromFvf(DWORD fvf, SDeclLayout* out);
};

class CGlVertexDeclaration final : public IDirect3DVertexDeclaration9, public CGlRefCount {
public:
    CGlVertexDeclaration(CGlDevice* device, const SDeclLayout& layout)
        : CGlRefCount(device), m_layout(layout) {}
    ULONG AddRef() override { return InrAddRef(); }
    ULONG Release() override { return InrRelease(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    const SDeclLayout& Layout() const { return m_layout; }

private:
    SDeclLayout m_layout;
};

}  // namespace Platform::Gfx
