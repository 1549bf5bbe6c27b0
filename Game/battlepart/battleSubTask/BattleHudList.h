// One frame of a battle head-up display as the list of what it puts, in drawing order: quads of the
// battle's textures (or plain ones), each blended normally or additively, and text labels. A
// display lays its frame out into the list and draws it in the battle's scene bracket, so that
// what it shows can be read before it is drawn. Main thread only.
#pragma once

#include <vector>

#include "Game/battlepart/battlecommon/BattleQuadDraw.h"

class CBattleTextLabel;
class CDigitSprite;
struct SDigitLayout;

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
