/*
 * Holds a fixed pool of textured or coloured quads and carries them from settings to the screen.
 * An object taken from the pool gets its quad, colour and position from the setters and is linked
 * separately into a transform tree and a draw tree. EsoUpdateTree then walks the transform tree
 * parents first, because colours and matrices are built on the parent's finished results.
 * EsoDrawTree walks the draw tree children first and draws from those stored results, so it has to
 * run after the update. Releasing an object cuts it out of both trees before its slot can be taken
 * again, and the pool's fixed addresses let objects keep plain pointers to each other.
 */
#include "Common/eso/EsoObject.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/eso/EsoTexture.h"
#include "Lib/app/Log.h"
#include "Platform/win/MessageBox.h"

namespace {

// Pi / 180: turns the degrees kept in the objects into the radians the D3DX rotations take.
constexpr double kDegree = 0.017453292519943295;
constexpr float kShadowFloor = -128.0f;
// Shadows are full up to this height and gone at 256 + 172 = 428.
constexpr float kShadowFadeStart = 256.0f;
constexpr float kShadowFadeRange = 172.0f;
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Two triangles sharing the edge 1-2. With corners ordered top-left, bottom-left, top-right,
// bottom-right both wind the same way, so the quad builders must keep that order.
constexpr WORD kIndices[6] = {0, 1, 2, 2, 1, 3};

// Allocated in one piece and never resized: the links, matrix parents and lender pointers between
// objects stay valid until EsoFreeObjects.
std::unique_ptr<CTest3DObject[]> g_pObjects;
// One past the highest slot taken since the pool was made: the device's loss and reset, which
// visit every object in use, need not walk the thousands never taken.
INT g_ObjectsEnd = 0;

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// The parent in the transform tree, not in the draw tree; null for the root and for unlinked
// objects.
CTest3DObject* TreeParent(const CTest3DObject* object) {
    return object->m_pParent ? object->m_pParent->m_pOwner : nullptr;
}

// The negated test also sends NaN to 0. The fraction is cut off: 0.5 gives 127.
BYTE ToByte(float value) {
    if (!(value > 0)) return 0;
    if (value >= 1) return 255;
    return static_cast<BYTE>(value * 255.0f);
}

// The next node of a pre-order walk that covers `start`, its following siblings and everything
// under them.
CTreeObjectLink* NextPreOrder(CTreeObjectLink* node, const CTreeObjectLink* stop) {
    // Children come first, then the next sibling, then the nearest ancestor's next sibling. The
    // climb ends at `stop`, the parent of `start`, so the walk doesn't leak into that parent's own
    // siblings; with a null `stop` it ends above the top node.
    if (node->m_pFirstChild) return node->m_pFirstChild;
    while (node && node != stop) {
        if (node->m_pNext) return node->m_pNext;
        node = node->m_pParent;
    }
    return nullptr;
}

// Reads the parent's effective colour, so the parent must have been updated earlier in the same
// walk. The byte and float versions are carried side by side.
void UpdateColor(CTest3DObject* object) {
    const CTest3DObject* parent = TreeParent(object);
    for (int c = 0; c < 4; ++c) {
        if (!parent || object->m_NoColorInherit) {
            object->m_Effective[c] = object->m_Color[c];
            object->m_EffectiveF[c] = object->m_ColorF[c];
        } else {
            // 255 is neutral and the division truncates: 128 under a parent of 128 gives 16384 /
            // 255 = 64. The product is computed as int, so it can't overflow a byte before the
            // division.
            object->m_Effective[c] = static_cast<BYTE>(object->m_Color[c] * parent->m_Effective[c] / 255);
            object->m_EffectiveF[c] = object->m_ColorF[c] * parent->m_EffectiveF[c];
        }
    }
}

// Writes the shadow's world matrix directly instead of going through its position and rotation.
// Needs the caster's world matrix and effective alpha to be current.
void UpdateShadow(CTest3DObject* object) {
    CTest3DObject* shadow = EsoGetObject(object->m_ShadowIndex);
    if (!shadow || shadow == object) return;
    const D3DXMATRIX& world = object->m_Matrix.m_World;
    D3DXMATRIX m;
    // The quad is built in the XY plane; a quarter turn about X lays it flat on the ground.
    D3DXMatrixRotationX(&m, static_cast<float>(90 * kDegree));
    m._41 = world._41 + (object->m_pTextureLender ? object->m_pTextureLender->m_Matrix.m_Position.x : 0.0f);
    // One unit above the floor height, at y = -127, whatever the height of the caster.
    m._42 = kShadowFloor + 1.0f;
    m._43 = world._43;
    shadow->m_Matrix.m_World = m;
    shadow->m_Matrix.m_Computed = true;
    // Makes UpdateMatrix skip the shadow; otherwise its own turn in the walk would overwrite the
    // matrix set here.
    shadow->m_MatrixFrozen = true;
    const float height = world._42;
    float fade = 1.0f;
    // Linear between the two limits: at height 342 the fade is 1 - 86 / 172 = 0.5.
    if (height >= kShadowFadeStart + kShadowFadeRange) {
        fade = 0.0f;
    } else if (height > kShadowFadeStart) {
        fade = 1.0f - (height - kShadowFadeStart) / kShadowFadeRange;
    }
    // Sets only the shadow's own alpha; the effective one follows when UpdateColor next visits the
    // shadow.
    shadow->SetAlpha(object->m_Effective[3] / 255.0f * fade);
}

// Sets every blend state on each call, so nothing is left over from the object drawn before. Add
// gives target + source x alpha, reverse subtract gives target - source x alpha, and any other
// mode is ordinary alpha blending.
void SetBlend(IDirect3DDevice9* device, DWORD mode) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    if (mode == ESO_BLEND_ADD || mode == ESO_BLEND_REVSUB) {
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_BLENDOP, mode == ESO_BLEND_ADD ? D3DBLENDOP_ADD : D3DBLENDOP_REVSUBTRACT);
    } else {
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    }
}

