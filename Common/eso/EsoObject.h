// The animated objects of the eso players: textured or coloured quads from one shared pool of
// 9216, each with a transform node, a colour, blend and draw settings and two links: one into the
// transform tree (who moves with whom) and one into the draw tree (who is drawn before whom). Both
// trees hang from the scene root, object 0 of the pool.
//
// Each frame the tree is updated from the scene root (colours, matrices, round shadows), then drawn
// twice (draw group 1, then 0). Among siblings the first child is drawn last (on top), and a parent
// over its children. Both walks use no recursion, so a tree as deep as the pool is fine.
//
// Transforms use row vectors (vector x matrix) and degrees. Main thread only.
#pragma once

#include "Common/DirectGraphics/Texture.h"
#include "Platform/gfx/D3DX.h"

class CTest3DObject;

constexpr INT ESO_OBJECT_POOL_SIZE = 9216;

// Blend, texture and draw settings of an object.
constexpr DWORD ESO_BLEND_ADD = 2;
constexpr DWORD ESO_BLEND_REVSUB = 3;
constexpr DWORD ESO_TEXMODE_TEXTURE = 1;
constexpr DWORD ESO_TEXMODE_COLOR = 2;
constexpr DWORD ESO_TEXMODE_MODULATE = 3;
constexpr DWORD ESO_TEXMODE_ALPHA_MODULATE = 4;

class CTreeObjectLink {
public:
    CTreeObjectLink() = default;
    virtual ~CTreeObjectLink();
    CTreeObjectLink(const CTreeObjectLink&) = delete;
    CTreeObjectLink& operator=(const CTreeObjectLink&) = delete;

    // Links this node under the parent, as its first child or its last. A node that already hangs
    // under that parent and is to be appended stays where it is. Linking a node to itself is
    // refused (logged), false.
    bool SetBaseObject(CTreeObjectLink* parent, bool asFirst);
    // Leaves the parent (the neighbours and the parent's first child mended); the children stay.
    void Unlink();
    // Every child leaves this node.
    void DetachChildren();

    CTreeObjectLink* m_pParent = nullptr;
    CTreeObjectLink* m_pFirstChild = nullptr;
    CTreeObjectLink* m_pNext = nullptr;
    CTreeObjectLink* m_pPrev = nullptr;
    CTest3DObject* m_pOwner = nullptr;
};

class CTest3DMatrix {
public:
    CTest3DMatrix();

    void Reset();
    // Each setter raises its part's changed flag.
    void SetPosition(float x, float y, float z);
    void SetScale(float x, float y, float z);
    // Rotation = base rotation + the angles.
    void SetRotation(float x, float y, float z);
    // Moves the rotation by as much as the base changes.
    void SetBaseRotation(float x, float y, float z);
    void SetPivot(float x, float y, float z);
    D3DXVECTOR3 GetRelativeRotation() const;
    D3DXVECTOR3 GetWorldPosition() const { return {m_World._41, m_World._42, m_World._43}; }
    // A null parent is refused (logged).
    bool SetBaseMatrix(CTest3DMatrix* parent, INT index);
    void ClearBaseMatrix();

    D3DXVECTOR3 m_Position{0, 0, 0};
    D3DXVECTOR3 m_Rotation{0, 0, 0};
    D3DXVECTOR3 m_BaseRotation{0, 0, 0};
    D3DXVECTOR3 m_Scale{1, 1, 1};
    D3DXVECTOR3 m_Pivot{0, 0, 0};
    bool m_PositionChanged = true;
    bool m_RotationChanged = true;
    bool m_ScaleChanged = true;
    bool m_PivotChanged = true;
    D3DXMATRIX m_Translation;
    D3DXMATRIX m_RotationMatrix;
    D3DXMATRIX m_ScaleMatrix;
    D3DXMATRIX m_PivotMatrix;
    D3DXMATRIX m_Local;
    D3DXMATRIX m_World;
    bool m_Computed = false;
    bool m_HasParent = false;
    CTest3DMatrix* m_pParent = nullptr;
    INT m_ParentIndex = -1;
    float m_ExtraY = 0;
    float m_ExtraZ = 0;
};

struct SEsoVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(SEsoVertex) == 24);

// What a draw pass needs: the device and the camera's view and projection.
struct SEsoDrawContext {
    IDirect3DDevice9* device = nullptr;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    bool screenPlaneSet = false;  // identity view and projection are set
};

class CTest3DObject : public CTreeObjectLink {
public:
    CTest3DObject();
    ~CTest3DObject() override;

