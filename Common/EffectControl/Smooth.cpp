/*
 * Blurs the picture drawn so far with two passes of shifted, fading copies, and wraps that blur in
 * a task. StartSmooth makes the task and SetupSmoothWork gives its work a blur, an offset and an
 * opacity, which SmoothDrawProc then hands to CSmooth::Draw. Draw fills g_SharedScreenTexture from
 * the screen and DrawPass reads it back, so a pass needs a fresh capture before it. Setup has to
 * succeed before Draw, which takes a step count of 0 as not set up.
 */
#include "Common/EffectControl/Smooth.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/Functor/GsBlendFunc.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/EffectControl/EffectTask.h"
#include "Common/SystemOption/SystemInf.h"

namespace {

// i × offset of a restored record may lie beyond the int range; such a copy is off the screen.
INT InrShift(DWORD i, INT d) {
    // Multiplied in 64 bits because 10 steps of the largest offset would overflow an INT.
    const LONGLONG shift = static_cast<LONGLONG>(i) * d;
    // Half the range is the limit, so DrawPass can negate the result without overflow.
    return static_cast<INT>(std::clamp<LONGLONG>(shift, std::numeric_limits<INT>::min() / 2,
                                                 std::numeric_limits<INT>::max() / 2));
}

}  // namespace

DWORD SmoothCopyOpacity(DWORD opacity, DWORD steps, DWORD k) {
    const DWORD o = opacity & 0xFFFF;
    // k runs to 2 x steps, so the ratio stays below 1. The small exponent makes the first copy
    // drop sharply and later ones level off: opacity 255 with 1 step gives 73 for k = 1 (ratio
    // 0.25) and 40 for k = 2 (ratio 0.5).
    const float ratio = static_cast<float>(k) / static_cast<float>(2 * steps + 2);
    return o - static_cast<DWORD>(static_cast<float>(o) * std::pow(ratio, 0.24f));
}

HRESULT CSmooth::Setup(DWORD steps) {
    if (steps < 1 || steps > SMOOTH_STEPS_MAX)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"smooth: %u steps is not 1 to %u", steps, SMOOTH_STEPS_MAX);
    // Released only after the range check, so a bad step count leaves a working blur alone.
    Release();
    const HRESULT hr = m_Sprite.Create(2 * steps);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"smooth: no sprite of %u copies", 2 * steps);
    // Stored last: if the sprite could not be made, the count is still the 0 from Release and Draw
    // refuses to run.
    m_Steps = steps;
    return S_OK;
}

void CSmooth::Release() {
    m_Steps = 0;
    m_Sprite.Release();
}

HRESULT CSmooth::DrawPass(INT dx, INT dy, DWORD opacity) {
    // Both passes share this one sprite, so the copies of the pass before must go first.
    m_Sprite.Clear();
    m_Sprite.SetBlendMode(GS_BLEND_NORMAL);
    m_Sprite.SetTexture(g_SharedScreenTexture);
    const RECT source = GetEffectScreenRect();
    for (DWORD i = 1; i <= m_Steps; ++i) {
        // The pair of step i takes k = 2i - 1 and 2i, so the plus side is slightly stronger than
        // the minus side, and the last pair reaches the 2 x steps copies the sprite was created
        // for.
        m_Sprite.Add(InrShift(i, dx), InrShift(i, dy), &source,
                     static_cast<WORD>(SmoothCopyOpacity(opacity, m_Steps, 2 * i - 1)));
        m_Sprite.Add(-InrShift(i, dx), -InrShift(i, dy), &source,
                     static_cast<WORD>(SmoothCopyOpacity(opacity, m_Steps, 2 * i)));
    }
    const HRESULT hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"smooth: the pass along (%d, %d) could not be drawn", dx, dy);
    return S_OK;
}

HRESULT CSmooth::Draw(DWORD offset, DWORD opacity) {
    if (m_Steps == 0) return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"smooth: drawn before set-up");
    // Masked before it is capped: 0x10000 counts as 0 and draws nothing, while 0x1FFFF becomes
    // 0xFFFF and then 255.
    DWORD o = opacity & 0xFFFF;
    if (offset == 0 || o == 0 || g_SystemInf.GetBlurEffect(false) == 0) return S_OK;
    o = std::min<DWORD>(o, 255);
    // Beyond the int range the copies are off the screen either way.
    const INT d = static_cast<INT>(std::min<DWORD>(offset, std::numeric_limits<INT>::max()));
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultFilter(0);
    HRESULT hr = CopyScreenToEffectTexture(g_SharedScreenTexture, u"smooth");
    if (SUCCEEDED(hr)) hr = DrawPass(d, 0, o);
    // The second capture already holds the sideways blur, so the vertical pass spreads that result
    // in both directions. Without it the vertical copies would come from the unblurred picture.
    if (SUCCEEDED(hr)) hr = CopyScreenToEffectTexture(g_SharedScreenTexture, u"smooth");
    if (SUCCEEDED(hr)) hr = DrawPass(0, d, o);
    return hr;
}

HRESULT SetupSmoothWork(CTaskInfo* task, DWORD steps, DWORD offset, DWORD opacity) {
    if (!task) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"smooth: no task");
    CTaskWork_Smooth* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    // S_FALSE passes a SUCCEEDED test, so it is compared with S_OK and turned into a real failure
    // code for the caller.
    if (hr != S_OK) return LogHr(hr == S_FALSE ? E_TASK_NO_WORK : hr, SRC_LOC, LOG_ERROR, u"smooth: no smooth work");
    work->m_Offset = work->m_Opacity = 0;
    work->m_Smooth.Release();
    work->m_pTask = task;
    task->SetMoveFunc(SmoothMoveProc, nullptr);
    task->SetDrawFunc(SmoothDrawProc, nullptr);
    hr = work->m_Smooth.Setup(steps);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"smooth: the blur of %u steps was not set up", steps);
    // Stored only once the blur stands; after a failed set-up both values remain 0.
    work->m_Offset = offset;
    work->m_Opacity = opacity;
    return S_OK;
}

HRESULT StartSmooth(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                    const SSmoothParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"smooth: no parameters");
    const SChildTaskDesc desc{.what = u"smooth",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = SmoothMoveProc,
                              .draw = SmoothDrawProc,
                              .shown = true};
    SChildTask<CTaskWork_Smooth> child;
    // The lambda captures param by reference, so it may only run before this function returns.
    return CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTaskWork_Smooth*) {
        return SetupSmoothWork(task, param->steps, param->offset, param->opacity);
    });
}

STaskResult SmoothMoveProc(CTaskInfo* task) {
    // Nothing changes with time here; the step only reports whether the work can still be had.
    return GetEffectWork<CTaskWork_Smooth>(SRC_LOC, task) ? TASK_DONE : TASK_ERROR;
}

STaskResult SmoothDrawProc(CTaskInfo* task) {
    CTaskWork_Smooth* work = GetEffectWork<CTaskWork_Smooth>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    DrawEffectScene([work] {
        // CSmooth::Draw resets the viewport and the states but makes no call for the transforms,
        // so they are set before it.
        g_Graphics.SetDefaultTransforms();
        return work->m_Smooth.Draw(work->m_Offset, work->m_Opacity);
    });
    return TASK_DONE;
}