// With Direct3D's default stage arguments, argument 1 is the texture and argument 2 the vertex
// colour. Alpha-modulate takes the colour from the vertices alone and uses the texture only for
// its alpha; unlisted modes multiply both.
void SetTextureMode(IDirect3DDevice9* device, DWORD mode) {
    DWORD color = D3DTOP_MODULATE;
    DWORD alpha = D3DTOP_MODULATE;
    if (mode == ESO_TEXMODE_TEXTURE) {
        color = alpha = D3DTOP_SELECTARG1;
    } else if (mode == ESO_TEXMODE_COLOR) {
        color = alpha = D3DTOP_SELECTARG2;
    } else if (mode == ESO_TEXMODE_ALPHA_MODULATE) {
        color = D3DTOP_SELECTARG2;
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, color);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, alpha);
}

// Draws one object from the results of the last update. An object of another group or a hidden one
// counts as success, so the walk goes on to the rest.
HRESULT DrawObject(CTest3DObject* object, DWORD group, SEsoDrawContext* context) {
    if (object->m_DrawGroup != group || !object->m_Visible || !object->m_Active || object->m_NeverVisible) return S_OK;
    IDirect3DDevice9* device = context->device;
    // Set even when null, so that an untextured object doesn't inherit the texture of the one
    // before.
    device->SetTexture(0, object->m_pVideoTexture ? object->m_pVideoTexture->GetTexture() : nullptr);
    // View and projection change only when drawing passes between screen-plane and 3D objects. The
    // flag in the context must match the device: with it false, the camera's transforms have to be
    // on the device already, so keep using the same context across passes or set them anew.
    if (object->m_ScreenPlane) {
        if (!context->screenPlaneSet) {
            const D3DXMATRIX identity = Identity();
            device->SetTransform(D3DTS_VIEW, &identity);
            device->SetTransform(D3DTS_PROJECTION, &identity);
            context->screenPlaneSet = true;
        }
    } else if (context->screenPlaneSet) {
        device->SetTransform(D3DTS_VIEW, &context->view);
        device->SetTransform(D3DTS_PROJECTION, &context->projection);
        context->screenPlaneSet = false;
    }
    device->SetTransform(D3DTS_WORLD, &object->m_Matrix.m_World);
    const D3DCOLOR color = D3DCOLOR_ARGB(object->m_Effective[3], object->m_Effective[0], object->m_Effective[1],
                                         object->m_Effective[2]);
    // The stored quad stays white and untinted; only the working copy gets this frame's colour.
    for (int v = 0; v < 4; ++v) {
        object->m_WorkQuad[v] = object->m_Quad[v];
        object->m_WorkQuad[v].color = color;
    }
    SetBlend(device, object->m_BlendMode);
    SetTextureMode(device, object->m_TextureMode);
    const CTest3DObject* parent = TreeParent(object);
    // A transform parent that tests with less-or-equal imposes that on its direct children;
    // otherwise the object's own function counts.
    device->SetRenderState(D3DRS_ZFUNC, parent && parent->m_ZFunc == D3DCMP_LESSEQUAL ? D3DCMP_LESSEQUAL
                                                                                       : object->m_ZFunc);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, object->m_AddressU);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, object->m_AddressV);
    device->SetFVF(kFvf);
    return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, object->m_WorkQuad,
                                          sizeof(SEsoVertex));
}

}  // namespace

