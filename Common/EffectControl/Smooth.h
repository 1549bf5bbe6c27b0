// The smooth: a separable blur of everything drawn before it. The screen is captured and drawn
// back several times shifted left and right with falling opacity, captured again and drawn back
// shifted up and down. CSmooth is the blur itself, which other screens hold too; the smooth task
// runs one every frame until it is ended from outside. Its start record is the "SMTH" save block.
// The blur draws only while the heavy-image-effects option is on. Main thread only.
#pragma once

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/EffectControl/EffectSaveBlock.h"
#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD SMOOTH_STEPS_MAX = 10;

class CSmooth {
public:
    CSmooth() = default;
    virtual ~CSmooth() = default;
    CSmooth(const CSmooth&) = delete;
    CSmooth& operator=(const CSmooth&) = delete;

    // n copies each way (1..SMOOTH_STEPS_MAX): E_INVALIDARG (logged) leaves the helper as it was; a
    // sprite that can't be made is logged and answered and leaves it not set up.
    HRESULT Setup(DWORD steps);
    // Not set up, the sprite freed.
    void Release();
    // Both passes, inside a scene: 0x80040203 (logged) when not set up; nothing drawn (0) for an
    // offset of 0, an opacity whose low 16 bits are 0, or the heavy-image-effects option off.
    // Opacities above 255 count as 255. A failed capture or draw is logged and answered.
    HRESULT Draw(DWORD offset, DWORD opacity);
    // One pass from the shared screen texture: copy k (1..2n) at ±i × (dx, dy) (odd k on the plus
    // side) with opacity O - trunc(O x (k / (2n + 2))^0.24), O the low 16 bits of the opacity.
    HRESULT DrawPass(INT dx, INT dy, DWORD opacity);

    DWORD GetSteps() const { return m_Steps; }
    const CGsSprite& GetSprite() const { return m_Sprite; }

private:
    DWORD m_Steps = 0;
    CGsSprite m_Sprite;
};

// The opacity of copy k of n steps each way.
DWORD SmoothCopyOpacity(DWORD opacity, DWORD steps, DWORD k);

class CTaskWork_Smooth : public ITaskWork {
public:
    CTaskInfo* m_pTask = nullptr;
    CSmooth m_Smooth;
    DWORD m_Offset = 0;
    DWORD m_Opacity = 0;
};

// A smooth task under the parent (null: the current scene's top level) in the slot. A null record:
// E_INVALIDARG (logged); a task or work not made: logged, task destroyed, E_FAIL; set-up failing:
// task destroyed, its code.
HRESULT StartSmooth(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                    const SSmoothParam* param);
// The task's work from scratch: its functions, the blur of `steps` and the offset and opacity it
// draws with. E_INVALIDARG (logged) for a null task; the cast's or the blur's failure, logged.
HRESULT SetupSmoothWork(CTaskInfo* task, DWORD steps, DWORD offset, DWORD opacity);

STaskResult SmoothMoveProc(CTaskInfo* task);
STaskResult SmoothDrawProc(CTaskInfo* task);
