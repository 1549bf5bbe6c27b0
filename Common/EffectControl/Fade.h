// The colour fade: one colour over the whole screen whose opacity runs from clear to opaque (fade
// out) or back (fade in) over a time, then stays at its final opacity until the owner ends the
// task or starts the fade again in the same slot. It captures nothing. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CTWrok_Fade : public ITaskWork {
public:
    CTaskInfo* m_pTask = nullptr;
    DWORD m_Duration = 1;
    COLORREF m_Color = 0;
    INT m_StartLevel = 0;
    INT m_Delta = 255;
    DWORD m_BlendMode = 0;
    DWORD m_Elapsed = 0;
    BYTE m_Level = 0;
    bool m_Hold = false;

    // The opacity at the elapsed time.
    void UpdateLevel();
};

constexpr DWORD FADE_IMMEDIATE_DRAW_PRIORITY = 0xFFFFFFF0;

// Starts, or restarts, the fade in the slot: duration 0 shows the final opacity in the first frame,
// above 30000 ms runs 30000 ms. A blend mode above 6 is E_INVALIDARG (logged) and makes no task.
HRESULT StartFade(CTaskInfo** slot, CTaskInfo* parent, DWORD duration, COLORREF color, bool fadeIn,
                  DWORD blendMode, DWORD movePriority, DWORD drawPriority);
// Black over everything at once.
HRESULT StartFadeOutImmediate(CTaskInfo** slot, CTaskInfo* parent);
// True while the fade's time runs; false for a null task or one that is not a fade (logged).
bool IsFadeRunning(CTaskInfo* task);
// While held, the fade's time stands still. S_FALSE for a null task.
HRESULT SetFadeHold(CTaskInfo* task, bool hold);
