// What the adapters can do, asked before the device exists: per adapter the display modes the
// engine can use for each device type (HAL and REF) with their texture formats and multisample
// types, the filter caps, the shader versions and whether the caller's capability test accepts
// the device type. Also the name tables with which dialogs and log lines show device types,
// formats, pools, multisample types and filters, and the texture-filter table.
//
// Device types other than D3DDEVTYPE_HAL and D3DDEVTYPE_REF have no modes: asking for their list,
// mode, count or index is logged and answers null, 0 or -1; the yes/no questions answer false.
#pragma once

#include <vector>

#include "Platform/gfx/D3D9.h"
#include "Platform/win/WinTypes.h"

// Texture filter indexes 0 to 6: point, linear, anisotropic x2, x4, x8, x16, x32.
constexpr DWORD FILTER_INDEX_COUNT = 7;

// Whether the caps allow the filter; false for an index of 7 or more.
bool IsFilterSupported(DWORD index, DWORD textureFilterCaps, DWORD maxAnisotropy);
// The sampler states of the filter: magnification, minification and max anisotropy.
// An index of 7 or more or a null output: logged, E_INVALIDARG, nothing written.
HRESULT GetFilterStates(DWORD index, DWORD* magnification, DWORD* minification, DWORD* maxAnisotropy);

// "HAL", "REF", "SW", else "unknown".
const WCHAR* DeviceTypeName(DWORD type);
// "24 bit", "32 bit" or "16 bit" for the display and texture formats, else "unknown".
const WCHAR* FormatDepthName(DWORD format);
// "Default", "Managed", "SystemMem", "Scratch", else "unknown".
const WCHAR* PoolName(DWORD pool);
// "なし" for none, "x2" to "x16", else "Unknown" (capital U; 1 included).
const WCHAR* MultiSampleName(DWORD type);
// The filter's name ("Point" ...) and its Japanese name ("なし" ...); else "unknown".
const WCHAR* FilterName(DWORD index);
const WCHAR* FilterNameJa(DWORD index);

// One display format of an adapter for one device type.
class CDeviceModeInfo {
public:
    CDeviceModeInfo() = default;
    CDeviceModeInfo(D3DFORMAT format, bool fullScreen) : m_format(format), m_fullScreen(fullScreen) {}
    virtual ~CDeviceModeInfo() = default;
    CDeviceModeInfo(const CDeviceModeInfo&) = default;
    CDeviceModeInfo& operator=(const CDeviceModeInfo&) = default;

    D3DFORMAT GetFormat() const { return m_format; }
    // False for the desktop format's entry (windowed use).
    bool IsFullScreen() const { return m_fullScreen; }

    // Formats usable as a texture and as a render-target texture, in the order found.
    DWORD GetTextureFormatCount() const { return static_cast<DWORD>(m_textureFormats.size()); }
    // Out of range: logged, 0.
    D3DFORMAT GetTextureFormat(DWORD index) const;
    // Position, -1 when absent.
    INT FindTextureFormat(D3DFORMAT format) const;
    // Appends the format unless it is listed.
    void AddTextureFormat(D3DFORMAT format);

    // Types usable windowed and full-screen with the mode's format and D16, in the order found.
    DWORD GetMultiSampleTypeCount() const { return static_cast<DWORD>(m_multiSampleTypes.size()); }
    // Out of range: logged, 0.
    D3DMULTISAMPLE_TYPE GetMultiSampleType(DWORD index) const;
    // Position, -1 when absent.
    INT FindMultiSampleType(D3DMULTISAMPLE_TYPE type) const;
    // Appends the type unless it is listed.
    void AddMultiSampleType(D3DMULTISAMPLE_TYPE type);

private:
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    bool m_fullScreen = false;
    std::vector<D3DFORMAT> m_textureFormats;
    std::vector<D3DMULTISAMPLE_TYPE> m_multiSampleTypes;
};

// One adapter: its identifier, desktop format, modes and caps per device type.
class CDeviceInfo {
public:
    using ModeList = std::vector<CDeviceModeInfo>;

    CDeviceInfo() = default;
    virtual ~CDeviceInfo() = default;
    CDeviceInfo(const CDeviceInfo&) = default;
    CDeviceInfo& operator=(const CDeviceInfo&) = default;

