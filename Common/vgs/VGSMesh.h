// A mesh of a scene ("MSH "): five vertex arrays (positions, normals, colours, two texture-
// coordinate sets), their copies as loaded, and subsets that draw triangle lists of it with a
// named material. Material scripts change the arrays of the vertices their subset uses and mark
// the changed arrays (flags bits 16 to 20) for upload into the mesh's buffers.
#pragma once

#include <vector>

#include "Common/vgs/VGSElements.h"
#include "Platform/gfx/D3DX.h"

constexpr DWORD VGS_MESH_POSITIONS_CHANGED = 0x10000;
constexpr DWORD VGS_MESH_NORMALS_CHANGED = 0x20000;
constexpr DWORD VGS_MESH_COLORS_CHANGED = 0x40000;
constexpr DWORD VGS_MESH_UV0_CHANGED = 0x80000;
constexpr DWORD VGS_MESH_UV1_CHANGED = 0x100000;
constexpr DWORD VGS_VERTEX_BYTES = 44;  // stored bytes of one vertex over the five arrays

struct SVGSBoundingBox {
    float min[3];
    float max[3];

    // Empty: min the largest float, max the lowest.
    void Reset();
    void Add(const D3DXVECTOR3& point);
    bool IsEmpty() const { return min[0] > max[0]; }
};

struct SVGSSubset {
    std::vector<WORD> indices;  // three a triangle
    WCHAR materialName[VGS_TEXT_UNITS] = {};
    CVGSMaterial* material = nullptr;
    std::vector<WORD> vertexList;  // distinct vertices used, in first-use order
    SMotionRunner runners[2];      // the material's scripts of stage 0 and 1
    IDirect3DIndexBuffer9* indexBuffer = nullptr;

    DWORD TriangleCount() const { return static_cast<DWORD>(indices.size() / 3); }
};

class CVGSMesh : public CVGSElement {
public:
    CVGSMesh();
    ~CVGSMesh() override;
    CVGSMesh(const CVGSMesh&) = delete;
    CVGSMesh& operator=(const CVGSMesh&) = delete;

    // Writes the arrays as loaded. Reading refuses counts that do not fit the chunk and triangle
    // indices at or above the vertex count (HR_VGS_CORRUPT, logged), then builds the subsets'
    // vertex lists and takes the loaded arrays as the current ones.
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;

    // Takes the current arrays as the loaded ones and rebuilds the vertex lists (for meshes made
    // in memory rather than read).
    void CommitLoaded();
    // Gives every subset's runners its material's scripts and starts them (no material: none).
    void SetupRunners();
    // Every subset's runners, stage 0 then stage 1.
    void UpdateMotion(INT ms);
    void ComputeBounds();

    // System-memory buffers on the device: the declaration and the five vertex buffers, filled;
    // nothing for a mesh without vertices.
    HRESULT CreateBuffers(IDirect3DDevice9* device, bool hardwareVertexProcessing);
    HRESULT CreateIndexBuffers(IDirect3DDevice9* device, bool hardwareVertexProcessing);
    // Copies the marked arrays (every array with all) into their buffers.
    HRESULT UpdateBuffers(bool all);
    void ReleaseBuffers();
    // The declaration and the five streams; E_FAIL for a mesh without vertices (no declaration).
    HRESULT SetStreams(IDirect3DDevice9* device);

    DWORD VertexCount() const { return static_cast<DWORD>(m_Positions.size()); }

    std::vector<D3DXVECTOR3> m_Positions;
    std::vector<D3DXVECTOR3> m_Normals;
    std::vector<DWORD> m_Colors;
    std::vector<D3DXVECTOR2> m_Uv[2];
    std::vector<D3DXVECTOR3> m_LoadedPositions;
    std::vector<D3DXVECTOR3> m_LoadedNormals;
    std::vector<DWORD> m_LoadedColors;
    std::vector<D3DXVECTOR2> m_LoadedUv[2];
    std::vector<SVGSSubset> m_Subsets;
    SVGSBoundingBox m_Bounds;
    IDirect3DVertexDeclaration9* m_pDeclaration = nullptr;
    IDirect3DVertexBuffer9* m_pVertexBuffers[5] = {};

private:
    void InrBuildVertexLists();
};
