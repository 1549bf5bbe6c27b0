/*
 * Holds the lock rules of the CPU-side buffers and translates vertex layouts. A declaration or an
 * FVF becomes an SDeclLayout, which says where each attribute is read from; Fvf and PackedSize
 * then describe the packed vertex made from it. Those two must agree on the same attributes, or a
 * draw would step through the packed vertices with the wrong stride.
 */
#include "Platform/gfx/GlBuffers.h"

#include "Platform/gfx/GlDevice.h"

namespace Platform::Gfx {

HRESULT CGlBufferBytes::Lock(UINT offset, UINT size, void** data) {
    // The offset is tested first, so the subtraction cannot wrap: in 100 bytes, offset 90 with
    // size 20 fails because only 10 are left.
    if (!data || m_locked || offset > m_bytes.size() || size > m_bytes.size() - offset)
        return D3DERR_INVALIDCALL;
    m_locked = true;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT CGlBufferBytes::Unlock() {
    if (!m_locked) return D3DERR_INVALIDCALL;
    m_locked = false;
    return D3D_OK;
}

HRESULT GiveDevice(CGlDevice* device, IDirect3DDevice9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

HRESULT CGlVertexDeclaration::GetDevice(IDirect3DDevice9** device) {
    return GiveDevice(m_device, device);
}

DWORD SDeclLayout::Fvf() const {
    DWORD fvf = D3DFVF_XYZ;
    if (present[kNormal]) fvf |= D3DFVF_NORMAL;
    if (present[kDiffuse]) fvf |= D3DFVF_DIFFUSE;
    // A second set without a first is packed as the second of two, so that stage 1 still finds it.
    if (present[kTex1]) {
        fvf |= D3DFVF_TEX2;
    } else if (present[kTex0]) {
        fvf |= D3DFVF_TEX1;
    }
    return fvf;
}

UINT SDeclLayout::PackedSize() const {
    UINT size = 0;
    for (int a = 0; a < kAttributes; ++a) {
        // A second texture set alone still counts the first one's room: 12 + 8 + 8 = 28 bytes, as
        // D3DFVF_TEX2 in Fvf demands.
        if (present[a] || (a == kTex0 && present[kTex1])) size += kSizes[a];
    }
    return size;
}

bool SDeclLayout::FromElements(const D3DVERTEXELEMENT9* elements, SDeclLayout* out) {
    SDeclLayout layout;
    constexpr UINT kMaxElements = 64;
    for (UINT i = 0;; ++i) {
        // Stops the walk through an array that has no end marker.
        if (i == kMaxElements) return false;
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream == 0xFF) break;
        if (e.Stream >= 8 || e.Method != D3DDECLMETHOD_DEFAULT) return false;
        int attribute;
        BYTE type;
        if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0) {
            attribute = kPosition;
            type = D3DDECLTYPE_FLOAT3;
        } else if (e.Usage == D3DDECLUSAGE_NORMAL && e.UsageIndex == 0) {
            attribute = kNormal;
            type = D3DDECLTYPE_FLOAT3;
        } else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0) {
            attribute = kDiffuse;
            type = D3DDECLTYPE_D3DCOLOR;
        } else if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex <= 1) {
            attribute = kTex0 + e.UsageIndex;
            type = D3DDECLTYPE_FLOAT2;
        } else {
            return false;
        }
        // An attribute given twice is refused, as is a type other than the one the packed vertex
        // uses.
        if (e.Type != type || layout.present[attribute]) return false;
        layout.present[attribute] = true;
        layout.stream[attribute] = e.Stream;
        layout.offset[attribute] = e.Offset;
    }
    if (!layout.present[kPosition]) return false;
    *out = layout;
    return true;
}

bool SDeclLayout::FromFvf(DWORD fvf, SDeclLayout* out) {
    if (!(fvf & D3DFVF_XYZ) || (fvf & D3DFVF_XYZRHW)) return false;
    SDeclLayout layout;
    // Bits 8 to 11 of an FVF hold the number of texture sets.
    const UINT sets = (fvf >> 8) & 0xF;
    const bool has[kAttributes] = {true, (fvf & D3DFVF_NORMAL) != 0, (fvf & D3DFVF_DIFFUSE) != 0, sets >= 1,
                                   sets >= 2};
    WORD offset = 0;
    for (int a = 0; a < kAttributes; ++a) {
        if (!has[a]) continue;
        layout.present[a] = true;
        layout.offset[a] = offset;
        // Position, normal, diffuse and one set land at 0, 12, 24 and 28.
        offset = static_cast<WORD>(offset + kSizes[a]);
    }
    *out = layout;
    return true;
}

}  // namespace Platform::Gfx
