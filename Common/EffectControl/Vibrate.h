// The vibrate effect: every frame the screen drawn so far is copied and drawn back moved, scaled
// and turned about the screen centre, the movement following a fixed path of seven points at a set
// speed, while a pad motor runs. After its time (and its path segments) are used up every amplitude
// shrinks at its rate to zero, then the task ends. All arithmetic is 16.16 fixed point with 64-bit
// products. Main thread only.
#pragma once

#include "Common/EffectControl/EffectSaveBlock.h"
#include "Common/TaskSystem/TaskUtility.h"
#include "Lib/user/PadVibration.h"

class CVTexture;

constexpr DWORD VIBRATE_TIME_MAX = 0xFFFFF;
constexpr DWORD VIBRATE_ENDLESS = 0xFFFFFFFF;
constexpr DWORD VIBRATE_PATH_POINTS = 7;
constexpr WORD VIBRATE_PAD_STRENGTH = 0x7FFF;

// The frame's milliseconds as seconds in 16.16.
inline DWORD VibrateSeconds(DWORD ms) {
    return static_cast<DWORD>(static_cast<ULONGLONG>(ms) * 65536 / 1000);
}

class CTaskWork_VibrateB : public ITaskWork {
public:
    // The pad motor stops with the work.
    ~CTaskWork_VibrateB() override = default;

    // Moves t along the path by s seconds (16.16) and works out the offset, scale and angle.
    void VibrateStep(DWORD s);
    // Shrinks every amplitude by its rate for s seconds; true once all five are 0.
    bool VibrateFade(DWORD s);

    CVTexture* m_pTexture = nullptr;
    SVibrateParam m_Param{};
    INT m_OffsetX = 0;
    INT m_OffsetY = 0;
    DWORD m_PathIndex = 0;
    DWORD m_Elapsed = 0;
    DWORD m_T = 0;  // 16.16 position in the segment, below 0x10000
    INT m_StartX = 0, m_StartY = 0;
    INT m_TargetX = 0, m_TargetY = 0;
    DWORD m_ScaleX = 0x10000, m_ScaleY = 0x10000;
    INT m_Angle = 0;
    bool m_DrawOnlyWithOption = false;
    CPadVibration m_Pad;
};

// A vibrate task under the parent (null: the current scene's top level) in the slot. Time 0 makes
// it endless (segments -1); segments -1 with a time makes the time 0; a time above
// VIBRATE_TIME_MAX is clamped. Registers the work's pad request with the program's pad manager at
// VIBRATE_PAD_STRENGTH on motor 0 until the work is released. A null record: E_INVALIDARG
// (logged); a task or work not made: logged, task destroyed, E_FAIL.
HRESULT StartVibrate(CTaskInfo** slot, CTaskInfo* parent, const SVibrateParam* param, DWORD movePriority,
                     DWORD drawPriority, bool drawOnlyWithOption);
// The vibration fades out once its current segment is done. A failed cast is logged and answered.
HRESULT StopVibrate(CTaskInfo* task);

// The copy and the moved, scaled and turned draw (inside a scene).
HRESULT VibrateDraw(CTaskWork_VibrateB* work);
STaskResult VibrateMoveProc(CTaskInfo* task);
STaskResult VibrateFadeProc(CTaskInfo* task);
STaskResult VibrateDrawProc(CTaskInfo* task);
