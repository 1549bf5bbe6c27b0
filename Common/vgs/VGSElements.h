// The elements of a scene file as they are stored and kept in memory: the common head (version,
// flags, name) and the bodies of the background, bloom, light, fog, camera and material kinds.
// Meshes and placed objects have headers of their own. A new element holds the defaults of its
// kind; Serialize reads, writes or measures it (VGSIO.h).
#pragma once

#include <vector>

#include "Common/vgs/VGSIO.h"
#include "Common/vgs/VGSMotion.h"
#include "Platform/gfx/D3DX.h"

class CVGSTexture;
class CVTexture;

constexpr DWORD VGS_ACTIVE = 0x1;  // element flags bit 0

class CVGSElement : public CVGSIO {
public:
    CVGSElement() = default;
    DWORD GetStoredSize() override { return CountStoredSize(this); }

    bool IsActive() const { return (m_Flags & VGS_ACTIVE) != 0; }
    const WCHAR* GetName() const { return m_Name; }
    // At most 127 units are kept.
    void SetName(const WCHAR* name);

    DWORD m_ElementVersion = 1;
    DWORD m_Flags = 0;
    WCHAR m_Name[VGS_TEXT_UNITS] = {};

protected:
    HRESULT SerializeHead(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text);
};

// Red, green, blue, alpha bytes; a colour value of 0..1 each.
struct SVGSColor {
    BYTE r, g, b, a;
};
D3DCOLORVALUE VGSColorValue(const SVGSColor& color);

class CVGSBackGround : public CVGSElement {
public:
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;

    SVGSColor m_Color{0, 0, 0, 0};
};

// The glow laid over a drawn scene. The pass is entered and left with no Direct3D scene begun;
// it leaves stage 0 filtering linear and the blend additive.
class CVGSBloom : public CVGSElement {
public:
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;

    // The texture the frame is copied into first (a multisampled frame can't be stretched from);
    // none: the back buffer is the source. Not owned.
    void SetCaptureTexture(CVTexture* texture) { m_pCaptureTexture = texture; }
    // Shrinks the frame (sourceWidth x sourceHeight) into A, squares and blurs it between A and B,
    // and lays A (baseBlend) and B (bloomAdd) over the frame. E_INVALIDARG without the device or
    // a texture. A failing step gives its error with render target 0 and the viewport as they
    // were, so that later frames still reach the screen.
    HRESULT Run(IDirect3DDevice9* device, UINT sourceWidth, UINT sourceHeight, CVGSTexture* textureA,
                CVGSTexture* textureB);

    BYTE m_BlurRadius = 4;
    BYTE m_BloomAdd = 128;
    BYTE m_BaseBlend = 0;
    BYTE m_Reserved = 0;

private:
    HRESULT SetBaseStates(IDirect3DDevice9* device);
    HRESULT DrawQuad(IDirect3DDevice9* device, float x, float y, const RECT& rect, DWORD alpha,
                     IDirect3DTexture9* texture);
    HRESULT Downsample(IDirect3DDevice9* device, UINT sourceWidth, UINT sourceHeight, IDirect3DTexture9* target,
                       UINT targetSize);
    HRESULT SetTarget(IDirect3DDevice9* device, IDirect3DTexture9* texture, const D3DVIEWPORT9& viewport,
                      bool endSceneFirst);

    CVTexture* m_pCaptureTexture = nullptr;
    bool m_InScene = false;  // a scene the pass began and has not ended
};

class CVGSLight : public CVGSElement {
public:
    CVGSLight();
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;
    // The directional light of the stored colours and direction.
    void BuildLight();
    // Light 0 of the device.
    HRESULT Apply(IDirect3DDevice9* device);

    SVGSColor m_Diffuse{192, 192, 192, 255};
    SVGSColor m_Specular{255, 255, 255, 255};
    SVGSColor m_Ambient{64, 64, 64, 255};
    float m_Direction[3] = {0, -1, 0};
    D3DLIGHT9 m_Light{};
};

class CVGSFog : public CVGSElement {
public:
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;

    // Linear vertex fog of the stored distances and colour.
    HRESULT Apply(IDirect3DDevice9* device);

    float m_Start = 100;
    float m_End = 250;
    SVGSColor m_Color{255, 255, 255, 255};
};

