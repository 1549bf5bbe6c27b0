// Transitions over the flat screen picture: cross-fade, dissolve, mosaic, scroll and slide. Each
// start function takes the owner slot, the parent (null: the current scene), the duration in ms,
// its own parameters and the draw priority, and starts as TransManager.h describes. Durations
// are clamped to 1..30000 ms (the mosaic to 10..30000). Main thread only.
#pragma once

#include "Common/EffectControl/TransManager.h"

// The previous screen thins out over the new scene.
class CTWork_Trans_CrossFade : public CTWork_TransitionBase {
public:
    DWORD m_Progress = 0;  // 0..256
};

// An additive cross-over through a brighter middle.
class CTWork_Trans_Dissolve : public CTWork_TransitionBase {
public:
    DWORD m_Level = 0;  // 0..255
    DWORD m_Half = 0;
    bool m_FirstHalf = true;
};

// The picture breaks into blocks of up to 100 pixels at half time, where it changes, and back.
class CTWork_Trans_Mosaic : public CTWork_TransitionBase {
public:
    DWORD m_Half = 5;
    DWORD m_LargestBlock = 100;
    DWORD m_Block = 1;
};

// Both pictures move together: 0 up, 1 right, 2 down, 3 left.
class CTWork_Trans_Scroll : public CTWork_TransitionBase {
public:
    DWORD m_Direction = 0;
    DWORD m_Distance = 0;
};

// One picture moves toward one of eight directions (0 up, then clockwise), the other stays.
class CTWork_Trans_Slide : public CTWork_TransitionBase {
public:
    INT m_TargetX = 0;
    INT m_TargetY = 0;
    INT m_OffsetX = 0;
    INT m_OffsetY = 0;
};

constexpr DWORD MOSAIC_DURATION_MIN = 10;

HRESULT StartTransCrossFade(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD drawPriority);
HRESULT StartTransDissolve(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD drawPriority);
HRESULT StartTransMosaic(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD drawPriority);
// Direction modulo 4; the distance at most the screen's extent along it (0xFFFFFFFF: all of it).
HRESULT StartTransScroll(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD direction, DWORD distance,
                         DWORD drawPriority);
// Direction modulo 8. In: the new scene enters from that side; out: the previous screen leaves
// toward it.
HRESULT StartTransSlideIn(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD direction,
                          DWORD drawPriority);
HRESULT StartTransSlideOut(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, DWORD direction,
                           DWORD drawPriority);