// Both directions are cut, so no child, sibling or parent keeps a pointer to the destroyed node.
CTreeObjectLink::~CTreeObjectLink() {
    DetachChildren();
    Unlink();
}

// Refuses only a direct link to itself. The caller must not put a node under one of its own
// descendants, as the tree walks rely on there being no loops.
bool CTreeObjectLink::SetBaseObject(CTreeObjectLink* parent, bool asFirst) {
    if (parent == this) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"CTreeObjectLink::SetBaseObject", u"同一オブジェクトをリンクしてます\n");
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // A null parent means leaving the tree and counts as success.
    if (!parent) {
        Unlink();
        return true;
    }
    if (m_pParent == parent && !asFirst) return true;
    // Must come before the new links are written: it mends the old neighbours and nulls the node's
    // own pointers, which the append below relies on for its null m_pNext.
    Unlink();
    m_pParent = parent;
    if (asFirst || !parent->m_pFirstChild) {
        m_pNext = parent->m_pFirstChild;
        if (m_pNext) m_pNext->m_pPrev = this;
        parent->m_pFirstChild = this;
        return true;
    }
    // Appending walks the whole sibling list, so its cost grows with the number of children.
    CTreeObjectLink* last = parent->m_pFirstChild;
    while (last->m_pNext) last = last->m_pNext;
    last->m_pNext = this;
    m_pPrev = last;
    return true;
}

// A first child has no previous sibling, so the parent's head pointer is moved on instead. Calling
// it on an unlinked node changes nothing.
void CTreeObjectLink::Unlink() {
    if (m_pParent && m_pParent->m_pFirstChild == this) m_pParent->m_pFirstChild = m_pNext;
    if (m_pPrev) m_pPrev->m_pNext = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pParent = m_pNext = m_pPrev = nullptr;
}

// Each Unlink moves m_pFirstChild on to the next sibling, which is what ends the loop.
void CTreeObjectLink::DetachChildren() {
    while (m_pFirstChild) m_pFirstChild->Unlink();
}

CTest3DMatrix::CTest3DMatrix() {
    Reset();
}

// Also drops the link to the parent matrix. World stays identity and m_Computed false until the
// next UpdateMatrix.
void CTest3DMatrix::Reset() {
    m_Position = m_Rotation = m_BaseRotation = m_Pivot = {0, 0, 0};
    m_Scale = {1, 1, 1};
    m_PositionChanged = m_RotationChanged = m_ScaleChanged = m_PivotChanged = true;
    m_Translation = m_RotationMatrix = m_ScaleMatrix = m_PivotMatrix = m_Local = m_World = Identity();
    m_Computed = false;
    ClearBaseMatrix();
    m_ExtraY = m_ExtraZ = 0;
}

