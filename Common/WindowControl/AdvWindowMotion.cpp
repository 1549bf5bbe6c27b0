/*
 * Fades the three windows and two texts of a message window together, with opacity running from 0
 * to 256 or back. Start copies the parameters, Update advances by elapsed time and Finish jumps to
 * the end. The targets are kept by pointer and must outlive the motion.
 */
#include "Common/WindowControl/AdvWindowMotion.h"

#include "Common/TextControl/AdvText.h"
#include "Common/WindowControl/WindowRender.h"
#include "Lib/app/Log.h"

HRESULT CAdvWindowMotion_Fade::Start(const SAdvWindowFadeStart* start) {
    if (!start || !start->face || !start->name || !start->message || !start->nameText ||
        !start->messageText || start->duration == 0)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    m_Start = *start;
    m_Elapsed = 0;
    m_Running = true;
    const HRESULT hr = InrApply(m_Start.fadeIn ? 0 : 256);
    m_Start.nameText->SetItemEnabled(false);
    m_Start.messageText->SetItemEnabled(false);
    return hr;
}

HRESULT CAdvWindowMotion_Fade::Finish() {
    // Start refuses a null message, so null here means no fade was ever begun.
    if (!m_Start.message) return S_OK;
    const HRESULT hr = InrApply(m_Start.fadeIn ? 256 : 0);
    // A fade in cut short leaves the window as usable as one that ran to its end.
    m_Start.nameText->SetItemEnabled(m_Start.fadeIn != 0);
    m_Start.messageText->SetItemEnabled(m_Start.fadeIn != 0);
    return hr;
}

HRESULT CAdvWindowMotion_Fade::Update(DWORD elapsed) {
    if (!m_Running) return S_OK;
    m_Elapsed += elapsed;
    if (m_Elapsed >= m_Start.duration) {
        // Held at the duration so that step stops at 256 and a fade out cannot go below 0.
        m_Elapsed = m_Start.duration;
        m_Running = false;
        m_Start.nameText->SetItemEnabled(m_Start.fadeIn != 0);
        m_Start.messageText->SetItemEnabled(m_Start.fadeIn != 0);
    }
    // Multiplied before dividing to keep the fraction: 50 of 200 ms gives 64, so opacity 64 fading
    // in or 192 fading out.
    const INT step = static_cast<INT>(m_Elapsed * 256 / m_Start.duration);
    const HRESULT hr = InrApply(m_Start.fadeIn ? step : 256 - step);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CAdvWindowMotion_Fade::InrApply(INT opacity) {
    m_Opacity = opacity;
    HRESULT hr = m_Start.face->SetOpacity(static_cast<DWORD>(opacity));
    if (SUCCEEDED(hr)) hr = m_Start.name->SetOpacity(static_cast<DWORD>(opacity));
    if (SUCCEEDED(hr)) hr = m_Start.message->SetOpacity(static_cast<DWORD>(opacity));
    // The texts take the opacity even when a window failed.
    m_Start.nameText->SetOpacity(static_cast<UINT>(opacity));
    m_Start.messageText->SetOpacity(static_cast<UINT>(opacity));
    return hr;
}
