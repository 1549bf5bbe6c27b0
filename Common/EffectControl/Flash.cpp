/*
 * Flashes the screen in one colour by stepping through up to three phases: fade in, hold and fade
 * out. SetupFlashPhases builds the phase list, FlashUpdate moves through it once per move and sets
 * m_Opacity, and the draw procedure fills the screen with that value. When the last repeat is
 * over, FlashUpdate answers false and the move ends the task.
 */
#include "Common/EffectControl/Flash.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/EffectControl/EffectTask.h"
#include "Common/TaskSystem/TaskFrameInput.h"

DWORD FlashFadeIn(DWORD t, DWORD d, DWORD m) {
    // The product is formed in 64 bits so it can't overflow; a zero duration counts as complete
    // instead of dividing by 0.
    return d ? static_cast<DWORD>(static_cast<ULONGLONG>(t) * m / d) : m;
}

DWORD FlashHold(DWORD, DWORD, DWORD m) {
    return m;
}

DWORD FlashFadeOut(DWORD t, DWORD d, DWORD m) {
    return m - FlashFadeIn(t, d, m);
}

void CTaskWork_Flash::SetupFlashPhases(DWORD fadeIn, DWORD hold, DWORD fadeOut) {
    m_PhaseCount = 0;
    if (fadeIn > 0) m_Phases[m_PhaseCount++] = {fadeIn, FlashFadeIn};
    // Without a fade in, the hold is added even at length 0, so the list is never empty and the
    // flash shows full opacity before fading out.
    if (hold > 0 || fadeIn == 0) m_Phases[m_PhaseCount++] = {hold, FlashHold};
    if (fadeOut > 0) m_Phases[m_PhaseCount++] = {fadeOut, FlashFadeOut};
    m_PhaseIndex = 0;
    m_Elapsed = 0;
    m_RepeatsDone = 0;
    for (BYTE& entered : m_Entered)
        entered = 0;
}

bool CTaskWork_Flash::FlashUpdate(DWORD ms) {
    const DWORD i = m_PhaseIndex;
    const DWORD d = m_Phases[i].duration;
    DWORD t = m_Elapsed + ms;
    if (t < d) {
        m_Elapsed = t;
    } else {
        t = d;
        // A phase that a long frame would skip is still shown once at its end value; only the next
        // call moves on. Time beyond a phase's end is dropped, not carried over.
        if (!m_Entered[i]) {
            m_Elapsed = d;
        } else {
            m_Elapsed = 0;
            if (++m_PhaseIndex >= m_PhaseCount) {
                if (++m_RepeatsDone >= m_Repeat) return false;
                m_PhaseIndex = 0;
                for (BYTE& entered : m_Entered)
                    entered = 0;
            }
        }
    }
    m_Entered[i] = 1;
    // Uses i, not m_PhaseIndex, which may have advanced: the frame that finishes a phase still
    // shows its end value. With a 100 ms fade in and 16 ms frames, the seventh call reaches 112,
    // is cut to 100 and gives m_MaxOpacity.
    m_Opacity = m_Phases[i].func(t, d, m_MaxOpacity);
    return true;
}

HRESULT StartFlash(CTaskInfo** slot, CTaskInfo* parent, DWORD color, DWORD maxOpacity, DWORD blend,
                   DWORD fadeIn, DWORD hold, DWORD fadeOut, DWORD repeat, DWORD movePriority,
                   DWORD drawPriority) {
    // FlashUpdate counts a round before comparing, so 0 would otherwise play one round, just like
    // 1.
    if (repeat == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"flash: repeat count 0 refused");
    const SChildTaskDesc desc{.what = u"flash",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = FlashMoveProc,
                              .draw = FlashDrawProc,
                              .shown = true};
    SChildTask<CTaskWork_Flash> child;
    return CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo*, CTaskWork_Flash* work) {
        work->m_Color = color;
        work->m_MaxOpacity = maxOpacity;
        work->m_Blend = blend;
        work->m_Repeat = repeat;
        work->SetupFlashPhases(fadeIn, hold, fadeOut);
        return S_OK;
    });
}

STaskResult FlashMoveProc(CTaskInfo* task) {
    CTaskWork_Flash* work = GetEffectWork<CTaskWork_Flash>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    if (!work->FlashUpdate(GetFrameInput().gameDelta)) task->End();
    return TASK_DONE;
}

STaskResult FlashDrawProc(CTaskInfo* task) {
    CTaskWork_Flash* work = GetEffectWork<CTaskWork_Flash>(SRC_LOC, task);
    if (!work) return TASK_ERROR;
    const HRESULT hr = DrawEffectScene([work] {
        const RECT screen = GetEffectScreenRect();
        return DeviceDrawFillRect(g_Graphics.m_pDevice, &screen, 0, 0, 1.0f, 1.0f, 0.0f, work->m_Color,
                                  static_cast<WORD>(work->m_Opacity), work->m_Blend);
    });
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"flash: the full-screen rectangle could not be drawn");
    return TASK_DONE;
}
