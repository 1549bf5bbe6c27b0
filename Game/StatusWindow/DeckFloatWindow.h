// The skill card of the deck screen: beside the focused cell, the skill's numbers, marks and
// effects on a card of window image 2; an empty cell shows the bare card. Main thread only.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"
#include "Game/StatusWindow/ReloadBar.h"

class CTextFieldCharTextureBuffer;
class CVTexture;
struct SCharSkill;

namespace StatusWindow {

// The number strips of window image 2 the deck screen draws with: 0 the large white digits, 1 the
// small ones, 2 the card's values.
const SSpritePart* DeckDigits(DWORD style);

class CFloatWindow_Deck {
public:
    CFloatWindow_Deck() = default;
    virtual ~CFloatWindow_Deck() = default;
    CFloatWindow_Deck(const CFloatWindow_Deck&) = delete;
    CFloatWindow_Deck& operator=(const CFloatWindow_Deck&) = delete;

    void SetPosition(INT x, INT y) {
        m_X = x;
        m_Y = y;
    }
    // E_INVALIDARG without a glyph buffer; the reload bar's pieces.
    HRESULT Setup(CTextFieldCharTextureBuffer* glyphs);
    // The card, with the details of the skill when there is one.
    HRESULT Draw(CGsSprite* sprite, CVTexture* page, const SCharSkill* skill, WORD alpha);
    INT GetX() const { return m_X; }
    INT GetY() const { return m_Y; }

private:
    HRESULT DrawDetails(CGsSprite* sprite, const SCharSkill* skill, WORD alpha);

    INT m_X = 0;
    INT m_Y = 0;
    CTextFieldCharTextureBuffer* m_pGlyphs = nullptr;
    CReloadBar m_Reload;
};

}  // namespace StatusWindow
