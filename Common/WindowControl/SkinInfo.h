// Window skins as the skin file describes them: one skin (CSkinInfo) holds the message, name and
// face windows (CWindowSkinInfo: sizes, text settings, layers), where the name and face windows
// sit, and the wait icons. Filled once while the skin file is parsed, only read afterwards.
#pragma once

#include <variant>
#include <vector>

#include "Common/WindowControl/PolyWindow.h"
#include "Platform/win/WinError.h"

namespace AdvWindow {

constexpr DWORD SKIN_NAME_MAX = 260;  // characters of a skin or image set name
// The answer of every refused row of the skin file.
constexpr HRESULT E_SKIN_BAD_ROW = MakeHr(0x8007049C);

// A placement along one axis against a span start..end.
constexpr DWORD SKIN_ANCHOR_BEGIN = 0;
constexpr DWORD SKIN_ANCHOR_CENTER = 1;
constexpr DWORD SKIN_ANCHOR_END = 2;
struct SSkinAnchor {
    DWORD mode;
    LONG offset;
};
// Begin: start + offset; Center: the middle (truncated) + offset; End: end + offset; another
// mode is logged and counts as Begin.
LONG CalcAnchoredPos(LONG start, LONG end, const SSkinAnchor& anchor);

// Opacity values: the player's setting, the frame opacity, or 2 + a fixed opacity 0..255.
constexpr DWORD SKIN_OPACITY_BASE = 0;
constexpr DWORD SKIN_OPACITY_FRAME = 1;
constexpr DWORD SKIN_OPACITY_FIXED = 2;
constexpr DWORD SKIN_OPACITY_LIMIT = 258;  // this and above: 255
// The opacity an opacity value chooses from the base and frame opacities.
BYTE ChooseSkinOpacity(DWORD value, BYTE base, BYTE frame);

constexpr DWORD SKIN_STATUS_COUNT = 8;  // Ready, Select, Hold, Disable and their Checked forms

// Text settings of a window.
struct SSkinTextInfo {
    LONG areaMargin[4];  // left, top, right, bottom
    LONG fontFace;
    SHORT textFontSize;
    SHORT textFontWeight;
    SHORT rubyFontSize;
    SHORT rubyFontWeight;
    SHORT lineSpace;
    SHORT lineHeight;  // -1: the font's own
    SHORT charSpace;
    SHORT charAline;            // 56 to 59
    SHORT charFeedTime;         // -1: the player's text speed
    SHORT pageFeedTimeBase;     // -1: the player's setting
    SHORT pageFeedTimePerChar;  // -1: the player's setting
};
// The settings of a new window info.
SSkinTextInfo DefaultSkinTextInfo();

constexpr DWORD SKIN_LAYER_VARIABLE = 0;
constexpr DWORD SKIN_LAYER_FIXED = 1;

// Layer records start with their kind.
struct SSkinLayerInfo {
    DWORD kind;
};

// A nine-slice frame whose four edges are anchored in the window.
struct SVariableLayerInfo : SSkinLayerInfo {
    SSkinAnchor areaMargin[4];  // left, top, right, bottom
    SIZE maxSize;               // -1: none
    SIZE minSize;               // -1: none
    DWORD opacity;
    DWORD blend;
    DWORD image;
    POINT statusOffset[SKIN_STATUS_COUNT];
    DWORD frame[POLY_MARGIN_COUNT];
    SPolyWindowPart parts[POLY_PART_COUNT];
};
// A cleared Variable scratch: kind 0, zeros, no size limits.
SVariableLayerInfo NewVariableLayerInfo();

// An image of fixed size whose top-left corner is anchored in the window.
struct SFixedLayerInfo : SSkinLayerInfo {
    SSkinAnchor x, y;
    DWORD opacity;
    DWORD blend;
    POINT statusOffset[SKIN_STATUS_COUNT];
    DWORD image;
    LONG srcX, srcY, width, height;
};
SFixedLayerInfo NewFixedLayerInfo();

// One window of a skin.
// The auto mode's wait for a text page of count characters when the skin sets none: count x the
// wait per character plus the base wait, both from the system settings; no clamping.
int CalcTextWaitTime(int count);

class CWindowSkinInfo {
public:
    CWindowSkinInfo();
    virtual ~CWindowSkinInfo();
    CWindowSkinInfo(const CWindowSkinInfo&) = delete;
    CWindowSkinInfo& operator=(const CWindowSkinInfo&) = delete;

    // Null stores -1 x -1.
    void SetMinSize(const SIZE* size);
    void SetMaxSize(const SIZE* size);
    // Null stores 100 x 100; a negative component is refused (E_INVALIDARG, logged).
    HRESULT SetDefaultSize(const SIZE* size);
    HRESULT GetDefaultSize(SIZE* out) const;
    HRESULT SetTextInfo(const SSkinTextInfo* info);
    HRESULT GetTextInfo(SSkinTextInfo* out) const;
    // Appends a copy of a Variable or Fixed record; another kind E_INVALIDARG, no memory
    // E_OUTOFMEMORY.
    HRESULT AddLayer(const SSkinLayerInfo* layer);
    HRESULT CopyFrom(const CWindowSkinInfo* other);
    void ClearLayers();