// A scene's camera: the file gives the projection, the users set the eye, the target, an offset
// added to both and a roll. Applying it sets the device's projection and view.
class CVGSCamera : public CVGSElement {
public:
    CVGSCamera();
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;

    // The setters keep the distance and the unit direction from the target to the eye (the
    // offset left out); a null vector is ignored.
    void SetEye(float x, float y, float z);
    void SetEyeV(const D3DXVECTOR3* eye);
    void SetTarget(float x, float y, float z);
    void SetTargetV(const D3DXVECTOR3* target);
    void SetOffset(float x, float y, float z) { m_Offset = D3DXVECTOR3(x, y, z); }
    void SetRoll(float degrees) { m_Roll = degrees; }
    // The point with the offset added, or as stored when raw.
    void GetEye(D3DXVECTOR3* out, bool raw) const;
    void GetTarget(D3DXVECTOR3* out, bool raw) const;
    void GetOffset(D3DXVECTOR3* out) const { *out = m_Offset; }
    // Degrees about y of the view direction.
    float GetYaw() const;
    float GetDistance() const { return m_Distance; }
    const D3DXVECTOR3& GetViewDir() const { return m_ViewDir; }
    // (sin roll, cos roll, 0).
    D3DXVECTOR3 GetUp() const;
    void CopyProjection(const CVGSCamera& other);
    // Sets the projection, then the view.
    HRESULT Apply(IDirect3DDevice9* device);
    // The projection and view matrices as Apply makes them, without a device (for WorldToScreen).
    void BuildMatrices();
    HRESULT ApplyView(IDirect3DDevice9* device);
    // The pixel of a scene point on a screen of width x height; true when it lies on the screen.
    // A point on the eye's plane (W = 0) has no pixel: false with (0, 0) and depth 0.
    bool WorldToScreen(POINT* screen, bool* inFront, float* distance, float* depth, float x, float y, float z,
                       SIZE screenSize, const D3DXMATRIX* world) const;

    float m_Fov = 0.7597416f;
    float m_NearZ = 1;
    float m_FarZ = 2000;
    float m_Params[4] = {45, 75, 60, 150};
    float m_Aspect = 4.0f / 3.0f;
    D3DXVECTOR3 m_Eye;
    D3DXVECTOR3 m_Target;
    D3DXVECTOR3 m_Offset;
    float m_Roll = 0;
    float m_Distance = 0;
    D3DXVECTOR3 m_ViewDir;
    D3DXMATRIX m_View;
    D3DXMATRIX m_InvView;
    D3DXMATRIX m_Projection;

private:
    void InrUpdateViewDir();
    void InrBuildView();
};

constexpr DWORD VGS_MATERIAL_TEXTURE0 = 0x2;  // material flags: stage 0 textured
constexpr DWORD VGS_MATERIAL_TEXTURE1 = 0x4;  // stage 1 textured (with stage 0)

class CVGSMaterial : public CVGSElement {
public:
    CVGSMaterial();
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;
    // The Direct3D material of the stored colours and power.
    void BuildMaterial();

    DWORD m_StageFlags = 0;
    SVGSColor m_Diffuse{192, 192, 192, 255};
    SVGSColor m_Specular{255, 255, 255, 255};
    SVGSColor m_Ambient{255, 255, 255, 255};
    SVGSColor m_Emissive{64, 64, 64, 255};
    float m_Power = 20;
    WORD m_AlphaRef = 16;
    WCHAR m_Texture[2][VGS_TEXT_UNITS] = {};
    std::vector<SMotionRecord> m_Motion[2];
    // Culling, fill, shading, lighting, fog, the material and the filters of both stages, from
    // the flags without the object's mask bits; marks the stages the draw leaves untextured.
    HRESULT ApplyStates(IDirect3DDevice9* device, DWORD mask, DWORD magFilter, DWORD minFilter);
    // The preset of the stage chosen by stageFlags, its texture, and its point filtering;
    // E_INVALIDARG above stage 1.
    HRESULT ApplyStage(IDirect3DDevice9* device, DWORD stage);

    D3DMATERIAL9 m_Material{};
    CVGSTexture* m_pTexture[2] = {};  // not owned
};

// A motion list: u32 count and the records. Reading refuses a count that does not fit the chunk
// and a command outside the table (HR_VGS_CORRUPT, logged).
HRESULT SerializeMotionList(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                            std::vector<SMotionRecord>* list, const SMotionTable& table);
