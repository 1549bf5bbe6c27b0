// The elements of a scene file as they are stored and kept in memory: the common head (version,
// flags, name) and the bodies of the background, bloom, light, fog, camera and material kinds.
// Meshes and placed objects have headers of their own. A new element holds the defaults of its
// kind; Serialize reads, writes or measures it (VGSIO.h).
#pragma once

#include <vector>

#include "Common/vgs/VGSIO.h"
#include "Common/vgs/VGSMotion.h"
#include "Platform/gfx/D3D9.h"

class CVGSTexture;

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

class CVGSBloom : public CVGSElement {
public:
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;

    BYTE m_BlurRadius = 4;
    BYTE m_BloomAdd = 128;
    BYTE m_BaseBlend = 0;
    BYTE m_Reserved = 0;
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

class CVGSCamera : public CVGSElement {
public:
    HRESULT Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number, VGSTextFieldFunc text) override;

    float m_Fov = 0.7597416f;
    float m_NearZ = 1;
    float m_FarZ = 2000;
    float m_Params[4] = {45, 75, 60, 150};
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
    D3DMATERIAL9 m_Material{};
    CVGSTexture* m_pTexture[2] = {};  // not owned
};

// A motion list: u32 count and the records. Reading refuses a count that does not fit the chunk
// and a command outside the table (HR_VGS_CORRUPT, logged).
HRESULT SerializeMotionList(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                            std::vector<SMotionRecord>* list, const SMotionTable& table);