// The setters only store values; the matrices follow at the next UpdateMatrix.
void CTest3DMatrix::SetPosition(float x, float y, float z) {
    m_Position = {x, y, z};
    m_PositionChanged = true;
}

void CTest3DMatrix::SetScale(float x, float y, float z) {
    m_Scale = {x, y, z};
    m_ScaleChanged = true;
}

// m_Rotation holds the sum: base 30 and angle 45 store 75, and GetRelativeRotation gives back 45.
void CTest3DMatrix::SetRotation(float x, float y, float z) {
    m_Rotation = {m_BaseRotation.x + x, m_BaseRotation.y + y, m_BaseRotation.z + z};
    m_RotationChanged = true;
}

void CTest3DMatrix::SetBaseRotation(float x, float y, float z) {
    // Uses the old base, so it must run before the base is overwritten. With rotation 75, moving
    // the base from 30 to 10 gives 55, and the relative angle stays 45.
    m_Rotation = {m_Rotation.x + x - m_BaseRotation.x, m_Rotation.y + y - m_BaseRotation.y,
                  m_Rotation.z + z - m_BaseRotation.z};
    m_BaseRotation = {x, y, z};
    m_RotationChanged = true;
}

void CTest3DMatrix::SetPivot(float x, float y, float z) {
    m_Pivot = {x, y, z};
    m_PivotChanged = true;
}

D3DXVECTOR3 CTest3DMatrix::GetRelativeRotation() const {
    return {m_Rotation.x - m_BaseRotation.x, m_Rotation.y - m_BaseRotation.y, m_Rotation.z - m_BaseRotation.z};
}

// This link is separate from the tree link; CTest3DObject::SetBaseObject keeps the two in step.
// The index is only stored, and a refused call leaves the old parent in place.
bool CTest3DMatrix::SetBaseMatrix(CTest3DMatrix* parent, INT index) {
    if (!parent) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"CTest3DMatrix::SetBaseMatrix",
                  u"ＮＵＬＬなマトリクスが指定されました\n Index = %d \n", index);
        return false;
    }
    m_pParent = parent;
    m_ParentIndex = index;
    m_HasParent = true;
    return true;
}

void CTest3DMatrix::ClearBaseMatrix() {
    m_pParent = nullptr;
    m_ParentIndex = -1;
    m_HasParent = false;
}

// The walks see only links and reach the object through m_pOwner, so both of its links must point
// back here.
CTest3DObject::CTest3DObject() {
    m_pOwner = this;
    m_DrawLink.m_pOwner = this;
}

CTest3DObject::~CTest3DObject() = default;

bool CTest3DObject::SetBaseObject(CTest3DObject* parent, INT parentIndex, bool asFirst) {
    if (parent == this) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"CTest3DObject::SetBaseObject",
                  u"同一オブジェクトをリンクしてます\n ObjectIndex = %d \n", parentIndex);
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    // The tree comes first: if it refuses, neither the index nor the matrix parent changes.
    // UpdateMatrix reads the tree parent for size and the matrix parent for transforms, so both
    // must name the same object.
    if (!CTreeObjectLink::SetBaseObject(parent, asFirst)) return false;
    m_ParentIndex = parentIndex;
    if (parent) return m_Matrix.SetBaseMatrix(&parent->m_Matrix, parentIndex);
    m_Matrix.ClearBaseMatrix();
    return true;
}

bool CTest3DObject::SetDrawParent(CTest3DObject* parent, bool asFirst) {
    // A null parent takes the object out of the draw tree. Its transform and colour inheritance
    // are not affected.
    return m_DrawLink.SetBaseObject(parent ? &parent->m_DrawLink : nullptr, asFirst);
}

void CTest3DObject::SetColor(BYTE red, BYTE green, BYTE blue, BYTE alpha) {
    const BYTE values[4] = {red, green, blue, alpha};
    for (int c = 0; c < 4; ++c) {
        m_Color[c] = values[c];
        m_ColorF[c] = values[c] / 255.0f;
    }
}

