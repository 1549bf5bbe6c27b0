// The skill detail card of the skill set screen: a frame of parts from page texture 0 that folds
// vertically about each part's centre, and over it, once fully open, either the number face
// (power, second value, uses or reload bar, gauge cost, kind, target range, signed value and the
// two effects) or the text face (the skill's first explanation). The screen owns two: card 0 by
// the grid, card 1 by the list. Main thread only.
#pragma once

#include "Game/StatusWindow/DigitBairitu.h"
#include "Game/StatusWindow/ReloadBar.h"
#include "Game/StatusWindow/StatusText.h"

class CVTexture;
struct SCharSkill;

constexpr DWORD SKILL_CARD_TEXTS = 4;
constexpr DWORD SKILL_CARD_EXPLANATION = 2;  // the text field of the text face
constexpr DWORD SKILL_CARD_PARTS = 22;
constexpr INT SKILL_CARD_LIST_X = 500;  // card 1, and card 0's column
constexpr INT SKILL_CARD_LIST_Y = 420;
constexpr INT SKILL_CARD_DIMMED_X = 106;  // card 0 once the list is up
constexpr DWORD SKILL_CARD_SLIDE_MS = 150;
constexpr DWORD SKILL_CARD_OPEN_MS = 200;
constexpr INT SKILL_CARD_SLIDE_DISTANCE = 300;
constexpr float SKILL_CARD_STRIP_SCALE = 0.05f;

// Card 0 while the grid has the focus, at row-highlight time T: the strips of the new and the
// previous row slide while T <= 150 (the card folded); then the card unfolds until T = 200.
struct SSkillCardOpening {
    bool strips;       // the two strips are drawn
    INT inOffset;      // x offset of the new row's strip from the card position
    INT outOffset;     // x offset of the previous row's strip
    float scale;       // the card's vertical scale
    bool open;         // parts 1..20 and the content show
};
SSkillCardOpening GetSkillCardOpening(DWORD rowTimer);
// Card 0's vertical scale in list mode at dim value D (0..160): folding away until 80, then
// unfolding at its new place.
float GetSkillCardListScale(DWORD dim);
// Card 0's y for grid row 0..2 (48, 208, 368); the row of a grid item id (cells 18..29 and their
// info buttons 0..11), or -1 for another id.
INT GetSkillCardRowY(DWORD row);
LONG GetSkillCardRowOfItem(DWORD itemId);

class CFloatWindow_Skill {
public:
    // The reload bar and the multiplier drawer are ready with the card's tables.
    CFloatWindow_Skill();
    // Each text field without a control, registered with the screen's glyph buffer, 800 x 600 at (0, 0).
    HRESULT Setup(CTextFieldCharTextureBuffer* buffer);
    bool IsSetUp() const { return m_SetUp; }
    void SetPosition(INT x, INT y);
    INT GetX() const { return m_X; }
    INT GetY() const { return m_Y; }
    // 1 the number face, 0 the text face.
    void SetFace(BYTE face) { m_Face = face ? 1 : 0; }
    BYTE GetFace() const { return m_Face; }

    // Default style, size 14, white. E_FAIL (logged) for a field above 3.
    HRESULT SetText(DWORD field, const WCHAR* text);
    HRESULT DrawText(DWORD field, INT x, INT y, UINT alpha);
    // Field 2 gets the skill's first explanation (empty without one), drawn at (x + 16, y + 20).
    HRESULT ShowTextFace(INT x, INT y, const SCharSkill* skill, UINT alpha);

    // Queues the frame pieces about their centres with the vertical scale: piece 0 always, 21 on
    // the text face, 1..20 on the number face when fully open (4 and 5 only while uses are left).
    HRESULT AddFrame(CGsSprite* sprite, const SCharSkill* skill, float scaleY, WORD alpha) const;
    // Queues the number face of the skill at (x, y).
    HRESULT AddNumberFace(CGsSprite* sprite, INT x, INT y, const SCharSkill* skill, WORD alpha);
    // The number face drawn at once (queued, then the sprite drawn).
    HRESULT ShowNumberFace(CGsSprite* sprite, INT x, INT y, const SCharSkill* skill, WORD alpha);
    // Frame and, when fully open (scale 1) and a skill is given, the face; drawn through the sprite
    // with the page texture. Nothing without a page.
    HRESULT Draw(CGsSprite* sprite, CVTexture* page, const SCharSkill* skill, float scaleY, WORD alpha);
    // The background piece alone as a slide strip at (x, y) with the strip scale.
    HRESULT AddStrip(CGsSprite* sprite, INT x, INT y, WORD alpha) const;

    CReloadBar& GetReloadBar() { return m_ReloadBar; }

private:
    HRESULT InrAddPart(CGsSprite* sprite, DWORD part, float scaleY, WORD alpha) const;

    INT m_X = 0;
    INT m_Y = 0;
    StatusWindow::CStatusText m_Texts[SKILL_CARD_TEXTS];
    CReloadBar m_ReloadBar;
    BYTE m_Face = 1;
    CDigitBairitu m_Multiplier;
    bool m_SetUp = false;
};