    DWORD GetLayerCount() const { return static_cast<DWORD>(m_Layers.size()); }
    // Null past the count.
    const SSkinLayerInfo* GetLayer(DWORD index) const;
    SIZE GetMinSize() const { return m_MinSize; }
    SIZE GetMaxSize() const { return m_MaxSize; }
    const SSkinTextInfo& TextInfo() const { return m_Text; }

    // The auto-mode wait after a page of that many characters; negative settings take the
    // player's.
    DWORD GetPageFeedTime(DWORD characters) const;

private:
    using SLayer = std::variant<SVariableLayerInfo, SFixedLayerInfo>;

    SIZE m_MaxSize{};
    SIZE m_MinSize{};
    SIZE m_DefaultSize{};
    std::vector<SLayer> m_Layers;
    SSkinTextInfo m_Text;
};

struct SMessageWindowSkin {
    CWindowSkinInfo* info;
};
struct SNameWindowSkin {
    CWindowSkinInfo* info;
    SSkinAnchor positionX, positionY;
    LONG leftMargin, rightMargin, widthMin, widthMax, height;
};
struct SFaceWindowSkin {
    CWindowSkinInfo* info;
    SSkinAnchor positionX, positionY;
    SSkinAnchor faceX, faceY;
};

// Wait icons: placement flags, kinds and the hidden-kind names' bit.
constexpr DWORD WAIT_ICON_ORIGIN_SCREEN = 0;
constexpr DWORD WAIT_ICON_ORIGIN_WINDOW = 1;
constexpr DWORD WAIT_ICON_ORIGIN_TEXT_END = 2;
constexpr DWORD WAIT_ICON_H_LEFT = 0;
constexpr DWORD WAIT_ICON_H_CENTER = 256;
constexpr DWORD WAIT_ICON_H_RIGHT = 512;
constexpr DWORD WAIT_ICON_V_TOP = 0;
constexpr DWORD WAIT_ICON_V_CENTER = 16;
constexpr DWORD WAIT_ICON_V_BOTTOM = 32;
constexpr DWORD WAIT_ICON_KINDS = 7;  // Push, Break, PageEnd, Auto, Skip, Fast, Voice
constexpr DWORD WAIT_ICON_NONE = 8;
constexpr DWORD WAIT_ICON_HIDDEN = 0x80000000;
constexpr WORD WAIT_ICON_MAX_FRAMES = 32767;

struct SWaitIconInfo {
    DWORD placement;
    SSkinAnchor x, y;
    DWORD opacity;
    DWORD blend;
    DWORD image;
    LONG srcX, srcY, width, height;
    WORD frameCount;
    WORD frameInterval;  // ms
    LONG nextCellX, nextCellY;
};

constexpr DWORD SKIN_OPTION_NAME_EXIST = 1;
constexpr DWORD SKIN_OPTION_FACE_EXIST = 2;

class CSkinInfo {
public:
    // The values of Reset.
    CSkinInfo();
    virtual ~CSkinInfo();
    CSkinInfo(const CSkinInfo&) = delete;
    CSkinInfo& operator=(const CSkinInfo&) = delete;

    void Reset();
    // The part pointers keep aiming at this skin's own window infos.
    HRESULT CopyFrom(const CSkinInfo* other);

    // E_INVALIDARG for null or more than SKIN_NAME_MAX characters.
    HRESULT SetImageSetName(const WCHAR* name);
    void SetDefaultPosition(LONG x, LONG y) { m_DefaultPosition = {x, y}; }
    void SetOptions(DWORD options) { m_Options = options; }
    // Store the anchors given; a mode above 2, or both null, is E_INVALIDARG.
    HRESULT SetNamePosition(const SSkinAnchor* x, const SSkinAnchor* y);
    HRESULT SetFacePosition(const SSkinAnchor* x, const SSkinAnchor* y);
    HRESULT SetFaceImagePosition(const SSkinAnchor* x, const SSkinAnchor* y);
    // iconSet: true for the shown set, false for the hidden one. Refused (E_INVALIDARG): a kind of
    // 7 or more, a blend of 7 or more, an opacity of 258 or more, a negative size, a frame count or
    // interval of 0.
    HRESULT SetWaitIcon(bool iconSet, DWORD kind, const SWaitIconInfo* entry);
    HRESULT GetWaitIcon(bool iconSet, DWORD kind, SWaitIconInfo* out) const;

    const WCHAR* GetImageSetName() const { return m_ImageSetName; }
    POINT GetDefaultPosition() const { return m_DefaultPosition; }
    DWORD GetOptions() const { return m_Options; }

    WCHAR m_ImageSetName[SKIN_NAME_MAX + 1];
    POINT m_DefaultPosition;
    CWindowSkinInfo m_MessageWindow;
    CWindowSkinInfo m_NameWindow;
    CWindowSkinInfo m_FaceWindow;
    SMessageWindowSkin m_MessagePart;
    SNameWindowSkin m_NamePart;
    SFaceWindowSkin m_FacePart;
    SWaitIconInfo m_Icons[WAIT_ICON_KINDS];
    SWaitIconInfo m_HiddenIcons[WAIT_ICON_KINDS];
    DWORD m_Options;
};

}  // namespace AdvWindow