// The float is stored unclamped while the byte is limited: 1.5 keeps 1.5 and gives 255.
void CTest3DObject::SetAlpha(float alpha) {
    m_ColorF[3] = alpha;
    m_Color[3] = ToByte(alpha);
}

// The halves are what UpdateMatrix uses to place children from this object's corner; they are
// floats, so a width of 5 gives 2.5.
void CTest3DObject::SetImageSize(INT width, INT height) {
    m_ImageWidth = width;
    m_ImageHeight = height;
    m_HalfWidth = width / 2.0f;
    m_HalfHeight = height / 2.0f;
}

void CTest3DObject::SetClipRect(INT x, INT y, INT width, INT height, float minZ, float maxZ) {
    // An empty size or a negative origin switches clipping off, which also keeps negative numbers
    // out of the unsigned viewport fields.
    m_Clip = width > 0 && height > 0 && x >= 0 && y >= 0;
    if (!m_Clip) return;
    m_ClipViewport = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                      static_cast<DWORD>(height), minZ, maxZ};
}

// A borrowed texture is left alone. m_TextureIndex is kept, because RestoreTexture rebuilds from
// it.
void CTest3DObject::ReleaseTexture() {
    if (m_Borrowed || !m_pVideoTexture) return;
    g_Graphics.ReleaseTexture(m_pVideoTexture);
    m_pVideoTexture = nullptr;
}

HRESULT CTest3DObject::RestoreTexture() {
    // Nothing to do is success: borrowed, still present, or no pool texture assigned.
    if (m_Borrowed || m_pVideoTexture || m_TextureIndex < 0) return S_OK;
    CTestTexture* texture = EsoGetTexture(m_TextureIndex);
    if (!texture) return E_FAIL;
    HRESULT hr = texture->CreateVideoTexture(&m_pVideoTexture, false);
    if (SUCCEEDED(hr)) hr = texture->Upload(m_pVideoTexture);
    return hr;
}

