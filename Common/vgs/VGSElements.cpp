/*
 * Describes the stored layout of scene elements and turns stored values into Direct3D state. Each
 * Serialize passes its fields in file order to the number and text functions it is given, so one
 * sequence of calls reads, writes or measures, and changing the order or a width changes the file
 * format. The first failing field stops the rest and its result is returned. Light and material
 * keep a Direct3D structure derived from their stored colours, rebuilt after a successful read;
 * light and fog also put their values on a device.
 */
#include "Common/vgs/VGSElements.h"

#include <bit>

#include "Lib/app/Log.h"

namespace {

// Passes the four colour bytes as one 4-byte field starting at r, so r, g, b, a must stay adjacent
// and in this order.
HRESULT SerializeColor(SVGSIOContext* context, VGSNumberFieldFunc number, SVGSColor* color) {
    return number(context, color, 4);
}

}  // namespace

// A null name gives an empty one. The tail is cleared to the end, so the text is always terminated
// and no part of a longer earlier name remains: a 3-unit name fills units 0 to 2 and zeroes 3 to
// 127.
void CVGSElement::SetName(const WCHAR* name) {
    DWORD i = 0;
    for (; name && name[i] != 0 && i < VGS_TEXT_UNITS - 1; ++i) m_Name[i] = name[i];
    for (; i < VGS_TEXT_UNITS; ++i) m_Name[i] = 0;
}

// The leading fields shared by the element kinds, so each Serialize here calls this before its
// own. The text capacity is sizeof(m_Name), in bytes rather than units.
HRESULT CVGSElement::SerializeHead(SVGSIOContext* context, DWORD, VGSNumberFieldFunc number,
                                   VGSTextFieldFunc text) {
    HRESULT hr = number(context, &m_ElementVersion, 4);
    if (SUCCEEDED(hr)) hr = number(context, &m_Flags, 4);
    if (SUCCEEDED(hr)) hr = text(context, m_Name, sizeof(m_Name));
    return hr;
}

D3DCOLORVALUE VGSColorValue(const SVGSColor& color) {
    // Maps 0..255 to 0..1: 255 gives 1.0 and 64 about 0.251.
    return {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
}

HRESULT CVGSBackGround::Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                                  VGSTextFieldFunc text) {
    HRESULT hr = SerializeHead(context, mode, number, text);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Color);
    return hr;
}

HRESULT CVGSBloom::Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                             VGSTextFieldFunc text) {
    HRESULT hr = SerializeHead(context, mode, number, text);
    if (SUCCEEDED(hr)) hr = number(context, &m_BlurRadius, 1);
    if (SUCCEEDED(hr)) hr = number(context, &m_BloomAdd, 1);
    if (SUCCEEDED(hr)) hr = number(context, &m_BaseBlend, 1);
    if (SUCCEEDED(hr)) {
        // Writing and measuring clear the byte in the element itself, so it is stored as 0;
        // reading keeps whatever the file holds.
        if (mode != VGS_MODE_READ) m_Reserved = 0;
        hr = number(context, &m_Reserved, 1);
    }
    return hr;
}

// Builds from the default colours, so Apply has a complete light even when nothing was read.
CVGSLight::CVGSLight() {
    BuildLight();
}

// Must be called again after a colour or the direction is changed by hand, since Apply sends only
// m_Light. Clearing first leaves the members not set here, such as range and attenuation, at zero.
void CVGSLight::BuildLight() {
    m_Light = {};
    m_Light.Type = D3DLIGHT_DIRECTIONAL;
    m_Light.Diffuse = VGSColorValue(m_Diffuse);
    m_Light.Specular = VGSColorValue(m_Specular);
    m_Light.Ambient = VGSColorValue(m_Ambient);
    m_Light.Direction = {m_Direction[0], m_Direction[1], m_Direction[2]};
}

HRESULT CVGSLight::Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                             VGSTextFieldFunc text) {
    HRESULT hr = SerializeHead(context, mode, number, text);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Diffuse);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Specular);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Ambient);
    for (DWORD i = 0; i < 3 && SUCCEEDED(hr); ++i) hr = number(context, &m_Direction[i], 4);
    // Done only once all fields have arrived; after a failed read m_Light still holds the earlier
    // values although some stored fields may have changed.
    if (SUCCEEDED(hr) && mode == VGS_MODE_READ) BuildLight();
    return hr;
}

// SetLight gives the properties only; switching the light on takes a separate LightEnable call.
HRESULT CVGSLight::Apply(IDirect3DDevice9* device) {
    return device->SetLight(0, &m_Light);
}

