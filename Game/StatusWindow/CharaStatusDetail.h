// The character status screen's two memory detail windows (the equipped memory, and the memory of
// the hovered list row): an effects part with the memory's three effects and an explanation part
// with its first explanation text, both from window image 1. Also the movement rules of window 0
// and of the row that flies to the equipment slot. Main thread only.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"
#include "Game/StatusWindow/DigitBairitu.h"
#include "Game/StatusWindow/StatusText.h"
#include "Game/datachar/DataRecords.h"

class CItemData;

namespace StatusWindow {

constexpr DWORD CHARA_DETAIL_EFFECTS = 0;
constexpr DWORD CHARA_DETAIL_EXPLANATION = 1;
// The detail windows' grey for a greyed member.
constexpr DWORD CHARA_DETAIL_GREYED = 50;

// How one effect row shows: kind 0 (and a kind above 8) three dashes; kinds 3..6 a multiplier, the
// others a signed number; odd kinds (raising) green, even kinds (lowering) blue, at the grey.
struct SCharaDetailEffect {
    bool dashes;
    RECT label;  // the kind label in window image 1
    DWORD colour;
    bool multiplier;
    LONG value;  // negated for the lowering kinds
};
SCharaDetailEffect CharaDetailEffect(const SDataEffect& effect, DWORD grey);

// Window 0's part at the list slide s: from (112, 266) to (106, 400) (effects) or (106, 490)
// (explanation), reached at s = 140.
POINT CharaDetailPartPosition(DWORD part, LONG slide);

// Point i (0 the row itself, 1..3 its trail) of the row taken from list row id, `elapsed` ms into
// the slide-out: from the row's place on the open list to the equipment slot in 120 ms, each
// trail point 10 ms behind the one before.
POINT CharaFlyingRowPoint(DWORD id, DWORD elapsed, DWORD i);
// The trail's alphas, points 1..3.
inline constexpr WORD CHARA_FLYING_TRAIL_ALPHA[3] = {192, 160, 128};

class CharaStatusDetailWindow {
public:
    // The explanation's text field on the glyph buffer; a failure is logged and returned.
    HRESULT Init(CTextFieldCharTextureBuffer* glyphs);
    // The memory shown (null: the parts without contents); the explanation text is set on a change.
    void SetMemory(const CItemData* memory);
    const CItemData* GetMemory() const { return m_pMemory; }
    void SetPartPosition(DWORD part, POINT at);
    POINT GetPartPosition(DWORD part) const { return m_Parts[part < 2 ? part : 0]; }

    // The effects part into the sprite (its texture window image 1), drawn at once: background,
    // title tab, row plates, and with contents the kind labels and values, or the dashes.
    HRESULT DrawEffects(CGsSprite* sprite, CDigitBairitu* multiplier, DWORD grey, WORD alpha, bool contents);
    // The explanation part: background, title tab, and with contents the text at (13, 23).
    HRESULT DrawExplanation(CGsSprite* sprite, DWORD grey, WORD alpha, bool contents);

private:
    const CItemData* m_pMemory = nullptr;
    POINT m_Parts[2] = {{112, 266}, {112, 266}};
    CStatusText m_Text;
    bool m_TextReady = false;
};

// The detail windows' signed-number digits of window image 1 (0..9, plus, minus): 18 x 17 at
// (376 + 19 d, 754), advance 15; the multiplier drawer's point and sign parts.
extern const SSpritePart CHARA_DETAIL_DIGITS[SPRITE_NUMBER_PARTS];
extern const SSpritePart CHARA_DETAIL_POINT;
extern const SSpritePart CHARA_DETAIL_SIGN;

}  // namespace StatusWindow
