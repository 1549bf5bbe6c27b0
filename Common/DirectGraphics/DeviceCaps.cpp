/*
 * Enumerate builds one CDeviceInfo per Direct3D adapter: InrEnumerateModes fills its HAL and REF
 * mode lists, then the caps of both device types are read, and the entry is kept only if one of
 * the two is accepted. The lists grow through find-or-append calls, so repeated reports of one
 * format merge into one mode. The queries on the finished entries read only these stored results
 * and do not ask Direct3D again. The filter functions all work from one constant table, addressed
 * by filter index.
 */
#include "Common/DirectGraphics/DeviceCaps.h"

#include <algorithm>
#include <iterator>

#include "Lib/app/Log.h"

namespace {

// A row holds both the test and the result of a filter: IsFilterSupported compares the needed caps
// and the minimum anisotropy, and GetFilterStates hands out the last three values.
struct SFilter {
    const WCHAR* name;
    const WCHAR* nameJa;
    DWORD neededCaps;
    DWORD minAnisotropy;  // 0: not asked
    DWORD magnification;
    DWORD minification;
    DWORD maxAnisotropy;
};

// The anisotropic rows magnify linearly and use anisotropy only for minification, so the device
// needs both of these bits.
constexpr DWORD kAnisotropicCaps = D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC;

// The position in the table is the filter index, so the rows must stay in the order that the
// header gives for the indexes.
constexpr SFilter kFilters[FILTER_INDEX_COUNT] = {
    {u"Point", u"なし", D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT, 0, D3DTEXF_POINT,
     D3DTEXF_POINT, 1},
    {u"Linear", u"バイリニア", D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR, 0, D3DTEXF_LINEAR,
     D3DTEXF_LINEAR, 1},
    {u"Anisotropic x2", u"異方性 x2", kAnisotropicCaps, 2, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 2},
    {u"Anisotropic x4", u"異方性 x4", kAnisotropicCaps, 4, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 4},
    {u"Anisotropic x8", u"異方性 x8", kAnisotropicCaps, 8, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 8},
    {u"Anisotropic x16", u"異方性 x16", kAnisotropicCaps, 16, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 16},
    {u"Anisotropic x32", u"異方性 x32", kAnisotropicCaps, 32, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC, 32},
};

// The full-screen formats in the order they are enumerated.
constexpr D3DFORMAT kFullScreenFormats[] = {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
// Texture formats tried for every mode, in order.
constexpr D3DFORMAT kTextureFormats[] = {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8};
// This also sizes the name table in MultiSampleName, which needs one entry for each value from 0
// to 16.
constexpr DWORD kMaxMultiSample = 16;

// Rank of a full-screen format, lower is better; -1 for a format that never counts.
int FullScreenRank(D3DFORMAT format) {
    // The ranks must stay below 3, the value GetPreferredFullScreenFormat starts from; a format
    // ranked 3 or higher would never be chosen there.
    switch (format) {
        case D3DFMT_X8R8G8B8:
            return 0;
        case D3DFMT_R5G6B5:
            return 1;
        case D3DFMT_X1R5G5B5:
            return 2;
        default:
            return -1;
    }
}

void AddTextureFormats(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, D3DFORMAT modeFormat,
                       CDeviceModeInfo* mode) {
    for (D3DFORMAT format : kTextureFormats) {
        // A format must pass twice, as a plain texture (usage 0) and as a render target; one that
        // can only be sampled is not listed.
        if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, modeFormat, 0, D3DRTYPE_TEXTURE, format)) &&
            SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, modeFormat, D3DUSAGE_RENDERTARGET,
                                             D3DRTYPE_TEXTURE, format))) {
            mode->AddTextureFormat(format);
        }
    }
}