    // The adapter ordinal; -1 in a new entry.
    INT GetAdapter() const { return m_adapter; }
    const D3DADAPTER_IDENTIFIER9& GetIdentifier() const { return m_identifier; }
    // The format of the adapter's display mode when it was enumerated.
    D3DFORMAT GetDesktopFormat() const { return m_desktopFormat; }
    bool IsHalUsable() const { return m_halUsable; }
    bool HasHardwareTnL() const { return m_hardwareTnL; }
    bool IsRefUsable() const { return m_refUsable; }

    bool IsHalFilterSupported(DWORD index) const;
    bool IsRefFilterSupported(DWORD index) const;
    // The caps' shader versions reach the versions asked for at enumeration.
    bool IsPixelShaderOk(DWORD type) const;
    bool IsVertexShaderOk(DWORD type) const;
    bool CanMipMap(DWORD type) const;

    ModeList* GetModeList(DWORD type);
    const ModeList* GetModeList(DWORD type) const;
    DWORD GetModeCount(DWORD type) const;
    // Null (logged) for another type or an index at or beyond the count.
    CDeviceModeInfo* GetMode(DWORD type, DWORD index);
    const CDeviceModeInfo* GetMode(DWORD type, DWORD index) const;
    // Position of the first mode with that format and full-screen flag; -1 when absent.
    INT FindMode(DWORD type, D3DFORMAT format, bool fullScreen) const;
    // FindMode, or else appends a new mode and answers its position.
    INT AddMode(DWORD type, D3DFORMAT format, bool fullScreen);
    bool HasFullScreenMode(DWORD type) const;
    // Of all modes of the type, whatever their full-screen flag, the format that ranks best in
    // the order X8R8G8B8, R5G6B5, X1R5G5B5; other formats never count. 0 when none occurs.
    D3DFORMAT GetPreferredFullScreenFormat(DWORD type) const;

private:
    friend class CDeviceInfoList;

    ModeList m_halModes;
    ModeList m_refModes;
    INT m_adapter = -1;
    D3DADAPTER_IDENTIFIER9 m_identifier{};
    bool m_halUsable = false;
    bool m_hardwareTnL = false;
    bool m_refUsable = false;
    D3DFORMAT m_desktopFormat = D3DFMT_UNKNOWN;
    DWORD m_halFilterCaps = 0;
    DWORD m_halMaxAnisotropy = 0;
    DWORD m_refFilterCaps = 0;
    DWORD m_refMaxAnisotropy = 0;
    bool m_halPixelShader = false;
    bool m_halVertexShader = false;
    bool m_refPixelShader = false;
    bool m_refVertexShader = false;
    bool m_halMipMaps = false;
    bool m_refMipMaps = false;
};

// The caller's test of a device type's caps; userValue is passed through.
using DeviceCapsAcceptFunc = bool (*)(const D3DCAPS9* caps, DWORD userValue);

// The adapters that some device type can be used on, in adapter order.
class CDeviceInfoList {
public:
    CDeviceInfoList() = default;
    virtual ~CDeviceInfoList() = default;
    CDeviceInfoList(const CDeviceInfoList&) = delete;
    CDeviceInfoList& operator=(const CDeviceInfoList&) = delete;

    // Rebuilds the list from the Direct3D object: modes of width x height in the full-screen
    // formats X1R5G5B5, R5G6B5 and X8R8G8B8, and the desktop format for windowed use. A null
    // accept takes every device type whose caps can be read. Direct3D failures skip the adapter
    // or the mode. Always 0.
    HRESULT Enumerate(IDirect3D9* d3d, DWORD width, DWORD height, DWORD minPixelShaderVersion,
                      DWORD minVertexShaderVersion, DeviceCapsAcceptFunc accept, DWORD userValue);

    DWORD GetCount() const { return static_cast<DWORD>(m_infos.size()); }
    // Null (logged) at or beyond the count. Pointers stay valid until the next Enumerate.
    CDeviceInfo* GetDeviceInfo(DWORD index);
    // The first entry of the adapter ordinal; null when absent.
    CDeviceInfo* FindByAdapter(INT adapter);

private:
    static bool InrEnumerateModes(IDirect3D9* d3d, UINT adapter, DWORD width, DWORD height,
                                  CDeviceInfo* info);

    std::vector<CDeviceInfo> m_infos;
};

// The adapters and their modes: the boot settings fill it, the device start reads it.
extern CDeviceInfoList g_DeviceInfoList;
