// Transitions that move the picture geometrically: the roll-flip (a picture turns about a screen
// axis in perspective), the wipe (a soft-edged front sweeping across the screen at any angle) and
// the zoom (pictures scaled about the screen centre while fading). Start functions as in
// TransFlat.h. Main thread only.
#pragma once

#include "Common/EffectControl/TransManager.h"

class CTWork_Trans_RollFlip : public CTWork_TransitionBase {
public:
    bool m_VerticalAxis = true;  // clear: turns about the horizontal axis
    bool m_TurnIn = true;        // clear: the previous screen turns away over the new scene
    float m_Angle = 0.0f;        // radians, 0..pi/2 with the elapsed time
};

class CTWork_Trans_Wipe : public CTWork_TransitionBase {
public:
    float m_Progress = 0.0f;
    float m_Angle = 0.0f;
    float m_StartX = 0.0f, m_StartY = 0.0f;
    float m_DirX = 1.0f, m_DirY = 0.0f;
    float m_EdgeX = 0.0f, m_EdgeY = 0.0f;
    float m_Travel = 0.0f;
    float m_Soft = 0.0f;
};

class CTWork_Trans_Zoom : public CTWork_TransitionBase {
public:
    float m_Amount = 0.0f;
    float m_Scale = 0.0f;
    INT m_Alpha = 0;
    float m_SecondScale = 0.0f;
    DWORD m_Easing = 0;
    DWORD m_Kind = 0;
};

constexpr DWORD WIPE_SOFT_WIDTH_MAX = 1000;
constexpr DWORD ZOOM_DURATION_MIN = 10;
constexpr float ZOOM_AMOUNT_LIMIT = 50.0f;
// Zoom mode: bits 0..11 the kind, bits 12..15 the easing.
constexpr DWORD ZOOM_KIND_MASK = 0x0FFF;
constexpr DWORD ZOOM_EASING_MASK = 0xF000;
constexpr DWORD ZOOM_EASE_IN = 0x1000;   // progress to the 5th power
constexpr DWORD ZOOM_EASE_OUT = 0x2000;  // progress to the power 0.2

// Roll-flip modes: 0 about the vertical axis, the new scene turning in over the previous screen; 1
// the same about the horizontal axis; 2 about the vertical axis, the previous screen turning away
// over the new scene; 3 the same about the horizontal axis. A mode of 4 or more is 0. The picture
// is edge-on, and unseen, when the turn begins (turn in) or ends (turn away).
constexpr DWORD ROLLFLIP_MODES = 4;
HRESULT StartTransRollFlip(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD mode,
                           DWORD drawPriority);
// The front moves along the angle (radians; 0 left to right, pi/2 top to bottom); behind it the
// new scene shows, over the soft width (at most 1000 px) the previous screen turns opaque.
HRESULT StartTransWipe(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, float angle, DWORD softWidth,
                       DWORD drawPriority);
// Kinds: 0 the new scene shrinks to normal under the fading previous screen, 1 the previous screen
// grows and fades out, 2 the previous screen grows to half time and the new scene shrinks back
// from there, 3 the new scene shrinks while the previous screen grows and fades out; a kind of 4
// or more is 0. The amount (clamped to -50..50) is the largest scale less one. A scale at or
// below one pixel's worth (1 / screen width) draws nothing.
HRESULT StartTransZoom(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD mode, float amount,
                       DWORD drawPriority);

// The source rectangle that a zoom draws at a scale about the screen centre so that it still fills
// the screen; false (nothing to draw) for a scale at or below 1 / width.
bool ZoomSourceRect(float scale, LONG width, LONG height, RECT* out);
