// The flash: one colour over the whole screen whose opacity rises, holds and falls in up to three
// timed phases, the list run a number of times; one untextured full-screen rectangle a frame. It
// draws whether or not the screen-effect option is on (its commands decide whether to start it)
// and is not kept in saves. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

class CTaskWork_Flash : public ITaskWork {
public:
    // Opacity of a phase at t ms of its d, for the maximum m.
    using PhaseFunc = DWORD (*)(DWORD t, DWORD d, DWORD m);
    static constexpr DWORD MAX_PHASES = 3;

    // A fade-in when fadeIn > 0; a hold when hold > 0 or fadeIn is 0 (so there is always a
    // phase, maybe of 0 ms); a fade-out when fadeOut > 0. Restarts from the first phase.
    void SetupFlashPhases(DWORD fadeIn, DWORD hold, DWORD fadeOut);
    // One frame of ms. A phase whose first frame already passes its end stays for that frame at its
    // end value; a phase ending otherwise shows its end value and the next starts from 0 in the
    // following frame (the excess is dropped). False once the last phase of the last repeat is
    // over: the opacity is then left as it was.
    bool FlashUpdate(DWORD ms);

    DWORD m_Color = 0;  // COLORREF
    DWORD m_MaxOpacity = 0;
    DWORD m_Blend = 0;   // as DeviceDrawFillRect takes it
    DWORD m_Repeat = 1;  // at least 1
    struct SPhase {
        DWORD duration;
        PhaseFunc func;
    };
    SPhase m_Phases[MAX_PHASES] = {};
    DWORD m_PhaseCount = 0;
    BYTE m_Entered[MAX_PHASES] = {};
    DWORD m_Elapsed = 0;
    DWORD m_PhaseIndex = 0;  // of m_Phases, the one running
    DWORD m_RepeatsDone = 0;
    DWORD m_Opacity = 0;  // drawn by its low 16 bits, above 255 as 255
};

DWORD FlashFadeIn(DWORD t, DWORD d, DWORD m);
DWORD FlashHold(DWORD t, DWORD d, DWORD m);
DWORD FlashFadeOut(DWORD t, DWORD d, DWORD m);

// A flash task under the parent (null: the current scene's top level) in the slot: colour
// (COLORREF), maximum opacity, blend index, the three phase lengths in ms and the repeat count. A
// repeat count of 0 is E_INVALIDARG (logged); a task or work that can't be made is logged, the task
// destroyed, E_FAIL.
HRESULT StartFlash(CTaskInfo** slot, CTaskInfo* parent, DWORD color, DWORD maxOpacity, DWORD blend,
                   DWORD fadeIn, DWORD hold, DWORD fadeOut, DWORD repeat, DWORD movePriority,
                   DWORD drawPriority);

STaskResult FlashMoveProc(CTaskInfo* task);
STaskResult FlashDrawProc(CTaskInfo* task);
