/*
 * Draws a zoom burst whose strength follows half a sine wave over a countdown. StartSurprise fills
 * the work and starts the task on the installed first-frame function, with SurpriseMoveProc to
 * follow. The move step turns the remaining time into the current zoom and the envelope; the draw
 * step captures the screen once, lays the enlarged copies over it and then the coloured overlay.
 * The zoom alone animates the copies, while the envelope drives only the overlay.
 */
#include "Common/EffectControl/Surprise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/EffectControl/EffectTask.h"
#include "Common/TaskSystem/TaskFrameInput.h"

// zoom, copy opacity, copy blend, steps, overlay colour, overlay opacity, overlay blend.
const SSurprisePreset SurprisePresets[SURPRISE_PRESETS] = {
    {0.02f, 100, 0, 3, 0xFFFFFF, 0, 0},   {0.05f, 100, 0, 4, 0xFFFFFF, 0, 0},   {0.1f, 100, 0, 5, 0xFFFFFF, 0, 0},
    {0.02f, 100, 0, 3, 0x8080FF, 255, 3}, {0.05f, 100, 0, 4, 0x8080FF, 255, 3}, {0.1f, 100, 0, 5, 0x8080FF, 255, 3},
    {0.02f, 100, 0, 3, 0x808080, 255, 1}, {0.05f, 100, 0, 4, 0x808080, 255, 1}, {0.1f, 100, 0, 5, 0x808080, 255, 1},
};

namespace {

// Shared by all surprises and null until installed; StartSurprise checks it before making a task.
TaskFunc g_SkipFirstMoveFrame = nullptr;

WORD InrAlpha(LONGLONG alpha) {
    // Clamped because a plain cast would wrap: 0x10000 would become 0 instead of the strongest
    // opacity.
    return static_cast<WORD>(std::clamp<LONGLONG>(alpha, 0, 0xFFFF));
}

}  // namespace

void SetSurpriseFirstMoveFunc(TaskFunc skipFirstMoveFrame) {
    g_SkipFirstMoveFrame = skipFirstMoveFrame;
}

SSurpriseCopy SurpriseCopyAt(const CTaskWork_Surprise& work, DWORD i) {
    const float n = static_cast<float>(i + 1);
    const ULONGLONG a = work.m_Opacity;
    // Computed in 64 bits, so a large opacity can't overflow, and with a divisor of at least 1.
    // Opacity 100 with 4 copies gives 75, 50, 25 and 0.
    const ULONGLONG fade = (i + 1) * a / std::max<DWORD>(work.m_Count, 1);
    // The fade is capped at the opacity, so an index past the last copy gives 0 instead of
    // wrapping. With a current zoom of 0.02 the first two copies are scaled 1.02 and 1.04.
    return {1 + n * work.m_CurrentZoomX, 1 + n * work.m_CurrentZoomY, static_cast<DWORD>(a - std::min(fade, a))};
}

DWORD SurpriseOverlayOpacity(const CTaskWork_Surprise& work) {
    // At the swell's peak the envelope equals the copy opacity, so with a copy opacity of 100 an
    // overlay opacity of 255 peaks at 100. A negative product counts as 0 and does not wrap in the
    // DWORD.
    return static_cast<DWORD>(std::max<LONGLONG>(
        static_cast<LONGLONG>(work.m_Envelope) * static_cast<LONGLONG>(work.m_OverlayOpacity) / 255, 0));
}

HRESULT StartSurprise(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority, DWORD duration,
                      float zoomX, float zoomY, DWORD opacity, DWORD blend, DWORD steps, DWORD overlayColour,
                      DWORD overlayOpacity, DWORD overlayBlend) {
    if (!g_SkipFirstMoveFrame)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"surprise: the game has installed no first-frame move function");
    // The lower bound matters most: SurpriseMoveProc divides by the duration.
    duration = std::clamp<DWORD>(duration, 1, SURPRISE_DURATION_MAX);
    const SChildTaskDesc desc{.what = u"surprise",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = g_SkipFirstMoveFrame,
                              .draw = SurpriseDrawProc,
                              .shown = true};
    SChildTask<CTaskWork_Surprise> child;
    return CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTaskWork_Surprise* work) {
        work->m_Remaining = static_cast<INT>(duration);
        work->m_Duration = duration;
        work->m_ZoomX = zoomX;
        work->m_ZoomY = zoomY;
        work->m_Opacity = opacity;
        work->m_Blend = blend;
        // Limited before the 1 is added, so a step count of 0xFFFFFFFF gives 17 copies and does
        // not wrap to 0.
        work->m_Count = std::min(steps, SURPRISE_STEPS_MAX) + 1;
        work->m_OverlayColour = overlayColour;
        work->m_OverlayOpacity = overlayOpacity;
        work->m_OverlayBlend = overlayBlend;
        work->m_Envelope = 0;
        // With no zoom and no envelope, the first frame draws its copies at scale 1 and any
        // overlay at opacity 0.
        work->m_CurrentZoomX = work->m_CurrentZoomY = 0;
        work->m_pTexture = g_SharedScreenTexture;
        task->SetMoveFunc(g_SkipFirstMoveFrame, SurpriseMoveProc);
        return S_OK;
    });
}

