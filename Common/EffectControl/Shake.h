// The screen shake: every frame the screen drawn so far is captured into the shared screen
// texture and drawn back shifted by an offset that follows a triangle or sine wave, each half
// swing's peak shown at least once, optionally damped as the counted half swings run out. An
// endless shake (cycles 0) can be given a count to finish with. Main thread only.
#pragma once

#include "Common/EffectControl/EffectSaveBlock.h"
#include "Common/TaskSystem/TaskUtility.h"

class CVTexture;

// A period below this would make the half swing 0 ms long.
constexpr DWORD SHAKE_PERIOD_MIN = 2;

class CTaskWork_Shake : public ITaskWork {
public:
    // One frame of ms: the offsets at the new time. False once a counted shake has run all its half
    // swings.
    bool ShakeUpdate(DWORD ms);

    INT m_OffsetX = 0;
    INT m_OffsetY = 0;
    DWORD m_HalfSwings = 0;  // n; kept to its parity while endless
    DWORD m_Time = 0;        // t, ms into the half swing
    DWORD m_Quarters = 0;    // q, quarter marks passed in it
    DWORD m_Wave = 0;
    DWORD m_Cycles = 0;
    DWORD m_HalfPeriod = 0;  // H
    INT m_RangeX = 0;
    INT m_RangeY = 0;
    bool m_Damping = false;
    bool m_DrawOnlyWithOption = false;
    CTaskInfo* m_pTask = nullptr;
    CVTexture* m_pTexture = nullptr;
};

// A shake task under the parent (null: the current scene's top level) in the slot, drawing from
// the shared screen texture. A null record: E_INVALIDARG (logged). A task or work that can't be
// made: logged, task destroyed, E_FAIL; SetupShake failing: task destroyed, its code.
HRESULT StartShake(CTaskInfo** slot, CTaskInfo* parent, const SShakeParam* param, DWORD movePriority,
                   DWORD drawPriority, bool drawOnlyWithOption);
// E_INVALIDARG (logged) for a null task or texture, a wave of 2 or more, or a period below
// SHAKE_PERIOD_MIN; otherwise the values are stored and the shake starts from its rest.
HRESULT SetupShake(CTaskInfo* task, CVTexture* texture, INT rangeX, INT rangeY, DWORD period, DWORD cycles,
                   DWORD wave, bool damping, bool drawOnlyWithOption);
// Ends the shake after `cycles` half swings counted from its present one (damped when not 0); an
// endless shake keeps the parity of its half swing. A failed cast of the work is logged and answered.
HRESULT SetShakeCycles(CTaskInfo* task, DWORD cycles);

// The capture and the shifted copy (inside a scene).
HRESULT ShakeDraw(CTaskWork_Shake* work);
STaskResult ShakeMoveProc(CTaskInfo* task);
STaskResult ShakeDrawProc(CTaskInfo* task);