HRESULT CVGSFog::Apply(IDirect3DDevice9* device) {
    const D3DCOLOR color = D3DCOLOR_ARGB(m_Color.a, m_Color.r, m_Color.g, m_Color.b);
    HRESULT hr = device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // Table fog is switched off so that the vertex fog chosen above is what takes effect. Fog
    // itself is not enabled here.
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_FOGCOLOR, color);
    // SetRenderState takes a DWORD, but this state expects the bits of a float: 100.0f is passed
    // as 0x42C80000. A numeric cast would pass 100, which reads back as a distance of almost zero.
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(m_Start));
    if (SUCCEEDED(hr)) hr = device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(m_End));
    return hr;
}

HRESULT CVGSFog::Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                           VGSTextFieldFunc text) {
    HRESULT hr = SerializeHead(context, mode, number, text);
    if (SUCCEEDED(hr)) hr = number(context, &m_Start, 4);
    if (SUCCEEDED(hr)) hr = number(context, &m_End, 4);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Color);
    return hr;
}

// Only the projection distances, the field of view and the four parameters are stored; aspect,
// eye, target and matrices are left untouched by a read.
HRESULT CVGSCamera::Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                              VGSTextFieldFunc text) {
    HRESULT hr = SerializeHead(context, mode, number, text);
    if (SUCCEEDED(hr)) hr = number(context, &m_Fov, 4);
    if (SUCCEEDED(hr)) hr = number(context, &m_NearZ, 4);
    if (SUCCEEDED(hr)) hr = number(context, &m_FarZ, 4);
    for (DWORD i = 0; i < 4 && SUCCEEDED(hr); ++i) hr = number(context, &m_Params[i], 4);
    return hr;
}

CVGSMaterial::CVGSMaterial() {
    BuildMaterial();
}

// Like the light, m_Material is a copy that goes stale when a colour or the power changes without
// a new call.
void CVGSMaterial::BuildMaterial() {
    m_Material.Diffuse = VGSColorValue(m_Diffuse);
    m_Material.Ambient = VGSColorValue(m_Ambient);
    m_Material.Specular = VGSColorValue(m_Specular);
    m_Material.Emissive = VGSColorValue(m_Emissive);
    m_Material.Power = m_Power;
}

HRESULT CVGSMaterial::Serialize(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                                VGSTextFieldFunc text) {
    HRESULT hr = SerializeHead(context, mode, number, text);
    if (SUCCEEDED(hr)) hr = number(context, &m_StageFlags, 4);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Diffuse);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Specular);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Ambient);
    if (SUCCEEDED(hr)) hr = SerializeColor(context, number, &m_Emissive);
    if (SUCCEEDED(hr)) hr = number(context, &m_Power, 4);
    if (SUCCEEDED(hr)) hr = number(context, &m_AlphaRef, 2);
    // Both texture names come before both motion lists in the file, hence two loops. Only the
    // names are read; m_pTexture stays as it was.
    for (DWORD i = 0; i < 2 && SUCCEEDED(hr); ++i) hr = text(context, m_Texture[i], sizeof(m_Texture[i]));
    for (DWORD i = 0; i < 2 && SUCCEEDED(hr); ++i)
        hr = SerializeMotionList(context, mode, number, &m_Motion[i], MaterialMotionTable());
    if (SUCCEEDED(hr) && mode == VGS_MODE_READ) BuildMaterial();
    return hr;
}

// A record is visited as ten 4-byte fields, so a list of 3 takes 4 + 3 * 40 = 124 bytes.
HRESULT SerializeMotionList(SVGSIOContext* context, DWORD mode, VGSNumberFieldFunc number,
                            std::vector<SMotionRecord>* list, const SMotionTable& table) {
    // Holds the list's size for writing and measuring; reading overwrites it with the stored
    // count.
    DWORD count = static_cast<DWORD>(list->size());
    HRESULT hr = number(context, &count, 4);
    if (FAILED(hr)) return hr;
    if (mode == VGS_MODE_READ) {
        // The count is checked before assign, so a corrupt one cannot cause a huge allocation.
        hr = VGSCountFits(context, count, sizeof(SMotionRecord), u"motion records");
        if (FAILED(hr)) return hr;
        list->assign(count, SMotionRecord{});
    }
    for (SMotionRecord& record : *list) {
        // The order of this array is the stored order of the fields.
        void* fields[] = {&record.command, &record.time,   &record.param0, &record.param1, &record.param2,
                          &record.param3,  &record.param4, &record.param5, &record.param6, &record.param7};
        for (void* field : fields) {
            hr = number(context, field, 4);
            if (FAILED(hr)) return hr;
        }
        // Valid commands are 0 to table.count - 1. The check runs on reading only, after the whole
        // record is in.
        if (mode == VGS_MODE_READ && record.command >= table.count) {
            Log(SRC_LOC, LOG_ERROR, u"scene motion record names command %u of a table of %u", record.command,
                table.count);
            return HR_VGS_CORRUPT;
        }
    }
    return S_OK;
}