HRESULT SurpriseDraw(CTaskWork_Surprise* work) {
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultFilter(0);
    // Captured once, before the loop: each copy shows the untouched picture, not the copies
    // already laid over it.
    HRESULT hr = CopyScreenToEffectTexture(work->m_pTexture, u"surprise");
    if (FAILED(hr)) return hr;
    const RECT screen = GetEffectScreenRect();
    const INT cx = screen.right / 2, cy = screen.bottom / 2;
    for (DWORD i = 0; i < work->m_Count; ++i) {
        const SSurpriseCopy copy = SurpriseCopyAt(*work, i);
        // The centre is given both as the position and as the pivot within the picture, so the
        // scaling leaves the middle of the screen in place. Larger copies are drawn later, on top.
        hr = DrawTexture(&g_Graphics, nullptr, cx, cy, work->m_pTexture, &screen, static_cast<float>(cx),
                         static_cast<float>(cy), copy.scaleX, copy.scaleY, 0.0f, 0xFFFFFF, InrAlpha(copy.opacity),
                         work->m_Blend);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"surprise: copy %u could not be drawn", i);
    }
    // This tests the overlay's setting, not its present strength, so a configured overlay is also
    // drawn while the envelope is 0.
    if (work->m_OverlayOpacity != 0) {
        hr = DeviceDrawFillRect(g_Graphics.m_pDevice, &screen, 0, 0, 1.0f, 1.0f, 0.0f, work->m_OverlayColour,
                                InrAlpha(SurpriseOverlayOpacity(*work)), work->m_OverlayBlend);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"surprise: the overlay could not be drawn");
    }
    return S_OK;
}

STaskResult SurpriseMoveProc(CTaskInfo* task) {
    CTaskWork_Surprise* work = GetEffectWork<CTaskWork_Surprise>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    work->m_Remaining -= static_cast<INT>(GetFrameInput().gameDelta);
    if (work->m_Remaining <= 0) {
        // Held at 0 before the sine is taken; a negative rest would make the sine negative and
        // shrink the copies. The step goes on after End, leaving zoom and envelope at 0.
        work->m_Remaining = 0;
        task->End();
    }
    // The quotient falls from 1 to 0, so the sine rises from 0 to 1 at half time and returns to 0.
    // With 250 of 1000 ms left it is about 0.707: an opacity of 100 gives an envelope of 70, and a
    // zoom of 0.1 a current zoom of about 0.071.
    const float s = std::sin(static_cast<float>(work->m_Remaining) / static_cast<float>(work->m_Duration) *
                             std::numbers::pi_v<float>);
    // The sine as a 16.16 fixed-point number, so the product with the opacity is an integer one,
    // scaled back by the shift.
    const LONGLONG swell = static_cast<LONGLONG>(s * 65536.0f);
    work->m_Envelope = static_cast<INT>(swell * static_cast<LONGLONG>(work->m_Opacity) >> 16);
    work->m_CurrentZoomX = work->m_ZoomX * s;
    work->m_CurrentZoomY = work->m_ZoomY * s;
    return TASK_DONE;
}

STaskResult SurpriseDrawProc(CTaskInfo* task) {
    CTaskWork_Surprise* work = GetEffectWork<CTaskWork_Surprise>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    DrawEffectScene([work] { return SurpriseDraw(work); });
    // A failed draw does not become a task error, so the countdown is left to end the burst.
    return TASK_DONE;
}
