// The enemy skill card of the enemy status screen: the focused enemy skill's numbers, kind,
// target range, effects and explanation, and a diagram of the battle areas A, B and C that shows
// which of them the skill reaches and how hard it hits each. All pictures come from window image 3
// of the status-window images, into which the frame has pasted the enemy's icon. The owner
// advances the blink and the area clock every frame. Main thread only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Game/StatusWindow/DigitBairitu.h"
#include "Game/StatusWindow/StatusText.h"

class CVTexture;
struct SCharSkill;

namespace StatusWindow {

class CStatusWindowResource;

constexpr DWORD ENEMY_CARD_AREA_MS = 1500;
constexpr DWORD ENEMY_CARD_BLINK_MS = 800;
constexpr DWORD ENEMY_CARD_AREAS = 3;
// Area map states.
constexpr BYTE ENEMY_AREA_UNREACHABLE = 0;
constexpr BYTE ENEMY_AREA_REACHABLE = 1;
constexpr BYTE ENEMY_AREA_USER = 2;  // the user's own area of an any-area skill
constexpr BYTE ENEMY_AREA_HIT = 3;

class CFloatWindow_Enemy {
public:
    // The multiplier drawer is ready with the card's digits.
    CFloatWindow_Enemy();
    virtual ~CFloatWindow_Enemy() = default;
    CFloatWindow_Enemy(const CFloatWindow_Enemy&) = delete;
    CFloatWindow_Enemy& operator=(const CFloatWindow_Enemy&) = delete;

    // The explanation text on the glyph buffer at offset (10, 345); clock and counter 0.
    HRESULT Setup(CTextFieldCharTextureBuffer* buffer);
    void SetPosition(INT x, INT y);
    // The blink, and the area clock: each time it passes 1500 ms, 1500 is taken off and the user
    // area moves on by one.
    void Advance(DWORD ms);
    // The user area an any-area skill shows now: the counter mod 3.
    LONG GetUserArea() const { return static_cast<LONG>(m_AreaCounter % ENEMY_CARD_AREAS); }

    // The three area states by the skill's target range (the user area counts only for any-area
    // skills).
    static void GetAreaMap(const SCharSkill* skill, BYTE* map, LONG userArea);
    // The value each area shows: the user's own area of an any-area skill the second value, areas
    // before it the first and after it the third; other ranges area k value k.
    static void GetAreaValues(const SCharSkill* skill, LONG userArea, LONG* values);
    // 0 up to 32, 1 up to 65, 2 above.
    static DWORD GetAreaLevel(LONG value);

    // Queues the card and its diagram into the sprite (its texture set to window image 3's page)
    // and draws them, then the explanation. Nothing without a resource or a skill.
    HRESULT Draw(CGsSprite* sprite, CStatusWindowResource* resource, const SCharSkill* skill, WORD alpha);
    // The card's quads alone, for a sprite whose texture the caller set.
    HRESULT AddCard(CGsSprite* sprite, const SCharSkill* skill, WORD alpha);

private:
    HRESULT InrAddDetails(CGsSprite* sprite, const SCharSkill* skill);
    HRESULT InrAddDiagram(CGsSprite* sprite, const SCharSkill* skill, WORD alpha);

    INT m_X = 0;
    INT m_Y = 0;
    CStatusText m_Text;
    CCircularBlinkMotion m_Blink;
    DWORD m_AreaClock = 0;
    DWORD m_AreaCounter = 0;
    CDigitBairitu m_Multiplier;
};

}  // namespace StatusWindow
