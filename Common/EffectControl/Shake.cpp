/*
 * Shakes the picture by copying the screen and drawing the copy back at an offset that swings
 * about zero. StartShake makes the task and SetupShake checks and stores its settings. Each move
 * then has ShakeUpdate turn the elapsed time into an offset, which ShakeDraw uses, until the set
 * number of half swings is done. SetShakeCycles can change that number while the task runs, which
 * is how an endless shake is brought to a close.
 */
#include "Common/EffectControl/Shake.h"

#include <cmath>
#include <numbers>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/EffectControl/EffectTask.h"
#include "Common/TaskSystem/TaskFrameInput.h"

// The swing is tracked as time within the current half swing plus a count of finished ones, whose
// parity gives the direction. m_Cycles is compared with that count, so 4 means two full periods; 0
// means endless.
bool CTaskWork_Shake::ShakeUpdate(DWORD ms) {
    const DWORD h = m_HalfPeriod;
    m_Time += ms;
    // One quarter mark a frame at most: a long frame lands on the peak rather than over it.
    if (m_Quarters < (2 * m_Time) / h) {
        ++m_Quarters;
        // With a half period of 100, a 30 ms frame from 40 reaches 70, passes the mark at 50 and
        // is set back to 50, so the peak is shown.
        if (m_Quarters & 1) m_Time = (m_Quarters * h) / 2;
    }
    if (m_Time >= h) {
        // However long the frame, only one half swing is counted; whole extra ones are dropped and
        // the rest carries over.
        m_Time %= h;
        ++m_HalfSwings;
        m_Quarters = 0;
        if (m_Cycles == 0) m_HalfSwings %= 2;
    }
    const double f = static_cast<double>(m_Time) / h;
    const bool odd = (m_HalfSwings & 1) != 0;
    double v;
    if (m_Wave == 0) {
        const bool rising = m_Time < h / 2;
        // A triangle: even half swings go 0, 1, 0 and odd ones 0, -1, 0.
        v = odd ? (rising ? -2 * f : 2 * f - 2) : (rising ? 2 * f : 2 - 2 * f);
    } else {
        // The sine starts the other way round from the triangle: even half swings are negative.
        v = std::sin((odd ? 1.0 : -1.0) * std::numbers::pi * f);
    }
    if (m_Damping && m_Cycles != 0)
        v *= 1.0f - std::sqrt(static_cast<float>(m_HalfSwings) / static_cast<float>(m_Cycles));
    m_OffsetX = static_cast<INT>(v * m_RangeX);
    m_OffsetY = static_cast<INT>(v * m_RangeY);
    return m_Cycles == 0 || m_HalfSwings < m_Cycles;
}

HRESULT SetupShake(CTaskInfo* task, CVTexture* texture, INT rangeX, INT rangeY, DWORD period, DWORD cycles,
                   DWORD wave, bool damping, bool drawOnlyWithOption) {
    if (!task || !texture) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"shake: no task or no screen texture");
    if (wave >= 2) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"shake: wave %u is neither 0 nor 1", wave);
    // ShakeUpdate divides by half of this period.
    if (period < SHAKE_PERIOD_MIN)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"shake: period %u ms is below %u ms", period,
                     SHAKE_PERIOD_MIN);
    CTaskWork_Shake* work = nullptr;
    const HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr != S_OK) return LogHr(hr == S_FALSE ? E_TASK_NO_WORK : hr, SRC_LOC, LOG_ERROR, u"shake: no shake work");
    work->m_pTask = task;
    work->m_pTexture = texture;
    work->m_RangeX = rangeX;
    work->m_RangeY = rangeY;
    work->m_HalfPeriod = period / 2;
    work->m_Cycles = cycles;
    work->m_Wave = wave;
    work->m_Damping = damping;
    work->m_DrawOnlyWithOption = drawOnlyWithOption;
    // The running state is reset along with the settings, so a work that has already run starts
    // again from rest.
    work->m_OffsetX = work->m_OffsetY = 0;
    work->m_HalfSwings = work->m_Time = work->m_Quarters = 0;
    return S_OK;
}

HRESULT StartShake(CTaskInfo** slot, CTaskInfo* parent, const SShakeParam* param, DWORD movePriority,
                   DWORD drawPriority, bool drawOnlyWithOption) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"shake: no parameters");
    const SChildTaskDesc desc{.what = u"shake",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = ShakeMoveProc,
                              .draw = ShakeDrawProc,
                              .shown = true};
    SChildTask<CTaskWork_Shake> child;
    return CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTaskWork_Shake*) {
        return SetupShake(task, g_SharedScreenTexture, param->rangeX, param->rangeY, param->period, param->cycles,
                          param->wave, param->damping != 0, drawOnlyWithOption);
    });
}

HRESULT SetShakeCycles(CTaskInfo* task, DWORD cycles) {
    CTaskWork_Shake* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_FALSE) hr = E_TASK_NO_WORK;
    if (hr != S_OK) return LogHr(hr, SRC_LOC, LOG_ERROR, u"shake: cycles %u not set, no shake work", cycles);
    // While endless the half swing count is kept to its parity, so it counts on from 0 or 1.
    work->m_Cycles = cycles;
    // A finite count turns damping on whatever the start record said. An endless shake at parity 1
    // that is given 4 has three half swings left, already damped.
    work->m_Damping = cycles != 0;
    return S_OK;
}

HRESULT ShakeDraw(CTaskWork_Shake* work) {
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultFilter(0);
    // The copy comes first because the screen is both the source and the target of the shifted
    // draw.
    HRESULT hr = CopyScreenToEffectTexture(work->m_pTexture, u"shake");
    if (FAILED(hr)) return hr;
    const RECT source = GetEffectScreenRect();
    // The strip the shifted copy leaves uncovered keeps the unshifted picture.
    hr = DrawTexture(&g_Graphics, nullptr, work->m_OffsetX, work->m_OffsetY, work->m_pTexture, &source, 0.0f, 0.0f,
                     1.0f, 1.0f, 0.0f, 0xFFFFFF, 255, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"shake: the shifted screen could not be drawn");
    return S_OK;
}

STaskResult ShakeMoveProc(CTaskInfo* task) {
    CTaskWork_Shake* work = GetEffectWork<CTaskWork_Shake>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!work->ShakeUpdate(GetFrameInput().gameDelta)) task->End();
    return TASK_DONE;
}

STaskResult ShakeDrawProc(CTaskInfo* task) {
    CTaskWork_Shake* work = GetEffectWork<CTaskWork_Shake>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    // With drawing switched off by the option the shake still runs its course in the move function
    // and ends on time.
    if (IsEffectDrawn(work->m_DrawOnlyWithOption)) DrawEffectScene([work] { return ShakeDraw(work); });
    return TASK_DONE;
}
