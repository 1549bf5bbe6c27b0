// A Direct3D object whose adapters answer from a script: display modes per format, caps per
// device type, which texture formats and multisample types pass, which conversions fail. Only the
// queries of the adapter enumeration are scripted; creating a device is refused.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/gfx/D3D9.h"

namespace TestSupport {

struct SScriptedAdapter {
    bool identifierFails = false;
    DWORD vendorId = 0;
    D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
    std::map<D3DFORMAT, std::vector<D3DDISPLAYMODE>> modes;
    // Formats whose self-conversion (StretchRect) fails.
    std::set<D3DFORMAT> noConversion;
    // Caps per device type; a type without caps answers D3DERR_NOTAVAILABLE.
    std::map<DWORD, D3DCAPS9> caps;
    // {device type, format}: usable as a texture, and also as a render-target texture.
    std::set<std::pair<DWORD, D3DFORMAT>> textures;
    std::set<std::pair<DWORD, D3DFORMAT>> renderTargetTextures;
    // {device type, sample count}: passes windowed; and also full-screen.
    std::set<std::pair<DWORD, DWORD>> samplesWindowed;
    std::set<std::pair<DWORD, DWORD>> samplesFullScreen;
    // Sample counts the depth format D16 refuses.
    std::set<DWORD> depthRefuses;
    // {device type, adapter format}: CheckDeviceType passes, windowed with no back-buffer format or
    // full-screen with the adapter format as back-buffer format; everything else fails.
    std::set<std::pair<DWORD, D3DFORMAT>> startable;
};

class CScriptedDirect3D final : public IDirect3D9 {
public:
    explicit CScriptedDirect3D(std::vector<SScriptedAdapter> adapters) : m_adapters(std::move(adapters)) {}
    ~CScriptedDirect3D() = default;

    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    UINT GetAdapterCount() override { return static_cast<UINT>(m_adapters.size()); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override {
        const SScriptedAdapter* a = Find(adapter);
        if (!a || !identifier || a->identifierFails) return D3DERR_INVALIDCALL;
        *identifier = D3DADAPTER_IDENTIFIER9{};
        identifier->VendorId = a->vendorId;
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        const std::vector<D3DDISPLAYMODE>* list = Modes(adapter, format);
        return list ? static_cast<UINT>(list->size()) : 0;
    }
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
        const std::vector<D3DDISPLAYMODE>* list = Modes(adapter, format);
        if (!list || mode >= list->size() || !out) return D3DERR_INVALIDCALL;
        // A mode of refresh rate 0 stands for a mode the driver fails to describe.
        if ((*list)[mode].RefreshRate == 0) return D3DERR_NOTAVAILABLE;
        *out = (*list)[mode];
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
        const SScriptedAdapter* a = Find(adapter);
        if (!a || !out) return D3DERR_INVALIDCALL;
        *out = a->desktop;
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        checkedAdapters.push_back(adapter);
        const SScriptedAdapter* a = Find(adapter);
        if (!a || !a->startable.count({type, adapterFormat})) return D3DERR_NOTAVAILABLE;
        const bool shapeOk = windowed ? backBufferFormat == D3DFMT_UNKNOWN : backBufferFormat == adapterFormat;
        return shapeOk ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
        const SScriptedAdapter* a = Find(adapter);
        if (!a || resourceType != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
        const auto& set = usage == D3DUSAGE_RENDERTARGET ? a->renderTargetTextures : a->textures;
        return set.count({type, checkFormat}) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override {
        const SScriptedAdapter* a = Find(adapter);
        if (!a) return D3DERR_INVALIDCALL;
        if (qualityLevels) return D3DERR_INVALIDCALL;  // the enumeration asks for no quality levels
        const DWORD samples = multiSample;
        if (surfaceFormat == D3DFMT_D16 && a->depthRefuses.count(samples)) return D3DERR_NOTAVAILABLE;
        const auto& set = windowed ? a->samplesWindowed : a->samplesFullScreen;
        return set.count({type, samples}) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                        D3DFORMAT targetFormat) override {
        const SScriptedAdapter* a = Find(adapter);
        if (!a || type != D3DDEVTYPE_HAL || sourceFormat != targetFormat) return D3DERR_INVALIDCALL;
        return a->noConversion.count(sourceFormat) ? D3DERR_NOTAVAILABLE : D3D_OK;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        const SScriptedAdapter* a = Find(adapter);
        if (!a || !caps) return D3DERR_INVALIDCALL;
        auto it = a->caps.find(type);
        if (it == a->caps.end()) return D3DERR_NOTAVAILABLE;
        *caps = it->second;
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override {
        return D3DERR_INVALIDCALL;
    }

    // The adapters CheckDeviceType was asked about, in order.
    std::vector<UINT> checkedAdapters;

private:
    const SScriptedAdapter* Find(UINT adapter) const {
        return adapter < m_adapters.size() ? &m_adapters[adapter] : nullptr;
    }
    const std::vector<D3DDISPLAYMODE>* Modes(UINT adapter, D3DFORMAT format) const {
        const SScriptedAdapter* a = Find(adapter);
        if (!a) return nullptr;
        auto it = a->modes.find(format);
        return it == a->modes.end() ? nullptr : &it->second;
    }

    std::vector<SScriptedAdapter> m_adapters;
};

// Caps that the boot check accepts.
inline D3DCAPS9 GoodCaps(D3DDEVTYPE type) {
    D3DCAPS9 caps{};
    caps.DeviceType = type;
    caps.DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_BLENDOP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT;
    caps.MaxTextureWidth = 2048;
    caps.MaxTextureHeight = 2048;
    caps.MaxAnisotropy = 1;
    caps.MaxTextureBlendStages = 2;
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 255;
    caps.NumSimultaneousRTs = 1;
    return caps;
}

inline D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT format, UINT refresh = 60) {
    return {w, h, refresh, format};
}

// An adapter on an X8R8G8B8 desktop offering 800x600 in all three full-screen formats.
inline SScriptedAdapter TypicalAdapter() {
    SScriptedAdapter a;
    a.modes[D3DFMT_X8R8G8B8] = {Mode(800, 600, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_X8R8G8B8),
                                Mode(1920, 1080, D3DFMT_X8R8G8B8)};
    a.modes[D3DFMT_X1R5G5B5] = {Mode(640, 480, D3DFMT_X1R5G5B5), Mode(800, 600, D3DFMT_X1R5G5B5)};
    a.modes[D3DFMT_R5G6B5] = {Mode(800, 600, D3DFMT_R5G6B5, 60), Mode(800, 600, D3DFMT_R5G6B5, 75)};
    a.modes[D3DFMT_A8R8G8B8] = {Mode(800, 600, D3DFMT_A8R8G8B8)};  // never asked for
    a.caps[D3DDEVTYPE_HAL] = GoodCaps(D3DDEVTYPE_HAL);
    a.caps[D3DDEVTYPE_REF] = GoodCaps(D3DDEVTYPE_REF);
    a.textures = {{D3DDEVTYPE_HAL, D3DFMT_A4R4G4B4},
                  {D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8},
                  {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8},
                  {D3DDEVTYPE_REF, D3DFMT_A4R4G4B4},
                  {D3DDEVTYPE_REF, D3DFMT_A8R8G8B8}};
    // HAL: A4R4G4B4 cannot be a render target.
    a.renderTargetTextures = {{D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8},
                              {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8},
                              {D3DDEVTYPE_REF, D3DFMT_A4R4G4B4},
                              {D3DDEVTYPE_REF, D3DFMT_A8R8G8B8}};
    // HAL: 4 samples only windowed; 1 would pass but is never tried.
    a.samplesWindowed = {{D3DDEVTYPE_HAL, 0},
                         {D3DDEVTYPE_HAL, 1},
                         {D3DDEVTYPE_HAL, 2},
                         {D3DDEVTYPE_HAL, 4},
                         {D3DDEVTYPE_REF, 0}};
    a.samplesFullScreen = {
        {D3DDEVTYPE_HAL, 0}, {D3DDEVTYPE_HAL, 1}, {D3DDEVTYPE_HAL, 2}, {D3DDEVTYPE_REF, 0}};
    return a;
}

}  // namespace TestSupport