void AddMultiSampleTypes(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, D3DFORMAT modeFormat,
                         CDeviceModeInfo* mode) {
    // The values are tried in rising order, so 0 (no multisampling), if usable, is the first type
    // a new mode gets. Value 1 is skipped because it is D3DMULTISAMPLE_NONMASKABLE, not a sample
    // count.
    for (DWORD samples = 0; samples <= kMaxMultiSample; ++samples) {
        if (samples == D3DMULTISAMPLE_NONMASKABLE) continue;
        const auto ms = static_cast<D3DMULTISAMPLE_TYPE>(samples);
        bool usable = true;
        // Four answers are combined: the mode's format and the D16 depth format, each windowed and
        // full-screen. One failure keeps `usable` false for the rest of the loop, and the && then
        // skips the remaining calls. A type that works only windowed is therefore left out, even
        // for the windowed mode entry.
        for (BOOL windowed : {TRUE, FALSE}) {
            usable =
                usable &&
                SUCCEEDED(
                    d3d->CheckDeviceMultiSampleType(adapter, type, modeFormat, windowed, ms, nullptr)) &&
                SUCCEEDED(d3d->CheckDeviceMultiSampleType(adapter, type, D3DFMT_D16, windowed, ms, nullptr));
        }
        if (usable) mode->AddMultiSampleType(ms);
    }
}

}  // namespace

bool IsFilterSupported(DWORD index, DWORD textureFilterCaps, DWORD maxAnisotropy) {
    if (index >= FILTER_INDEX_COUNT) return false;
    const SFilter& filter = kFilters[index];
    // Every needed bit must be set, not just one of them. With linear and anisotropic caps and a
    // maximum anisotropy of 8, indexes 2 to 4 pass and 5 and 6 fail. Caps of 0, which an entry
    // keeps when a device type's caps could not be read, fail every row, Point included.
    return (textureFilterCaps & filter.neededCaps) == filter.neededCaps &&
           maxAnisotropy >= filter.minAnisotropy;
}

HRESULT GetFilterStates(DWORD index, DWORD* magnification, DWORD* minification, DWORD* maxAnisotropy) {
    // Only the arguments are checked here, not whether the device can do the filter; that is the
    // question IsFilterSupported answers.
    if (index >= FILTER_INDEX_COUNT || !magnification || !minification || !maxAnisotropy) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return E_INVALIDARG;
    }
    *magnification = kFilters[index].magnification;
    *minification = kFilters[index].minification;
    *maxAnisotropy = kFilters[index].maxAnisotropy;
    return S_OK;
}

const WCHAR* DeviceTypeName(DWORD type) {
    switch (type) {
        case D3DDEVTYPE_HAL:
            return u"HAL";
        case D3DDEVTYPE_REF:
            return u"REF";
        case D3DDEVTYPE_SW:
            return u"SW";
        default:
            return u"unknown";
    }
}

const WCHAR* FormatDepthName(DWORD format) {
    // The names count the storage bits of a pixel, unused ones included: X8R8G8B8 is 32 bit and
    // X1R5G5B5 is 16 bit.
    switch (format) {
        case D3DFMT_R8G8B8:
            return u"24 bit";
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return u"32 bit";
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A4R4G4B4:
            return u"16 bit";
        default:
            return u"unknown";
    }
}

const WCHAR* PoolName(DWORD pool) {
    switch (pool) {
        case D3DPOOL_DEFAULT:
            return u"Default";
        case D3DPOOL_MANAGED:
            return u"Managed";
        case D3DPOOL_SYSTEMMEM:
            return u"SystemMem";
        case D3DPOOL_SCRATCH:
            return u"Scratch";
        default:
            return u"unknown";
    }
}

const WCHAR* MultiSampleName(DWORD type) {
    // The array is indexed by the enum value itself, so slot 1 has to stay filled for 2 to land on
    // "x2".
    static constexpr const WCHAR* kNames[kMaxMultiSample + 1] = {
        u"なし", u"Unknown", u"x2",  u"x3",  u"x4",  u"x5",  u"x6",  u"x7",  u"x8",
        u"x9",   u"x10",     u"x11", u"x12", u"x13", u"x14", u"x15", u"x16",
    };
    return type <= kMaxMultiSample ? kNames[type] : u"Unknown";
}

const WCHAR* FilterName(DWORD index) {
    return index < FILTER_INDEX_COUNT ? kFilters[index].name : u"unknown";
}

const WCHAR* FilterNameJa(DWORD index) {
    return index < FILTER_INDEX_COUNT ? kFilters[index].nameJa : u"unknown";
}

// ---- CDeviceModeInfo ----

