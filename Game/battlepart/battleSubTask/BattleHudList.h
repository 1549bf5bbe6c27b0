// One frame of a battle head-up display as the list of what it puts, in drawing order: quads of the
// battle's textures (or plain ones), each blended normally or additively, and text labels. A
// display lays its frame out into the list and draws it in the battle's scene bracket, so that
// what it shows can be read before it is drawn. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "Game/battlepart/battleSubTask/BattleHudChar.h"
#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"

class CBattleTextLabel;
class CTween;

enum class EHudBlend : BYTE { Normal, Add };

struct SHudItem {
    SBattleQuadItem quad;  // a label's place, colour and alpha
    EHudBlend blend = EHudBlend::Normal;
    CBattleTextLabel* label = nullptr;  // a label, drawn with its text
    const WCHAR* text = nullptr;
};

class CBattleHudList {
public:
    void Clear() { items.clear(); }
    // The source rectangle of the texture as a w x h quad (stretched when the sizes differ), in
    // the colour 0xAARRGGBB.
    void Sprite(CTexture* texture, INT x, INT y, INT w, INT h, const RECT& source, DWORD argb,
                EHudBlend blend = EHudBlend::Normal);
    // A record cut, not scaled: the width w of the source from its left edge (none at 0 or less).
    void Cut(CTexture* texture, INT x, INT y, INT w, INT h, const RECT& source, DWORD argb);
    // A plain quad of the colour.
    void Plain(INT x, INT y, INT w, INT h, DWORD argb);
    void Label(CBattleTextLabel* label, INT x, INT y, const WCHAR* text, INT alpha, DWORD rgb);
    // The glyphs a digit layout places, in the colour.
    void Digits(const CDigitSprite& digits, CTexture* texture, const SDigitLayout& layout, DWORD argb);

    // Draws the items in order, each run of quads of one blending as one list; normal blending and
    // white vertex colours after. The first failure ends the drawing and is answered.
    HRESULT Draw() const;

    std::vector<SHudItem> items;

private:
    mutable std::vector<SBattleQuadItem> m_Run;  // kept, so that a frame allocates nothing
};

struct STaskResult;

// A display's draw function's frame: the list laid out afresh by `layout`, then drawn in the
// battle's scene bracket. A failure is reported ("Error." under the title) and answers the error
// result.
STaskResult DrawBattleHudFrame(CBattleHudList* list, const std::function<HRESULT(CBattleHudList*)>& layout,
                               const WCHAR* title = u"");

// Records of "Btl_Digit.png" that several panels cut: the HP bar (full and tinted), the gauge bar
// (full and tinted), and the ready glow over a gauge.
constexpr RECT HUD_HP_FULL_SOURCE{0, 40, 204, 48};
constexpr RECT HUD_HP_TINTED_SOURCE{0, 32, 204, 40};
constexpr RECT HUD_GAUGE_FULL_SOURCE{0, 56, 132, 64};
constexpr RECT HUD_GAUGE_TINTED_SOURCE{0, 48, 132, 56};
constexpr RECT HUD_GLOW_SOURCE{0, 164, 144, 182};
constexpr RECT HUD_FACE_SOURCE{0, 0, 64, 64};  // of a face or icon picture
constexpr DWORD HUD_GAIN = 0xFF80FF80;
constexpr DWORD HUD_LOSS = 0xFFFF8080;
constexpr DWORD HUD_GREY = 0xFF808080;

// A skill's growth colour, given as blue-green-red, as an opaque 0xAARRGGBB.
constexpr DWORD BattleBgrToArgb(DWORD bgr) {
    return 0xFF000000 | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

// A fighter's face (64 x 64) in the colour and, unless it is down, its flash over it: red while a
// hit shakes it, else white at its blink alpha while it has the turn. Nothing without a face.
void AddBattleFace(CBattleHudList* list, CBattleChar* character, INT x, INT y, DWORD argb);

// The large digits of "Btl_Digit.png" that the panels count with: 0-9 20 x 16 at x 20 d of row 0,
// advancing 16, and the suffix glyph (200, 0) advancing 19.
CDigitSprite MakeBattlePanelDigits();

// A fighter's action gauge as the panels show it: the progress towards the target (the active
// gauge while ready), counted by a running counter, with a pending change previewed. A gain shows
// its bar beyond the main one; a loss shortens the main bar, whose colour then follows the share
// that remains.
struct SBattleGaugeView {
    LONG progress = 0;  // L, before the preview
    LONG shown = 0;     // L + P, limited to 0..target
    LONG target = 0;    // G
    INT preview = 0;    // P
    float fill = 0;     // of the progress
    float previewRatio = 0;
    float mainRatio = 0;
    DWORD barColour = 0;
};
SBattleGaugeView GetBattleGaugeView(const CBattleChar* character, const CTween* counter, INT preview);
