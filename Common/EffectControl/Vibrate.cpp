/*
 * Shakes the screen from a task that carries its own work. StartVibrate fills the work and
 * registers its pad request; each frame the move function adds the elapsed time, and VibrateStep
 * turns the path position into the offset, scale and angle that the draw function reads. Once both
 * the time and the segments are used up, the fade takes over as move function, shrinks the
 * amplitudes and ends the task. StopVibrate only edits those two counters, so a stop leaves by the
 * same route.
 */
#include "Common/EffectControl/Vibrate.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/EffectControl/EffectTask.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/InputObjects.h"

namespace {

// The path's points as 16.16 fractions of the amplitudes.
constexpr INT kPath[VIBRATE_PATH_POINTS][2] = {
    {-0x10000, 0x8000}, {0x10000, 0xC000}, {0, 0x8000}, {0x4000, 0}, {-0x8000, -0x8000}, {0x4000, -0x4000}, {0, 0}};

// Position and range are both 16.16, so their product has 32 fraction bits to drop: from 0 to
// 0x10000 at t 0x8000 with range 0xA0000 (10 pixels) the result is 5. The shift rounds down, so
// -1.5 becomes -2.
INT InrPixels(INT start, INT target, DWORD t, DWORD range) {
    const LONGLONG position =
        start + ((static_cast<LONGLONG>(target) - start) * static_cast<LONGLONG>(t) >> 16);
    return static_cast<INT>(position * static_cast<LONGLONG>(range) >> 32);
}

// Shrinks an amplitude by rate × s; true once it is 0.
bool InrShrink(DWORD& amplitude, DWORD rate, DWORD s) {
    const DWORD d = static_cast<DWORD>(static_cast<ULONGLONG>(rate) * s >> 16);
    // Comparing first keeps the unsigned amplitude from wrapping below 0. An amplitude already at
    // 0 counts as done even at rate 0.
    if (amplitude <= d) {
        amplitude = 0;
        return true;
    }
    amplitude -= d;
    return false;
}

}  // namespace

void CTaskWork_VibrateB::VibrateStep(DWORD s) {
    // At speed 0x20000 a frame of 16 ms (s = 1048) adds 2096, so a segment takes 32 such frames.
    m_T += static_cast<DWORD>(static_cast<ULONGLONG>(s) * m_Param.speed >> 16);
    if (m_T >= 0x10000) {
        // What lies past the end is dropped, so one call enters at most one new segment and begins
        // it exactly at its start point.
        m_T = 0;
        if (m_Param.segments != 0 && m_Param.segments != VIBRATE_ENDLESS) --m_Param.segments;
        m_PathIndex = (m_PathIndex + 1) % VIBRATE_PATH_POINTS;
        m_StartX = m_TargetX;
        m_StartY = m_TargetY;
        m_TargetX = kPath[m_PathIndex][0];
        m_TargetY = kPath[m_PathIndex][1];
    }
    m_OffsetX = InrPixels(m_StartX, m_TargetX, m_T, m_Param.rangeX);
    m_OffsetY = InrPixels(m_StartY, m_TargetY, m_T, m_Param.rangeY);
    // The weight rises along even path points and falls along odd ones. With scaleX 0x1000 a
    // weight of 0x8000 gives 0x10800, about 1.03 times.
    const ULONGLONG w = (m_PathIndex & 1) ? 0x10000 - m_T : m_T;
    m_ScaleX = static_cast<DWORD>((m_Param.scaleX * w >> 16) + 0x10000);
    m_ScaleY = static_cast<DWORD>((m_Param.scaleY * w >> 16) + 0x10000);
    m_Angle = static_cast<INT>(static_cast<LONGLONG>(static_cast<INT>(m_Param.angle)) * static_cast<LONGLONG>(w) >> 16);
    if (m_T < 0x8000) m_Angle = -m_Angle;
}

bool CTaskWork_VibrateB::VibrateFade(DWORD s) {
    bool done = InrShrink(m_Param.rangeX, m_Param.rangeXDecay, s);
    // The &= does not short-circuit as && would, so all five amplitudes shrink in the same frame
    // even while an earlier one is above 0.
    done &= InrShrink(m_Param.rangeY, m_Param.rangeYDecay, s);
    done &= InrShrink(m_Param.scaleX, m_Param.scaleXDecay, s);
    done &= InrShrink(m_Param.scaleY, m_Param.scaleYDecay, s);
    done &= InrShrink(m_Param.angle, m_Param.angleDecay, s);
    return done;
}