D3DFORMAT CDeviceModeInfo::GetTextureFormat(DWORD index) const {
    if (index >= m_textureFormats.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return D3DFMT_UNKNOWN;
    }
    return m_textureFormats[index];
}

INT CDeviceModeInfo::FindTextureFormat(D3DFORMAT format) const {
    auto it = std::find(m_textureFormats.begin(), m_textureFormats.end(), format);
    return it == m_textureFormats.end() ? -1 : static_cast<INT>(it - m_textureFormats.begin());
}

void CDeviceModeInfo::AddTextureFormat(D3DFORMAT format) {
    // Direct3D reports a display size once per refresh rate, and the enumeration offers the same
    // texture formats each time; without this test the list would fill with duplicates.
    if (FindTextureFormat(format) < 0) m_textureFormats.push_back(format);
}

D3DMULTISAMPLE_TYPE CDeviceModeInfo::GetMultiSampleType(DWORD index) const {
    if (index >= m_multiSampleTypes.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return D3DMULTISAMPLE_NONE;
    }
    return m_multiSampleTypes[index];
}

INT CDeviceModeInfo::FindMultiSampleType(D3DMULTISAMPLE_TYPE type) const {
    auto it = std::find(m_multiSampleTypes.begin(), m_multiSampleTypes.end(), type);
    return it == m_multiSampleTypes.end() ? -1 : static_cast<INT>(it - m_multiSampleTypes.begin());
}

void CDeviceModeInfo::AddMultiSampleType(D3DMULTISAMPLE_TYPE type) {
    // Repeated display modes offer the same types again, just as with the texture formats.
    if (FindMultiSampleType(type) < 0) m_multiSampleTypes.push_back(type);
}

// ---- CDeviceInfo ----

bool CDeviceInfo::IsHalFilterSupported(DWORD index) const {
    return IsFilterSupported(index, m_halFilterCaps, m_halMaxAnisotropy);
}

bool CDeviceInfo::IsRefFilterSupported(DWORD index) const {
    return IsFilterSupported(index, m_refFilterCaps, m_refMaxAnisotropy);
}

bool CDeviceInfo::IsPixelShaderOk(DWORD type) const {
    // The && binds tighter than the ?:, so the REF flag counts only when the type is REF, and any
    // type other than these two gives false. The next two methods follow the same pattern.
    return type == D3DDEVTYPE_HAL ? m_halPixelShader : type == D3DDEVTYPE_REF && m_refPixelShader;
}

bool CDeviceInfo::IsVertexShaderOk(DWORD type) const {
    return type == D3DDEVTYPE_HAL ? m_halVertexShader : type == D3DDEVTYPE_REF && m_refVertexShader;
}

bool CDeviceInfo::CanMipMap(DWORD type) const {
    return type == D3DDEVTYPE_HAL ? m_halMipMaps : type == D3DDEVTYPE_REF && m_refMipMaps;
}

CDeviceInfo::ModeList* CDeviceInfo::GetModeList(DWORD type) {
    // The lookup and its log line exist only in the const overload. Casting const away is valid
    // because this object is not const itself.
    return const_cast<ModeList*>(static_cast<const CDeviceInfo*>(this)->GetModeList(type));
}

const CDeviceInfo::ModeList* CDeviceInfo::GetModeList(DWORD type) const {
    if (type == D3DDEVTYPE_HAL) return &m_halModes;
    if (type == D3DDEVTYPE_REF) return &m_refModes;
    Log(SRC_LOC, LOG_ERROR, u"error");
    return nullptr;
}

DWORD CDeviceInfo::GetModeCount(DWORD type) const {
    const ModeList* modes = GetModeList(type);
    return modes ? static_cast<DWORD>(modes->size()) : 0;
}

CDeviceModeInfo* CDeviceInfo::GetMode(DWORD type, DWORD index) {
    return const_cast<CDeviceModeInfo*>(static_cast<const CDeviceInfo*>(this)->GetMode(type, index));
}

