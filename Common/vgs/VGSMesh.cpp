/*
 * Moves a mesh between its stored chunk, its in-memory arrays and Direct3D 9 buffers. Serialize
 * works on the loaded arrays; a read then copies them to the current arrays, which the material
 * scripts started by SetupRunners change through UpdateMotion. Those scripts mark what they
 * touched in m_Flags, and UpdateBuffers uploads the marked arrays. Subsets need their material
 * pointers set before SetupRunners, and the buffers must exist before an upload can reach them.
 */
#include "Common/vgs/VGSMesh.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Lib/app/Log.h"

namespace {

// Bytes per vertex of streams 0 to 4: position, normal, colour and two texture-coordinate sets.
// They add up to the 44 of VGS_VERTEX_BYTES and must keep the order of kElements in CreateBuffers
// and of the arrays in UpdateBuffers.
constexpr UINT kStrides[5] = {12, 12, 4, 8, 8};
// The arrays are read and written as raw bytes of these layouts.
static_assert(sizeof(D3DXVECTOR3) == 12 && sizeof(D3DXVECTOR2) == 8);

// D3DUSAGE_DYNAMIC is what permits the D3DLOCK_DISCARD locks used for the uploads below, and
// D3DUSAGE_WRITEONLY means a locked pointer must not be read.
DWORD BufferUsage(bool hardwareVertexProcessing) {
    return D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | (hardwareVertexProcessing ? 0 : D3DUSAGE_SOFTWAREPROCESSING);
}

template <class T>
void ReleaseCom(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// One array as one field of count x width bytes.
template <class T>
HRESULT SerializeArray(SVGSIOContext* context, VGSNumberFieldFunc number, std::vector<T>* array) {
    if (array->empty()) return S_OK;
    return number(context, array->data(), static_cast<DWORD>(array->size() * sizeof(T)));
}

}  // namespace

void SVGSBoundingBox::Reset() {
    for (int i = 0; i < 3; ++i) {
        // Reversed limits let the first point set both ends. The lowest float is -FLT_MAX; FLT_MIN
        // is the smallest positive one and would be wrong for negative points.
        min[i] = FLT_MAX;
        max[i] = -FLT_MAX;
    }
}

void SVGSBoundingBox::Add(const D3DXVECTOR3& point) {
    const float p[3] = {point.x, point.y, point.z};
    for (int i = 0; i < 3; ++i) {
        min[i] = std::min(min[i], p[i]);
        max[i] = std::max(max[i], p[i]);
    }
}

CVGSMesh::CVGSMesh() {
    m_Flags = VGS_ACTIVE;
    m_Bounds.Reset();
}

CVGSMesh::~CVGSMesh() {
    ReleaseBuffers();
}

HRESULT CVGSMesh::Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                            VGSTextFieldFunc text) {
    HRESULT hr = SerializeHead(context, mode, number, text);
    if (FAILED(hr)) return hr;
    DWORD vertexCount = static_cast<DWORD>(m_LoadedPositions.size());
    hr = number(context, &vertexCount, 4);
    if (FAILED(hr)) return hr;
    if (mode == VGS_MODE_READ) {
        m_Subsets.clear();
        // Checked before the arrays are sized, so that a damaged count can't ask for a huge
        // allocation. 1000 vertices need 44000 bytes.
        hr = VGSCountFits(context, vertexCount, VGS_VERTEX_BYTES, u"vertices");
        if (FAILED(hr)) return hr;
        m_LoadedPositions.assign(vertexCount, {});
        m_LoadedNormals.assign(vertexCount, {});
        m_LoadedColors.assign(vertexCount, 0);
        m_LoadedUv[0].assign(vertexCount, {});
        m_LoadedUv[1].assign(vertexCount, {});
    }
    // A mesh without vertices ends after its count: no subset count is stored, and a read leaves
    // m_Subsets empty.
    if (vertexCount != 0) {
        hr = SerializeArray(context, number, &m_LoadedPositions);
        if (SUCCEEDED(hr)) hr = SerializeArray(context, number, &m_LoadedNormals);
        if (SUCCEEDED(hr)) hr = SerializeArray(context, number, &m_LoadedColors);
        if (SUCCEEDED(hr)) hr = SerializeArray(context, number, &m_LoadedUv[0]);
        if (SUCCEEDED(hr)) hr = SerializeArray(context, number, &m_LoadedUv[1]);
        DWORD subsetCount = static_cast<DWORD>(m_Subsets.size());
        if (SUCCEEDED(hr)) hr = number(context, &subsetCount, 4);
        if (FAILED(hr)) return hr;
        if (mode == VGS_MODE_READ) {
            // A subset stores at least its triangle count and its material name's length.
            hr = VGSCountFits(context, subsetCount, 8, u"subsets");
            if (FAILED(hr)) return hr;
            m_Subsets.resize(subsetCount);
        }
        for (SVGSSubset& subset : m_Subsets) {
            DWORD triangles = subset.TriangleCount();
            hr = number(context, &triangles, 4);
            if (FAILED(hr)) return hr;
            if (mode == VGS_MODE_READ) {
                hr = VGSCountFits(context, triangles, 6, u"triangles");
                if (FAILED(hr)) return hr;
                subset.indices.assign(static_cast<size_t>(triangles) * 3, 0);
            }
            hr = SerializeArray(context, number, &subset.indices);
            if (SUCCEEDED(hr)) hr = text(context, subset.materialName, sizeof(subset.materialName));
            if (FAILED(hr)) return hr;
            if (mode != VGS_MODE_READ) continue;
            for (WORD index : subset.indices) {
                if (index >= vertexCount) {
                    Log(SRC_LOC, LOG_ERROR, u"scene mesh \"%s\": triangle index %u is not below its %u vertices",
                        m_Name, index, vertexCount);
                    return HR_VGS_CORRUPT;
                }
            }
        }
    }
    if (mode == VGS_MODE_READ) {
        // Copies, because the loaded arrays stay behind as what UVRecover and AlphaRecover return
        // to and what a later write stores. An earlier failure returns before this point and
        // leaves the current arrays as they were.
        m_Positions = m_LoadedPositions;
        m_Normals = m_LoadedNormals;
        m_Colors = m_LoadedColors;
        m_Uv[0] = m_LoadedUv[0];
        m_Uv[1] = m_LoadedUv[1];
        InrBuildVertexLists();
    }
    return S_OK;
}

