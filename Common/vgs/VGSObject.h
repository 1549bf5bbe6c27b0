// A placed object of a scene ("STRC"): one instance of a named mesh with a draw order, a stored
// position, rotation (degrees) and scale, and three object scripts run side by side that move,
// turn and scale it. The effective transform is the current value plus what the scripts added.
#pragma once

#include <vector>

#include "Common/vgs/VGSElements.h"
#include "Platform/gfx/D3DX.h"

class CVGSMesh;

constexpr DWORD VGS_OBJECT_ROTATE_Y_FIRST = 0x1000000;  // object flags bit 24

// Draw flags the scene adds to every object's flags for one draw.
constexpr DWORD VGS_DRAW_UNLIT = 0x10000;  // no light is Active
constexpr DWORD VGS_DRAW_NO_FOG = 0x20000;  // no fog is Active

class CVGSObject : public CVGSElement {
public:
    CVGSObject();

    // Reading sets the current transform from the stored one, clears the added one and starts
    // the three scripts.
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;

    // S x R x T of the effective transform; R turns roll, pitch, then yaw, or with bit 24 about
    // y, then x, then z.
    void GetMatrix(D3DXMATRIX* out) const;
    // The scripts start at their first record with this object as owner.
    void SetupRunners();
    // Runners 0, 1 and 2 in turn.
    void UpdateMotion(INT ms);

    // Uploads the changed arrays, sets the streams and the world transform (this object's matrix
    // times `matrix`) and draws every subset of an Active mesh whose material is Active. E_FAIL
    // without a mesh, -1 for a subset without a material; nothing for an object that is not
    // Active or for draw flags with bit 0.
    HRESULT Draw(IDirect3DDevice9* device, const D3DXMATRIX* matrix, DWORD drawFlags);
    HRESULT SetWorldTransform(IDirect3DDevice9* device, const D3DXMATRIX* matrix);
    // -1 without a material, 1 when it is not Active; else the states of the material under this
    // object's mask.
    HRESULT ApplyMaterial(IDirect3DDevice9* device, CVGSMaterial* material, DWORD drawFlags);

    WCHAR m_MeshName[VGS_TEXT_UNITS] = {};
    DWORD m_DrawOrder = 0;
    D3DXVECTOR3 m_Position;
    D3DXVECTOR3 m_Rotation;
    D3DXVECTOR3 m_Scale{1, 1, 1};
    D3DXVECTOR3 m_CurPosition;
    D3DXVECTOR3 m_CurRotation;
    D3DXVECTOR3 m_CurScale{1, 1, 1};
    D3DXVECTOR3 m_AddPosition;
    D3DXVECTOR3 m_AddRotation;
    D3DXVECTOR3 m_AddScale;
    std::vector<SMotionRecord> m_Motion[3];
    SMotionRunner m_Runners[3];
    CVGSMesh* m_pMesh = nullptr;
    DWORD m_MagFilter = 1;
    DWORD m_MinFilter = 1;
};