const CDeviceModeInfo* CDeviceInfo::GetMode(DWORD type, DWORD index) const {
    const ModeList* modes = GetModeList(type);
    if (!modes) return nullptr;
    // The index is unsigned, so a -1 from FindMode or AddMode arrives as 0xFFFFFFFF and is refused
    // here.
    if (index >= modes->size()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    // The pointer goes into the vector, so an AddMode that appends to the same list can invalidate
    // it.
    return &(*modes)[index];
}

INT CDeviceInfo::FindMode(DWORD type, D3DFORMAT format, bool fullScreen) const {
    const ModeList* modes = GetModeList(type);
    if (!modes) return -1;
    for (size_t i = 0; i < modes->size(); ++i) {
        const CDeviceModeInfo& mode = (*modes)[i];
        // The flag is part of the key: on an X8R8G8B8 desktop that format can be listed twice,
        // once for windowed use and once for full-screen.
        if (mode.GetFormat() == format && mode.IsFullScreen() == fullScreen) return static_cast<INT>(i);
    }
    return -1;
}

INT CDeviceInfo::AddMode(DWORD type, D3DFORMAT format, bool fullScreen) {
    ModeList* modes = GetModeList(type);
    if (!modes) return -1;
    const INT found = FindMode(type, format, fullScreen);
    if (found >= 0) return found;
    modes->emplace_back(format, fullScreen);
    return static_cast<INT>(modes->size()) - 1;
}

bool CDeviceInfo::HasFullScreenMode(DWORD type) const {
    // The type is tested here instead of through GetModeList, so another type answers false
    // without a log line.
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF) return false;
    const ModeList& modes = type == D3DDEVTYPE_HAL ? m_halModes : m_refModes;
    return std::any_of(modes.begin(), modes.end(), [](const CDeviceModeInfo& m) { return m.IsFullScreen(); });
}

D3DFORMAT CDeviceInfo::GetPreferredFullScreenFormat(DWORD type) const {
    const ModeList* modes = GetModeList(type);
    if (!modes) return D3DFMT_UNKNOWN;
    D3DFORMAT best = D3DFMT_UNKNOWN;
    // 3 is one worse than the worst rank, so the first format that counts is taken. A list of
    // R5G6B5 followed by X8R8G8B8 moves the rank from 3 to 1 to 0 and answers X8R8G8B8.
    int bestRank = 3;
    for (const CDeviceModeInfo& mode : *modes) {
        const int rank = FullScreenRank(mode.GetFormat());
        if (rank >= 0 && rank < bestRank) {
            best = mode.GetFormat();
            bestRank = rank;
        }
    }
    return best;
}

// ---- CDeviceInfoList ----

HRESULT CDeviceInfoList::Enumerate(IDirect3D9* d3d, DWORD width, DWORD height, DWORD minPixelShaderVersion,
                                   DWORD minVertexShaderVersion, DeviceCapsAcceptFunc accept,
                                   DWORD userValue) {
    // The list is emptied before the null check, so a call without a Direct3D object still drops
    // the old entries. As the result is S_OK even then, the count is what tells whether anything
    // was found.
    m_infos.clear();
    if (!d3d) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return S_OK;
    }
    const UINT adapterCount = d3d->GetAdapterCount();
    for (UINT adapter = 0; adapter < adapterCount; ++adapter) {
        // Each adapter starts from a fresh entry that joins the list only at the end of the loop,
        // so a `continue` leaves nothing half filled behind.
        CDeviceInfo info;
        D3DADAPTER_IDENTIFIER9 identifier{};
        D3DDISPLAYMODE desktop{};
        if (FAILED(d3d->GetAdapterIdentifier(adapter, 0, &identifier))) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            continue;
        }
        d3d->GetAdapterDisplayMode(adapter, &desktop);
        // This has to be set before InrEnumerateModes runs, which takes the windowed format from
        // the entry.
        info.m_desktopFormat = desktop.Format;
        if (!InrEnumerateModes(d3d, adapter, width, height, &info)) {
            Log(SRC_LOC, LOG_ERROR, u"error");
            continue;
        }
        info.m_adapter = static_cast<INT>(adapter);
        info.m_identifier = identifier;

        D3DCAPS9 caps{};
        // If the caps cannot be read, the HAL flags stay false and its caps 0, so the adapter can
        // then be kept only for REF.
        if (d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps) == D3D_OK) {
            info.m_halUsable = !accept || accept(&caps, userValue);
            info.m_halFilterCaps = caps.TextureFilterCaps;
            info.m_halMaxAnisotropy = caps.MaxAnisotropy;
            info.m_hardwareTnL = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
            // Direct3D codes shader versions so that a later one is the larger number: 3.0 is
            // 0xFFFF0300 and 2.0 is 0xFFFF0200. A plain comparison works as long as the caller's
            // minimum uses the same coding.
            info.m_halPixelShader = caps.PixelShaderVersion >= minPixelShaderVersion;
            info.m_halVertexShader = caps.VertexShaderVersion >= minVertexShaderVersion;
            info.m_halMipMaps = (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
        }
        // Zeroing the structure again keeps HAL values from carrying over into the REF query.
        caps = D3DCAPS9{};
        if (d3d->GetDeviceCaps(adapter, D3DDEVTYPE_REF, &caps) == D3D_OK) {
            info.m_refUsable = !accept || accept(&caps, userValue);
            info.m_refFilterCaps = caps.TextureFilterCaps;
            info.m_refMaxAnisotropy = caps.MaxAnisotropy;
            info.m_refPixelShader = caps.PixelShaderVersion >= minPixelShaderVersion;
            info.m_refVertexShader = caps.VertexShaderVersion >= minVertexShaderVersion;
            info.m_refMipMaps = (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
        }
        // Skipped adapters leave no gap: if adapter 0 is refused and adapter 1 accepted, adapter 1
        // sits at index 0. A list index is therefore not an adapter ordinal, and FindByAdapter has
        // to search for the stored one.
        if (info.m_halUsable || info.m_refUsable) m_infos.push_back(info);
    }
    return S_OK;
}