// After this the scripts' recover commands return to the present state and Serialize writes it,
// including whatever motion has already been applied.
void CVGSMesh::CommitLoaded() {
    m_LoadedPositions = m_Positions;
    m_LoadedNormals = m_Normals;
    m_LoadedColors = m_Colors;
    m_LoadedUv[0] = m_Uv[0];
    m_LoadedUv[1] = m_Uv[1];
    InrBuildVertexLists();
}

void CVGSMesh::InrBuildVertexLists() {
    std::vector<BYTE> seen(m_Positions.size());
    for (SVGSSubset& subset : m_Subsets) {
        subset.vertexList.clear();
        // Indices 0 1 2 2 1 3 give the list 0 1 2 3. Distinct entries matter because AddUv and the
        // alpha step add to each listed vertex, and a repeated one would change twice.
        for (WORD index : subset.indices) {
            if (index >= seen.size() || seen[index]) continue;
            seen[index] = 1;
            subset.vertexList.push_back(index);
        }
        // Only the marks this subset set are cleared: many small subsets stay cheap.
        for (WORD index : subset.vertexList) seen[index] = 0;
    }
}

void CVGSMesh::SetupRunners() {
    for (DWORD i = 0; i < m_Subsets.size(); ++i) {
        SVGSSubset& subset = m_Subsets[i];
        for (DWORD stage = 0; stage < 2; ++stage) {
            SMotionRunner& runner = subset.runners[stage];
            // Clears leftover state first; subset and stage go in afterwards and SetScript leaves
            // work alone, so they reach the commands. Without a material the runner keeps a count
            // of 0 and its updates do nothing.
            runner = SMotionRunner{};
            runner.work.subset = i;
            runner.work.stage = stage;
            if (subset.material == nullptr) continue;
            const std::vector<SMotionRecord>& script = subset.material->m_Motion[stage];
            // The runner keeps this pointer without owning the records: call SetupRunners again
            // after the material's script vector is resized or replaced.
            runner.SetScript(static_cast<DWORD>(script.size()), script.data());
            runner.Start(this, MaterialMotionTable());
        }
    }
}