    // Links the object under the parent in the transform tree and makes the parent's matrix the
    // parent of its own. Linking to itself is refused (logged), false.
    bool SetBaseObject(CTest3DObject* parent, INT parentIndex, bool asFirst);
    // Links the object in the draw tree.
    bool SetDrawParent(CTest3DObject* parent, bool asFirst);

    void SetColor(BYTE red, BYTE green, BYTE blue, BYTE alpha);
    // 0..1; the byte is alpha x 255, truncated.
    void SetAlpha(float alpha);
    void SetImageSize(INT width, INT height);
    void SetClipRect(INT x, INT y, INT width, INT height, float minZ, float maxZ);
    // Device lost and reset: an owned video texture is released and made again from the object's
    // pool texture.
    void ReleaseTexture();
    HRESULT RestoreTexture();

    // Quads: vertices top-left, bottom-left, top-right, bottom-right; z 0; white.
    void MakeCenteredQuad(float w, float h, float tw, float th, bool exact);
    void MakeTextureRectQuad(float x, float y, float w, float h, float tw, float th, bool exact);
    void MakeQuad(const D3DXVECTOR3 corners[4], const float uv[8]);
    void MakeColorRect(float left, float top, float right, float bottom);

    // The matrices of this object (its parent's already computed), screen-plane or 3D.
    void UpdateMatrix();
    // Back to the pool's defaults: leaves both trees (its children in either lose it as parent)
    // and releases an owned video texture.
    void Release();

    // Pool and texture.
    INT m_TextureIndex = -1;
    CVTexture* m_pVideoTexture = nullptr;
    bool m_Borrowed = false;
    SEsoVertex m_Quad[4]{};
    SEsoVertex m_WorkQuad[4]{};
    CTest3DMatrix m_Matrix;
    // Own colour and the effective one after inheritance.
    BYTE m_Color[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    float m_ColorF[4] = {1, 1, 1, 1};
    BYTE m_Effective[4] = {255, 255, 255, 255};
    float m_EffectiveF[4] = {1, 1, 1, 1};
    DWORD m_BlendMode = 1;
    DWORD m_TextureMode = ESO_TEXMODE_MODULATE;
    DWORD m_AddressU = D3DTADDRESS_CLAMP;
    DWORD m_AddressV = D3DTADDRESS_CLAMP;
    DWORD m_ZFunc = D3DCMP_ALWAYS;
    bool m_Visible = false;
    bool m_Active = true;
    bool m_NeverVisible = false;
    INT m_ImageWidth = 0;
    INT m_ImageHeight = 0;
    float m_HalfWidth = 0;
    float m_HalfHeight = 0;
    INT m_ParentIndex = -1;
    bool m_InUse = false;
    CTreeObjectLink m_DrawLink;
    CTest3DObject* m_pTextureLender = nullptr;
    INT m_ShadowIndex = -1;
    INT m_AnchorSlot = 0;
    bool m_Anchor = false;
    DWORD m_DrawGroup = 0;
    bool m_SwitchedOn = false;
    bool m_HasParent = false;
    INT m_CameraPreset = -1;
    INT m_CameraMode = 0;
    bool m_HideSubtree = false;
    bool m_MatrixFrozen = false;
    INT m_MarkerNumber = 0;
    bool m_ScreenPlane = false;
    bool m_Clip = false;
    D3DVIEWPORT9 m_ClipViewport{};
    bool m_NoColorInherit = false;
    bool m_PivotFixed = false;  // an image rectangle placed the picture: pivot commands don't move it
};

// The shared object pool: object 0 is the scene root (in use, visible, white). Create does
// nothing when it exists.
HRESULT EsoCreateObjects();
void EsoFreeObjects();
CTest3DObject* EsoGetObject(INT index);
CTest3DObject* EsoGetSceneRoot();
INT EsoGetObjectIndex(const CTest3DObject* object);
// The first object not in use, marked in use with no texture and no links; a full pool logs
// "オブジェクト確保できません。最大を超えました。" and answers -1.
INT EsoNewObject();
// Gives the object back to the pool (its video texture released unless borrowed), and its round
// shadow with it. A null object is logged.
void EsoUnUseObject(CTest3DObject* object);

// Colours, matrices and round shadows of the node, its following siblings and everything under them.
void EsoUpdateTree(CTest3DObject* start);
// Draws the draw tree from the node (its following siblings first) for one draw group.
HRESULT EsoDrawTree(CTest3DObject* start, DWORD group, SEsoDrawContext* context);
// Device lost and reset: every object in use releases or restores its own video texture.
void ReleaseAllEsoObjectTextures();
void RestoreAllEsoObjectTextures();
