/*
 * Stores the parsed description of a window skin and works out positions, opacities and page waits
 * from it. A CSkinInfo owns three CWindowSkinInfo objects, and its part records point at them, so
 * Reset and CopyFrom must aim those pointers at the object's own members. Layers are kept by value
 * in one list of two record types and handed out through their common base, with the kind telling
 * them apart. Setters that can refuse a value do so before storing anything.
 */
#include "Common/WindowControl/SkinInfo.h"

#include <cstring>
#include <new>
#include <string>

#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Common/SystemOption/SystemInf.h"
#include "Lib/app/Log.h"

namespace AdvWindow {

// Works on one axis, and the result is not clamped to the span. For a span of 10 to 31 and an
// offset of 5, Begin gives 15, Center gives 10 + 10 + 5 = 25 because half of 21 is cut to 10, and
// End gives 36.
LONG CalcAnchoredPos(LONG start, LONG end, const SSkinAnchor& anchor) {
    switch (anchor.mode) {
        case SKIN_ANCHOR_BEGIN:
            return start + anchor.offset;
        case SKIN_ANCHOR_CENTER:
            return start + (end - start) / 2 + anchor.offset;
        case SKIN_ANCHOR_END:
            return end + anchor.offset;
        default:
            Log(SRC_LOC, LOG_ERROR, u"error : mode=%u", anchor.mode);
            return start + anchor.offset;
    }
}

// Values 0 and 1 are selectors, so fixed opacities are shifted up by 2: 2 gives 0, 130 gives 128,
// 257 gives 255. The selectors must be tested first, since they also lie below the limit and the
// subtraction would wrap for them.
BYTE ChooseSkinOpacity(DWORD value, BYTE base, BYTE frame) {
    if (value == SKIN_OPACITY_BASE) return base;
    if (value == SKIN_OPACITY_FRAME) return frame;
    if (value < SKIN_OPACITY_LIMIT) return static_cast<BYTE>(value - SKIN_OPACITY_FIXED);
    return 255;
}

// Fields not named here start at 0. The negative page feed times make GetPageFeedTime fall back to
// the player's settings.
SSkinTextInfo DefaultSkinTextInfo() {
    SSkinTextInfo info{};
    info.textFontSize = 1;
    info.rubyFontSize = 1;
    info.charFeedTime = -1;
    info.pageFeedTimeBase = -1;
    info.pageFeedTimePerChar = -1;
    return info;
}

SVariableLayerInfo NewVariableLayerInfo() {
    SVariableLayerInfo layer{};
    layer.kind = SKIN_LAYER_VARIABLE;
    layer.maxSize = {-1, -1};
    layer.minSize = {-1, -1};
    return layer;
}

SFixedLayerInfo NewFixedLayerInfo() {
    SFixedLayerInfo layer{};
    // Must be set, because a zeroed record would carry the kind of a Variable layer.
    layer.kind = SKIN_LAYER_FIXED;
    return layer;
}

// ---- CWindowSkinInfo

CWindowSkinInfo::CWindowSkinInfo() : m_Text(DefaultSkinTextInfo()) {}

CWindowSkinInfo::~CWindowSkinInfo() = default;

void CWindowSkinInfo::SetMinSize(const SIZE* size) {
    m_MinSize = size ? *size : SIZE{-1, -1};
}

void CWindowSkinInfo::SetMaxSize(const SIZE* size) {
    m_MaxSize = size ? *size : SIZE{-1, -1};
}

HRESULT CWindowSkinInfo::SetDefaultSize(const SIZE* size) {
    if (!size) {
        m_DefaultSize = {100, 100};
        return S_OK;
    }
    // Zero is accepted, and a refused size leaves the stored one as it was.
    if (size->cx < 0 || size->cy < 0)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : cx=%d, cy=%d", size->cx, size->cy);
    m_DefaultSize = *size;
    return S_OK;
}

HRESULT CWindowSkinInfo::GetDefaultSize(SIZE* out) const {
    if (!out) return LogAndPass(SRC_LOC, E_INVALIDARG);
    *out = m_DefaultSize;
    return S_OK;
}

HRESULT CWindowSkinInfo::SetTextInfo(const SSkinTextInfo* info) {
    if (!info) return LogAndPass(SRC_LOC, E_INVALIDARG);
    m_Text = *info;
    return S_OK;
}

HRESULT CWindowSkinInfo::GetTextInfo(SSkinTextInfo* out) const {
    if (!out) return LogAndPass(SRC_LOC, E_INVALIDARG);
    *out = m_Text;
    return S_OK;
}

// The kind decides which full record is read from the pointer, so it must match the real type of
// the object: a bare SSkinLayerInfo would be read past its end. The copy belongs to this list, and
// the caller keeps its own record.
HRESULT CWindowSkinInfo::AddLayer(const SSkinLayerInfo* layer) {
    if (!layer) return LogAndPass(SRC_LOC, E_INVALIDARG);
    try {
        if (layer->kind == SKIN_LAYER_VARIABLE) {
            m_Layers.emplace_back(*static_cast<const SVariableLayerInfo*>(layer));
        } else if (layer->kind == SKIN_LAYER_FIXED) {
            m_Layers.emplace_back(*static_cast<const SFixedLayerInfo*>(layer));
        } else {
            return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : kind=%u", layer->kind);
        }
    } catch (const std::bad_alloc&) {
        return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    }
    return S_OK;
}

HRESULT CWindowSkinInfo::CopyFrom(const CWindowSkinInfo* other) {
    if (!other) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // Without this test, copying a skin window onto itself would clear the layers it is about to
    // copy.
    if (other == this) return S_OK;
    ClearLayers();
    m_MaxSize = other->m_MaxSize;
    m_MinSize = other->m_MinSize;
    m_DefaultSize = other->m_DefaultSize;
    m_Text = other->m_Text;
    try {
        // If memory runs out here, the sizes and text are already the other window's and the
        // former layers are gone, so a failed copy does not restore the old state.
        m_Layers = other->m_Layers;
    } catch (const std::bad_alloc&) {
        return LogAndPass(SRC_LOC, E_OUTOFMEMORY);
    }
    return S_OK;
}

void CWindowSkinInfo::ClearLayers() {
    m_Layers.clear();
}

// The pointer leads into the list itself, so AddLayer, CopyFrom and ClearLayers can make it
// invalid. The lambda names its return type because both record types must come back as the same
// base pointer.
const SSkinLayerInfo* CWindowSkinInfo::GetLayer(DWORD index) const {
    if (index >= m_Layers.size()) return nullptr;
    return std::visit([](const auto& layer) -> const SSkinLayerInfo* { return &layer; }, m_Layers[index]);
}

// Each setting falls back on its own. With a base of 500, a negative per-character time and a
// player's value of 40, 10 characters give 500 + 400 = 900.
DWORD CWindowSkinInfo::GetPageFeedTime(DWORD characters) const {
    const DWORD base = m_Text.pageFeedTimeBase < 0 ? g_SystemInf.GetAutoWaitBase()
                                                   : static_cast<DWORD>(m_Text.pageFeedTimeBase);
    const DWORD perChar = m_Text.pageFeedTimePerChar < 0 ? g_SystemInf.GetAutoWaitPerChar()
                                                         : static_cast<DWORD>(m_Text.pageFeedTimePerChar);
    return base + characters * perChar;
}

// Unlike GetPageFeedTime this looks at no skin. With a system base of 1000 and 50 per character,
// 12 characters give 1600.
int CalcTextWaitTime(int count) {
    // Wraps as the settings' unsigned values do; the caller keeps pages short.
    return static_cast<int>(static_cast<DWORD>(count) * g_SystemInf.GetAutoWaitPerChar() +
                            g_SystemInf.GetAutoWaitBase());
}

// ---- CSkinInfo

CSkinInfo::CSkinInfo() {
    Reset();
}

CSkinInfo::~CSkinInfo() = default;

// Gives the plain members their first values when called from the constructor. The window infos
// themselves are not cleared here: their sizes, text and layers stay.
void CSkinInfo::Reset() {
    m_ImageSetName[0] = 0;
    m_DefaultPosition = {0, 0};
    m_MessagePart = {&m_MessageWindow};
    m_NamePart = SNameWindowSkin{};
    // The assignment above has just set this pointer to null, so it must follow it.
    m_NamePart.info = &m_NameWindow;
    m_FacePart = SFaceWindowSkin{};
    m_FacePart.info = &m_FaceWindow;
    std::memset(m_Icons, 0, sizeof m_Icons);
    std::memset(m_HiddenIcons, 0, sizeof m_HiddenIcons);
    m_Options = 0;
}

HRESULT CSkinInfo::CopyFrom(const CSkinInfo* other) {
    if (!other) return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (other == this) return S_OK;
    std::memcpy(m_ImageSetName, other->m_ImageSetName, sizeof m_ImageSetName);
    m_DefaultPosition = other->m_DefaultPosition;
    HRESULT hr = m_MessageWindow.CopyFrom(&other->m_MessageWindow);
    if (SUCCEEDED(hr)) hr = m_NameWindow.CopyFrom(&other->m_NameWindow);
    if (SUCCEEDED(hr)) hr = m_FaceWindow.CopyFrom(&other->m_FaceWindow);
    // Leaves before the part records are copied, so their pointers still aim at this skin's
    // windows even when a window copy fails.
    if (FAILED(hr)) return hr;
    m_NamePart = other->m_NamePart;
    m_FacePart = other->m_FacePart;
    // The records just copied carry pointers to the other skin's windows. Left so, they would
    // dangle once that skin is destroyed.
    m_MessagePart.info = &m_MessageWindow;
    m_NamePart.info = &m_NameWindow;
    m_FacePart.info = &m_FaceWindow;
    std::memcpy(m_Icons, other->m_Icons, sizeof m_Icons);
    std::memcpy(m_HiddenIcons, other->m_HiddenIcons, sizeof m_HiddenIcons);
    m_Options = other->m_Options;
    return S_OK;
}

HRESULT CSkinInfo::SetImageSetName(const WCHAR* name) {
    if (!name) return LogAndPass(SRC_LOC, E_INVALIDARG);
    const size_t length = std::char_traits<WCHAR>::length(name);
    if (length > SKIN_NAME_MAX) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : length=%u", length);
    // The extra element is the terminator: a name of 260 characters fills the buffer of 261
    // exactly.
    std::memcpy(m_ImageSetName, name, (length + 1) * sizeof(WCHAR));
    return S_OK;
}

namespace {

// A null anchor leaves its axis unchanged. Both modes are checked before either is stored, so a
// bad y cannot leave a new x behind.
HRESULT InrSetAnchors(SSkinAnchor* outX, SSkinAnchor* outY, const SSkinAnchor* x, const SSkinAnchor* y) {
    if ((!x && !y) || (x && x->mode > SKIN_ANCHOR_END) || (y && y->mode > SKIN_ANCHOR_END))
        return LogAndPass(SRC_LOC, E_INVALIDARG);
    if (x) *outX = *x;
    if (y) *outY = *y;
    return S_OK;
}

}  // namespace

HRESULT CSkinInfo::SetNamePosition(const SSkinAnchor* x, const SSkinAnchor* y) {
    return InrSetAnchors(&m_NamePart.positionX, &m_NamePart.positionY, x, y);
}

HRESULT CSkinInfo::SetFacePosition(const SSkinAnchor* x, const SSkinAnchor* y) {
    return InrSetAnchors(&m_FacePart.positionX, &m_FacePart.positionY, x, y);
}

HRESULT CSkinInfo::SetFaceImagePosition(const SSkinAnchor* x, const SSkinAnchor* y) {
    return InrSetAnchors(&m_FacePart.faceX, &m_FacePart.faceY, x, y);
}

HRESULT CSkinInfo::SetWaitIcon(bool iconSet, DWORD kind, const SWaitIconInfo* entry) {
    if (kind >= WAIT_ICON_KINDS || !entry) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // The highest opacity accepted is 257, a fixed 255. The image index is not checked against any
    // image set here.
    if (entry->blend >= GS_BLEND_COUNT || entry->opacity >= SKIN_OPACITY_LIMIT || entry->width < 0 ||
        entry->height < 0 || entry->frameCount == 0 || entry->frameInterval == 0) {
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : kind=%u", kind);
    }
    (iconSet ? m_Icons : m_HiddenIcons)[kind] = *entry;
    return S_OK;
}

// Hands out a copy. An icon not set since Reset comes back as zeros with a frame count of 0, which
// SetWaitIcon would refuse, so readers must allow for it.
HRESULT CSkinInfo::GetWaitIcon(bool iconSet, DWORD kind, SWaitIconInfo* out) const {
    if (kind >= WAIT_ICON_KINDS || !out) return LogAndPass(SRC_LOC, E_INVALIDARG);
    *out = (iconSet ? m_Icons : m_HiddenIcons)[kind];
    return S_OK;
}

}  // namespace AdvWindow