bool CDeviceInfoList::InrEnumerateModes(IDirect3D9* d3d, UINT adapter, DWORD width, DWORD height,
                                        CDeviceInfo* info) {
    const D3DFORMAT desktopFormat = info->m_desktopFormat;
    // Entry 0 is the desktop format for windowed use; the others are full-screen formats.
    D3DFORMAT formats[1 + std::size(kFullScreenFormats)] = {desktopFormat};
    std::copy(std::begin(kFullScreenFormats), std::end(kFullScreenFormats), formats + 1);

    for (size_t entry = 0; entry < std::size(formats); ++entry) {
        const D3DFORMAT format = formats[entry];
        const bool fullScreen = entry != 0;
        const UINT modeCount = d3d->GetAdapterModeCount(adapter, format);
        for (UINT i = 0; i < modeCount; ++i) {
            D3DDISPLAYMODE mode{};
            if (FAILED(d3d->EnumAdapterModes(adapter, format, i, &mode))) continue;
            // Only full-screen modes must match the requested size; a window does not change the
            // display mode, so the desktop format is taken at any size.
            if (fullScreen && (mode.Width != width || mode.Height != height)) continue;
            // The conversion is asked for HAL only, but a failure skips the mode for REF as well.
            if (FAILED(d3d->CheckDeviceFormatConversion(adapter, D3DDEVTYPE_HAL, format, format))) {
                Log(SRC_LOC, LOG_REPORT, u"adapter=%u, fomrt=%u(%s) : StretchRect not available.\n", adapter,
                    static_cast<DWORD>(format), FormatDepthName(mode.Format));
                continue;
            }
            for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
                // AddMode answers the existing position when the format was seen before, so two
                // refresh rates of one size share one mode. The pointer is used up before the next
                // AddMode on that list, which could move its elements.
                CDeviceModeInfo* modeInfo = info->GetMode(type, info->AddMode(type, mode.Format, fullScreen));
                if (!modeInfo) {
                    Log(SRC_LOC, LOG_ERROR, u"error");
                    continue;
                }
                AddTextureFormats(d3d, adapter, type, mode.Format, modeInfo);
                AddMultiSampleTypes(d3d, adapter, type, mode.Format, modeInfo);
            }
        }
    }
    return true;
}

CDeviceInfo* CDeviceInfoList::GetDeviceInfo(DWORD index) {
    if (index >= m_infos.size()) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return nullptr;
    }
    return &m_infos[index];
}

CDeviceInfo* CDeviceInfoList::FindByAdapter(INT adapter) {
    for (CDeviceInfo& info : m_infos) {
        if (info.GetAdapter() == adapter) return &info;
    }
    return nullptr;
}