// tw and th are the texture's full size and must not be zero. For w = 64 and tw = 128 the plain
// form samples half a texel inside the image, u from 0.0039 to 0.4961; `exact` starts at 0 and
// ends at 64.5 / 128 = 0.5039.
void CTest3DObject::MakeCenteredQuad(float w, float h, float tw, float th, bool exact) {
    const D3DXVECTOR3 corners[4] = {{-w / 2, h / 2, 0}, {-w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {w / 2, -h / 2, 0}};
    float u0 = 0.5f / tw, v0 = 0.5f / th, u1 = w / tw - 0.5f / tw, v1 = h / th - 0.5f / th;
    if (exact) {
        u0 = v0 = 0;
        u1 = (w + 0.5f) / tw;
        v1 = (h + 1.0f) / th;
    }
    const float uv[8] = {u0, v0, u0, v1, u1, v0, u1, v1};
    MakeQuad(corners, uv);
}

// Shows the rectangle at x, y of a tw by th texture, centred on the origin. For x = 10, w = 20, tw
// = 100 the plain form takes u from 0.10 to 0.29 on a quad 20 wide; `exact` shifts u by half a
// texel, to 0.105 and 0.295, and makes the quad 19 wide.
void CTest3DObject::MakeTextureRectQuad(float x, float y, float w, float h, float tw, float th, bool exact) {
    float u0 = x / tw, v0 = y / th, u1 = (x + w - 1) / tw, v1 = (y + h - 1) / th;
    float hw = w / 2, hh = h / 2;
    if (exact) {
        u0 += 0.5f / tw;
        v0 += 0.5f / th;
        u1 += 0.5f / tw;
        v1 += 0.5f / th;
        hw = (w - 1) / 2;
        hh = (h - 1) / 2;
    }
    const D3DXVECTOR3 corners[4] = {{-hw, hh, 0}, {-hw, -hh, 0}, {hw, hh, 0}, {hw, -hh, 0}};
    const float uv[8] = {u0, v0, u0, v1, u1, v0, u1, v1};
    MakeQuad(corners, uv);
}

// uv holds one u, v pair per corner, in the same order as the corners.
void CTest3DObject::MakeQuad(const D3DXVECTOR3 corners[4], const float uv[8]) {
    for (int v = 0; v < 4; ++v) {
        m_Quad[v] = {corners[v].x, corners[v].y, corners[v].z, 0xFFFFFFFFu, uv[v * 2], uv[v * 2 + 1]};
    }
}

void CTest3DObject::MakeColorRect(float left, float top, float right, float bottom) {
    const D3DXVECTOR3 corners[4] = {{left, top, 0}, {left, bottom, 0}, {right, top, 0}, {right, bottom, 0}};
    const float uv[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    MakeQuad(corners, uv);
}

// Rebuilds every matrix whether or not a changed flag is set, then clears the flags.
void CTest3DObject::UpdateMatrix() {
    if (m_MatrixFrozen) return;
    CTest3DMatrix& m = m_Matrix;
    const CTest3DObject* parent = TreeParent(this);
    D3DXVECTOR3 position = m.m_Position;
    // Moves the origin from the parent's centre to its top-left corner: under a 200 x 100 parent,
    // position 0, 0 becomes -100, 50. The flag tested is the object's own m_HasParent, not the one
    // in its matrix.
    if (m_HasParent && parent) {
        position.x -= parent->m_HalfWidth;
        position.y += parent->m_HalfHeight;
    }
    D3DXMatrixTranslation(&m.m_Translation, position.x, position.y, position.z);
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, static_cast<float>(m.m_Rotation.x * kDegree));
    D3DXMatrixRotationY(&ry, static_cast<float>(m.m_Rotation.y * kDegree));
    D3DXMatrixRotationZ(&rz, static_cast<float>(m.m_Rotation.z * kDegree));
    // With row vectors the leftmost factor acts first, so the turn is about Z, then Y, then X.
    m.m_RotationMatrix = rz * ry * rx;
    D3DXMatrixScaling(&m.m_ScaleMatrix, m.m_Scale.x, m.m_Scale.y, m.m_Scale.z);
    // Shifts the pivot point to the origin so that scaling and rotation happen around it. On the
    // screen plane the pivot's y has the opposite sign.
    D3DXMatrixTranslation(&m.m_PivotMatrix, -m.m_Pivot.x, m_ScreenPlane ? m.m_Pivot.y : -m.m_Pivot.y, -m.m_Pivot.z);
    // The order matters: pivot, scale, rotate, and only then move, so the position is neither
    // scaled nor turned by the object's own settings.
    m.m_Local = m.m_PivotMatrix * m.m_ScaleMatrix * m.m_RotationMatrix * m.m_Translation;
    m.m_PositionChanged = m.m_RotationChanged = m.m_ScaleChanged = m.m_PivotChanged = false;
    m.m_Computed = true;
    if (!m_ScreenPlane) {
        m.m_World = m.m_HasParent && m.m_pParent ? m.m_Local * m.m_pParent->m_World : m.m_Local;
        return;
    }
    D3DXMATRIX world = m.m_Local;
    if (m.m_HasParent && m.m_pParent) {
        if (parent && parent->m_ScreenPlane) {
            // The parent's m_Local already holds its whole pixel-unit chain. Its m_World has been
            // scaled to the screen, and using that would apply the scaling twice.
            world = m.m_Local * m.m_pParent->m_Local;
            // Keeps depths from adding up along a chain of screen-plane objects.
            world._43 = 0;
        } else {
            world = m.m_Local * m.m_pParent->m_World;
        }
    }
    // Children of a screen-plane object build on its pixel-unit matrix.
    m.m_Local = world;
    D3DXMATRIX toScreen;
    // With identity view and projection the screen runs from -1 to 1, so 400 units right of centre
    // and 300 up reach the edges; x = -200 lands at -0.5.
    D3DXMatrixScaling(&toScreen, 1.0f / 400.0f, 1.0f / 300.0f, 1.0f);
    m.m_World = world * toScreen;
}

void CTest3DObject::Release() {
    m_Visible = false;
    // Must run while m_Borrowed and the pointer are still set, since they decide whether the
    // texture is this object's to release.
    ReleaseTexture();
    // Children of either tree lose this object as their parent, so a reused object never carries
    // another tree along.
    for (CTreeObjectLink* child = m_pFirstChild; child; child = child->m_pNext) {
        if (child->m_pOwner) {
            // Done before DetachChildren empties the list. Otherwise the child's matrix would keep
            // pointing at this one and follow whatever takes the slot next.
            child->m_pOwner->m_Matrix.ClearBaseMatrix();
            child->m_pOwner->m_ParentIndex = -1;
        }
    }
    DetachChildren();
    Unlink();
    // Draw children hold no matrix or index of this object, so cutting the links is enough.
    m_DrawLink.DetachChildren();
    m_DrawLink.Unlink();
    m_TextureIndex = -1;
    // ReleaseTexture leaves a borrowed pointer in place; here it is forgotten without being
    // released.
    m_pVideoTexture = nullptr;
    m_Borrowed = false;
    m_PivotFixed = false;
    for (int v = 0; v < 4; ++v) m_Quad[v] = m_WorkQuad[v] = SEsoVertex{};
    m_Matrix.Reset();
    SetColor(255, 255, 255, 255);
    for (int c = 0; c < 4; ++c) {
        m_Effective[c] = 255;
        m_EffectiveF[c] = 1;
    }
    m_BlendMode = 1;
    m_TextureMode = ESO_TEXMODE_MODULATE;
    m_AddressU = m_AddressV = D3DTADDRESS_CLAMP;
    m_ZFunc = D3DCMP_ALWAYS;
    m_Active = true;
    m_NeverVisible = false;
    SetImageSize(0, 0);
    m_ParentIndex = -1;
    // Frees the slot, so EsoNewObject sets the flag again after its call to Release.
    m_InUse = false;
    m_pTextureLender = nullptr;
    m_ShadowIndex = -1;
    m_AnchorSlot = 0;
    m_Anchor = false;
    m_DrawGroup = 0;
    m_SwitchedOn = false;
    m_HasParent = false;
    m_CameraPreset = -1;
    m_CameraMode = 0;
    m_HideSubtree = false;
    m_MatrixFrozen = false;
    m_MarkerNumber = 0;
    m_ScreenPlane = false;
    m_Clip = false;
    m_ClipViewport = {};
    m_NoColorInherit = false;
}

HRESULT EsoCreateObjects() {
    if (g_pObjects) return S_OK;
    try {
        g_pObjects = std::make_unique<CTest3DObject[]>(ESO_OBJECT_POOL_SIZE);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    CTest3DObject& root = g_pObjects[0];
    // Marks slot 0 as taken; the search for free slots also starts at 1, so the root is never
    // handed out.
    root.m_InUse = true;
    g_ObjectsEnd = 1;
    root.m_Visible = true;
    return S_OK;
}

void EsoFreeObjects() {
    if (!g_pObjects) return;
    // Every object lets go of its texture and links while all its neighbours still exist.
    for (INT i = 0; i < ESO_OBJECT_POOL_SIZE; ++i) g_pObjects[i].Release();
    g_pObjects.reset();
    g_ObjectsEnd = 0;
}

// Answers for any slot in range, in use or not. An index of -1, used for "none", gives null.
CTest3DObject* EsoGetObject(INT index) {
    if (!g_pObjects || index < 0 || index >= ESO_OBJECT_POOL_SIZE) return nullptr;
    return &g_pObjects[index];
}

CTest3DObject* EsoGetSceneRoot() {
    return EsoGetObject(0);
}

INT EsoGetObjectIndex(const CTest3DObject* object) {
    if (!g_pObjects || object < &g_pObjects[0] || object >= &g_pObjects[0] + ESO_OBJECT_POOL_SIZE) return -1;
    return static_cast<INT>(object - &g_pObjects[0]);
}

INT EsoNewObject() {
    // Takes the lowest free slot. Without a pool the loop doesn't run, and the call ends like a
    // full pool.
    for (INT i = 1; g_pObjects && i < ESO_OBJECT_POOL_SIZE; ++i) {
        CTest3DObject& object = g_pObjects[i];
        if (object.m_InUse) continue;
        // Resets the slot to the defaults before it is handed out.
        object.Release();
        object.m_InUse = true;
        // Only grows: taking slot 7 makes it at least 8, and freeing that slot doesn't lower it.
        g_ObjectsEnd = std::max(g_ObjectsEnd, i + 1);
        return i;
    }
    LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"CTestESOPlay::GetNewObject", u"オブジェクト確保できません。最大を超えました。");
    return -1;
}

void EsoUnUseObject(CTest3DObject* object) {
    if (!object) {
        LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"CTestESOPlay::UnUseObject", u"開放オブジェクトがＮＵＬＬです。");
        return;
    }
    // A shadow may have a shadow of its own: the chain is walked, not recursed.
    while (object && object->m_InUse && object != EsoGetSceneRoot()) {
        // Read before Release, which sets the index to -1. A chain that leads back to a freed
        // object ends there, because that object is no longer in use.
        CTest3DObject* shadow = EsoGetObject(object->m_ShadowIndex);
        object->Release();
        object = shadow;
    }
}