HRESULT StartVibrate(CTaskInfo** slot, CTaskInfo* parent, const SVibrateParam* param, DWORD movePriority,
                     DWORD drawPriority, bool drawOnlyWithOption) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"vibrate: no parameters");
    const SChildTaskDesc desc{.what = u"vibrate",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = VibrateMoveProc,
                              .draw = VibrateDrawProc,
                              .shown = true};
    SChildTask<CTaskWork_VibrateB> child;
    return CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo*, CTaskWork_VibrateB* work) {
        SVibrateParam& p = work->m_Param;
        p = *param;
        if (p.time == 0) {
            // Time 0 counts as reached from the first frame, so only a segment count that never
            // falls to 0 keeps the effect running.
            p.segments = VIBRATE_ENDLESS;
        } else if (p.segments == VIBRATE_ENDLESS) {
            p.time = 0;
        }
        if (p.time > VIBRATE_TIME_MAX) p.time = VIBRATE_TIME_MAX;
        // The first target as the effect has always taken it: the centre for whole-pixel amplitudes,
        // half a pixel's fraction down for an odd vertical one.
        work->m_TargetX = static_cast<INT>(static_cast<DWORD>(0u - p.rangeX * 65536u) >> 16);
        // The unsigned product wraps and keeps only the low 17 bits of the amplitude: 0x30000
        // leaves 0x80000000 and so 0x8000, while 0x20000 leaves 0.
        work->m_TargetY = static_cast<INT>(static_cast<DWORD>(p.rangeY * 32768u) >> 16);
        work->m_DrawOnlyWithOption = drawOnlyWithOption;
        work->m_pTexture = g_SharedScreenTexture;
        HRESULT hr = g_PadVibManager.Register(&work->m_Pad);
        if (SUCCEEDED(hr)) hr = work->m_Pad.SetMotor(0, VIBRATE_PAD_STRENGTH, -1);
        if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"vibrate: the pad request could not be registered");
        return hr;
    });
}

HRESULT StopVibrate(CTaskInfo* task) {
    CTaskWork_VibrateB* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_FALSE) hr = E_TASK_NO_WORK;
    if (hr != S_OK) return LogHr(hr, SRC_LOC, LOG_ERROR, u"vibrate: not stopped, no vibrate work");
    work->m_Param.time = 0;
    // VibrateStep counts this 1 down to 0 at the end of the current segment, and the next
    // VibrateMoveProc call then switches to the fade.
    work->m_Param.segments = 1;
    return S_OK;
}

HRESULT VibrateDraw(CTaskWork_VibrateB* work) {
    HRESULT hr = CopyScreenToEffectTexture(work->m_pTexture, u"vibrate");
    if (FAILED(hr)) return hr;
    const RECT screen = GetEffectScreenRect();
    const LONG w = screen.right, h = screen.bottom;
    hr = DrawTexture(&g_Graphics, nullptr, work->m_OffsetX + w / 2, work->m_OffsetY + h / 2, work->m_pTexture,
                     &screen, w * 0.5f, h * 0.5f, work->m_ScaleX / 65536.0f, work->m_ScaleY / 65536.0f,
                     work->m_Angle / 65536.0f, 0xFFFFFF, 255, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"vibrate: the moved screen could not be drawn");
    return S_OK;
}

STaskResult VibrateMoveProc(CTaskInfo* task) {
    CTaskWork_VibrateB* work = GetEffectWork<CTaskWork_VibrateB>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const DWORD ms = GetFrameInput().gameDelta;
    work->m_Elapsed += ms;
    if (work->m_Elapsed >= work->m_Param.time) {
        work->m_Elapsed = work->m_Param.time;
        if (work->m_Param.segments == 0) task->SetMoveFunc(VibrateFadeProc, nullptr);
    }
    work->VibrateStep(VibrateSeconds(ms));
    return TASK_DONE;
}

STaskResult VibrateFadeProc(CTaskInfo* task) {
    CTaskWork_VibrateB* work = GetEffectWork<CTaskWork_VibrateB>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const DWORD s = VibrateSeconds(GetFrameInput().gameDelta);
    // Shrinking before the step lets the step use this frame's amplitudes. Once all are 0 it
    // yields offset 0, scale 0x10000 and angle 0, so the effect finishes with the picture in its
    // place.
    if (work->VibrateFade(s)) task->End();
    work->VibrateStep(s);
    return TASK_DONE;
}

STaskResult VibrateDrawProc(CTaskInfo* task) {
    CTaskWork_VibrateB* work = GetEffectWork<CTaskWork_VibrateB>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (IsEffectDrawn(work->m_DrawOnlyWithOption)) DrawEffectScene([work] { return VibrateDraw(work); });
    return TASK_DONE;
}
