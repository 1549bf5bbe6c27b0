// The reload bar of the skill cards: frame, background, fill and label pictures of one page
// texture, the fill shrinking as a skill's reload counter runs down. Main thread only.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"

constexpr DWORD RELOAD_BAR_LAYERS = 4;
constexpr DWORD RELOAD_BAR_FRAME = 0;
constexpr DWORD RELOAD_BAR_BACKGROUND = 1;
constexpr DWORD RELOAD_BAR_FILL = 2;
constexpr DWORD RELOAD_BAR_LABEL = 3;

// The skill set screen's card bar; the advance is not read.
extern const SSpritePart RELOAD_BAR_CARD_LAYERS[RELOAD_BAR_LAYERS];

class CReloadBar {
public:
    // Takes the four layers in the order above; ready. E_INVALIDARG (logged) without them.
    HRESULT Init(const SSpritePart* layers);
    void SetPosition(INT x, INT y);
    void SetValue(LONG current, LONG maximum);
    void Clear() { m_Ready = 0; }
    // The fill's width: its full width x (maximum - current) / maximum, the ratio held to 0..1, so a
    // counter above the maximum shows an empty bar and a finished one a full bar; a maximum of 0 or
    // below shows an empty bar.
    INT GetFillWidth() const;
    // Queues the layers in white with the alpha into the sprite, whose texture is the caller's.
    // E_FAIL (logged) before Init; the first failing add is answered.
    HRESULT Draw(CGsSprite* sprite, WORD alpha) const;

private:
    SSpritePart m_Layers[RELOAD_BAR_LAYERS] = {};
    INT m_X = 0;
    INT m_Y = 0;
    LONG m_Maximum = 0;
    LONG m_Current = 0;
    BYTE m_Ready = 0;
};