void CVGSMesh::UpdateMotion(INT ms) {
    for (SVGSSubset& subset : m_Subsets) {
        // The table and owner go in each time because a runner drops its owner when a command
        // finishes. A vertex shared by two subsets receives the changes of both.
        for (SMotionRunner& runner : subset.runners) runner.Update(ms, this, MaterialMotionTable());
    }
}

void CVGSMesh::ComputeBounds() {
    m_Bounds.Reset();
    for (const D3DXVECTOR3& position : m_Positions) m_Bounds.Add(position);
}

HRESULT CVGSMesh::CreateBuffers(IDirect3DDevice9* device, bool hardwareVertexProcessing) {
    for (IDirect3DVertexBuffer9*& buffer : m_pVertexBuffers) ReleaseCom(buffer);
    ReleaseCom(m_pDeclaration);
    if (m_Positions.empty()) return S_OK;
    if (device == nullptr) return E_INVALIDARG;
    static const D3DVERTEXELEMENT9 kElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {2, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {3, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {4, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END(),
    };
    HRESULT hr = device->CreateVertexDeclaration(kElements, &m_pDeclaration);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"scene mesh \"%s\": vertex declaration", m_Name);
    const DWORD usage = BufferUsage(hardwareVertexProcessing);
    const UINT count = static_cast<UINT>(m_Positions.size());
    for (int i = 0; i < 5; ++i) {
        hr = device->CreateVertexBuffer(count * kStrides[i], usage, 0, D3DPOOL_SYSTEMMEM, &m_pVertexBuffers[i],
                                        nullptr);
        if (FAILED(hr)) {
            // This also drops the subsets' index buffers, so CreateIndexBuffers has to run again
            // after a failure here.
            ReleaseBuffers();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"scene mesh \"%s\": vertex buffer %d of %u vertices", m_Name,
                         i, count);
        }
    }
    // New buffers have undefined contents, so every array is uploaded whatever the marks say.
    return UpdateBuffers(true);
}

HRESULT CVGSMesh::CreateIndexBuffers(IDirect3DDevice9* device, bool hardwareVertexProcessing) {
    const DWORD usage = BufferUsage(hardwareVertexProcessing);
    for (SVGSSubset& subset : m_Subsets) {
        ReleaseCom(subset.indexBuffer);
        if (subset.indices.empty()) continue;
        if (device == nullptr) return E_INVALIDARG;
        const UINT bytes = static_cast<UINT>(subset.indices.size() * 2);
        HRESULT hr = device->CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM,
                                               &subset.indexBuffer, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"scene mesh \"%s\": index buffer", m_Name);
        void* bits = nullptr;
        hr = subset.indexBuffer->Lock(0, 0, &bits, D3DLOCK_DISCARD);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"scene mesh \"%s\": index buffer lock", m_Name);
        std::memcpy(bits, subset.indices.data(), bytes);
        subset.indexBuffer->Unlock();
    }
    return S_OK;
}

HRESULT CVGSMesh::UpdateBuffers(bool all) {
    const void* arrays[5] = {m_Positions.data(), m_Normals.data(), m_Colors.data(), m_Uv[0].data(),
                             m_Uv[1].data()};
    for (int i = 0; i < 5; ++i) {
        if (m_pVertexBuffers[i] == nullptr) continue;
        // Bit 16 + i belongs to stream i: for i = 3 the shift gives 0x80000, VGS_MESH_UV0_CHANGED.
        // The marks are read here but not cleared.
        if (!all && (m_Flags & (VGS_MESH_POSITIONS_CHANGED << i)) == 0) continue;
        void* bits = nullptr;
        const HRESULT hr = m_pVertexBuffers[i]->Lock(0, 0, &bits, D3DLOCK_DISCARD);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"scene mesh \"%s\": vertex buffer lock", m_Name);
        // The position count sizes all five copies, so the arrays must stay equally long and no
        // longer than when CreateBuffers sized the buffers.
        std::memcpy(bits, arrays[i], m_Positions.size() * kStrides[i]);
        m_pVertexBuffers[i]->Unlock();
    }
    return S_OK;
}

void CVGSMesh::ReleaseBuffers() {
    for (IDirect3DVertexBuffer9*& buffer : m_pVertexBuffers) ReleaseCom(buffer);
    ReleaseCom(m_pDeclaration);
    for (SVGSSubset& subset : m_Subsets) ReleaseCom(subset.indexBuffer);
}