void EsoUpdateTree(CTest3DObject* start) {
    if (!start) return;
    const CTreeObjectLink* stop = start->m_pParent;
    for (CTreeObjectLink* node = start; node; node = NextPreOrder(node, stop)) {
        CTest3DObject* object = node->m_pOwner;
        // Colour and matrix come before the shadow, which is placed from the world matrix and
        // faded by the effective alpha just computed.
        UpdateColor(object);
        object->UpdateMatrix();
        if (object->m_ShadowIndex >= 0) UpdateShadow(object);
    }
}

HRESULT EsoDrawTree(CTest3DObject* start, DWORD group, SEsoDrawContext* context) {
    if (!start || !context || !context->device) return E_INVALIDARG;
    // The recursive order (next siblings, clip, children, the node) as a walk over an explicit
    // stack: a sibling list is pushed first to last, so its last member comes off first.
    struct SFrame {
        CTreeObjectLink* node;
        bool childrenDone;
    };
    std::vector<SFrame> stack;
    // Includes the siblings after `start`, but not those before it.
    for (CTreeObjectLink* n = &start->m_DrawLink; n; n = n->m_pNext) stack.push_back({n, false});
    HRESULT result = S_OK;
    while (!stack.empty()) {
        const SFrame frame = stack.back();
        stack.pop_back();
        CTest3DObject* object = frame.node->m_pOwner;
        // Second visit: everything below the node has been drawn, so it now goes on top. For a
        // root with children A and B the order is B, A, root.
        if (frame.childrenDone) {
            const HRESULT hr = DrawObject(object, group, context);
            // The first failure is kept for the answer and the remaining objects are still drawn.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
            continue;
        }
        // Set on the first visit, so it is in force before the children and the object itself are
        // drawn, and it stays on the device until another viewport is set.
        if (object->m_Clip) context->device->SetViewport(&object->m_ClipViewport);
        // Skips the object along with its children, as its second visit is never pushed.
        if (object->m_HideSubtree) continue;
        // Pushed below the children, so it comes off the stack after all of them.
        stack.push_back({frame.node, true});
        for (CTreeObjectLink* n = frame.node->m_pFirstChild; n; n = n->m_pNext) stack.push_back({n, false});
    }
    return result;
}

void ReleaseAllEsoObjectTextures() {
    // Stopping at g_ObjectsEnd misses nothing, since no slot beyond it has been taken.
    for (INT i = 0; g_pObjects && i < g_ObjectsEnd; ++i) {
        if (g_pObjects[i].m_InUse) g_pObjects[i].ReleaseTexture();
    }
}

void RestoreAllEsoObjectTextures() {
    for (INT i = 0; g_pObjects && i < g_ObjectsEnd; ++i) {
        // One object's failure doesn't keep the others from being restored.
        if (g_pObjects[i].m_InUse) g_pObjects[i].RestoreTexture();
    }
}
