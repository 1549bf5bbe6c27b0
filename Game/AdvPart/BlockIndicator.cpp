/*
 * Shows a numbered panel that slides in from the right, can blink, flash or count to a new number,
 * and slides out again. The move callback gives RunPhase the frame's time, and RunPhase advances a
 * state machine that writes offsets, alphas and the number; the draw callback only renders those
 * values. The free functions find the work object through its task and mostly just store a new
 * phase, which the next move call acts on. Loading must finish first, because the phases build on
 * each other: image, texture, upload, then show.
 */
#include "Game/AdvPart/BlockIndicator.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputActions.h"

namespace AdvPart {

namespace {

constexpr WCHAR kArchive[] = u"gd.arc";
constexpr WCHAR kImageName[] = u"DebugPartBlock.vyk";
constexpr DWORD kSlideInMs = 130;
constexpr DWORD kSlideOutMs = 150;
constexpr INT kSlidePixels = 100;
constexpr DWORD kPulseMs = 700;
constexpr DWORD kCountPulseMs = 60;
constexpr DWORD kCountStepMs = 30;
constexpr DWORD kPulseCycles = 2;
// Fast-forward speeds up the blink and flash pulses only; slides and counting keep their normal
// pace.
constexpr DWORD kFastFactor = 4;
constexpr UINT kMinimumDigits = 2;
constexpr INT kFlashNumberY = 38;
// Half of the 51-pixel digit height in kDigits, so the enlarged copies grow around the number's
// vertical middle.
constexpr float kFlashNumberOriginY = 25.5f;
// The number ends at its x rather than starting there: from 757 even the two digits the panel
// always shows would run past the screen's right edge at 800.
constexpr DWORD kNumberFlags = SPRITE_NUMBER_ALIGN_RIGHT;

// Indexed by m_Variant. The second panel is 33 pixels wider and starts 33 further left, so both
// end at the same right edge: 0 + 198 = -33 + 231.
const SSpritePart kPanels[2] = {
    {0, 0, 1, 1, 198, 92, 0},
    {-33, 0, 201, 1, 231, 92, 0},
};

// Indexed by digit, with three empty entries after 9. The last value is offset plus width plus 2:
// 0 + 39 + 2 = 41 for the 0, and 5 + 19 + 2 = 26 for the narrow 1.
const SSpritePart kDigits[SPRITE_NUMBER_PARTS] = {
    {0, 0, 1, 94, 39, 51, 41},   {5, 0, 41, 94, 19, 51, 26},  {0, 0, 61, 94, 39, 51, 41},
    {0, 0, 101, 94, 37, 51, 39}, {0, 0, 139, 94, 41, 51, 43}, {0, 0, 1, 146, 36, 51, 38},
    {0, 0, 38, 146, 39, 51, 41}, {0, 0, 78, 146, 38, 51, 40}, {0, 0, 117, 146, 39, 51, 41},
    {0, 0, 157, 146, 39, 51, 41}, {}, {}, {},
};

// 0xRRGGBB as the sprite's COLORREF.
COLORREF InrColorRef(DWORD rgb) {
    // COLORREF keeps red in the low byte, so red and blue trade places: 0x112233 becomes 0x332211.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

STaskResult InrMoveProc(CTaskInfo* task) {
    CTWork_BlockIndicator* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (SUCCEEDED(hr)) {
        const STaskFrameInput& input = GetFrameInput();
        // A phase that fails, such as a missing image, comes back here and is reported as an exit
        // error.
        hr = work->RunPhase(input.gameDelta, input.IsDown(INPUT_FAST_FORWARD));
    }
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

STaskResult InrDrawProc(CTaskInfo* task) {
    CTWork_BlockIndicator* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (SUCCEEDED(hr)) hr = g_Graphics.DrawScene([work] { return work->Draw(); });
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// The work of a live indicator task: S_FALSE for a null task, the cast's error otherwise.
HRESULT InrWork(CTaskInfo* task, CTWork_BlockIndicator** out) {
    *out = nullptr;
    // S_FALSE counts as success for SUCCEEDED, yet the work pointer is null. Callers must
    // therefore compare with S_OK before using it.
    if (!task) return S_FALSE;
    return GetTaskWorkAs(task, out);
}

}  // namespace

// The table is static, so the pointer stays valid for the whole run and is not the caller's to
// free.
const SSpritePart* BlockIndicatorDigits() {
    return kDigits;
}

CTWork_BlockIndicator::~CTWork_BlockIndicator() {
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
}

// Can run again on the same object, since it releases the old texture first. The phase is IDLE
// until the sprite exists, so after a failure RunPhase has nothing to do.
HRESULT CTWork_BlockIndicator::Setup(CTaskInfo* task, DWORD, DWORD, DWORD number, DWORD colour, BYTE variant) {
    if (!task) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : block indicator without a task");
    m_Phase = BLOCK_PHASE_IDLE;
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    m_pTask = task;
    // Stays hidden until BLOCK_PHASE_SHOW, so nothing is drawn while the image is still loading.
    HideTask(task);
    m_PanelAlpha = 0;
    m_NumberAlpha = 255;
    m_FlashAlpha = 0;
    m_FlashFactor = 0;
    m_OffsetX = m_OffsetY = 0;
    m_Colour = colour;
    m_Number = m_Target = number;
    // Any nonzero variant becomes 1, which keeps the kPanels index in range.
    m_Variant = variant ? 1 : 0;
    const HRESULT hr = m_Sprite.Create(BLOCK_INDICATOR_SPRITES);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : block indicator sprite : hr=0x%08x", hr);
    m_Phase = BLOCK_PHASE_LOAD;
    return S_OK;
}

// A 16 ms frame advances the pulse by 64 ms when fast.
void CTWork_BlockIndicator::InrPulse(DWORD ms, bool fast) {
    m_Pulse.Advance(fast ? ms * kFastFactor : ms);
}

// Runs one phase per call; a phase stored here takes effect on the next call. Loading is thus
// spread over several frames instead of being done in one.
HRESULT CTWork_BlockIndicator::RunPhase(DWORD ms, bool fast) {
    HRESULT hr = S_OK;
    switch (m_Phase) {
    case BLOCK_PHASE_LOAD: {
        CPartialFile file;
        DWORD size[2] = {};
        hr = OpenDataEntry(&file, kArchive, kImageName);
        if (SUCCEEDED(hr))
            hr = LoadVykImageToTexture(&m_Image, size, file.GetHandle(), 0, true, 0, 0, 0, kImageName, nullptr, 0);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", kImageName, kArchive, hr);
        m_Phase = BLOCK_PHASE_CREATE_TEXTURE;
        break;
    }
    case BLOCK_PHASE_CREATE_TEXTURE:
        // The size comes from the loaded image, so this cannot run before the load phase.
        hr = g_Graphics.CreateTexture(&m_pTexture, m_Image.GetSize(), 1, 0, false, nullptr);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s texture : hr=0x%08x", kImageName, hr);
        m_Phase = BLOCK_PHASE_UPLOAD;
        break;
    case BLOCK_PHASE_UPLOAD:
        hr = m_pTexture->SetSource(&m_Image);
        if (SUCCEEDED(hr)) hr = m_pTexture->Upload(true);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s upload : hr=0x%08x", kImageName, hr);
        m_Phase = BLOCK_PHASE_UPLOADED;
        break;
    case BLOCK_PHASE_UPLOADED:
        m_Phase = BLOCK_PHASE_SHOW;
        break;
    case BLOCK_PHASE_SHOW:
        ShowTask(m_pTask);
        m_Timer = 0;
        m_OffsetX = kSlidePixels;
        m_Phase = BLOCK_PHASE_SLIDE_IN;
        break;
    case BLOCK_PHASE_SLIDE_IN: {
        m_Timer += ms;
        // The clamp keeps t at 1 or below; without it a long frame would push the alpha past 255
        // and the offset below 0. At 65 ms t is 0.5, giving alpha 127 and offset 50.
        if (m_Timer >= kSlideInMs) {
            m_Timer = kSlideInMs;
            m_Phase = BLOCK_PHASE_SLID_IN;
        }
        const float t = static_cast<float>(m_Timer) / kSlideInMs;
        m_PanelAlpha = static_cast<WORD>(255 * t);
        m_OffsetX = static_cast<INT>(kSlidePixels - kSlidePixels * t);
        break;
    }
    // This phase and the next each use up one call, so the indicator turns steady, and stops being
    // busy, two calls after the slide ends.
    case BLOCK_PHASE_SLID_IN:
        m_Phase = BLOCK_PHASE_SETTLE;
        break;
    case BLOCK_PHASE_SETTLE:
        m_Phase = BLOCK_PHASE_STEADY;
        break;
    case BLOCK_PHASE_BLINK:
        m_Pulse.SetPeriod(kPulseMs);
        m_Phase = BLOCK_PHASE_BLINKING;
        break;
    case BLOCK_PHASE_BLINKING:
        InrPulse(ms, fast);
        if (m_Pulse.GetCycles() < kPulseCycles) {
            m_NumberAlpha = static_cast<WORD>(255 - m_Pulse.GetValue());
        } else {
            // Full alpha is restored by hand, since the last pulse value may have left the number
            // partly faded.
            m_NumberAlpha = 255;
            m_Phase = BLOCK_PHASE_STEADY;
        }
        break;
    case BLOCK_PHASE_FLASH:
        if (m_Variant == 0) PlaySystemSe(SYSTEM_SE_FLASH);
        m_Pulse.SetPeriod(kPulseMs);
        m_Phase = BLOCK_PHASE_FLASHING;
        break;
    case BLOCK_PHASE_FLASHING:
        InrPulse(ms, fast);
        // The glow rises as the plain number fades, both from the same pulse value. Once the
        // cycles are done, zeroing m_FlashAlpha is what makes Draw skip its second pass.
        if (m_Pulse.GetCycles() < kPulseCycles) {
            m_FlashAlpha = m_Pulse.GetValue();
            m_NumberAlpha = static_cast<WORD>(255 - m_Pulse.GetValue());
            m_FlashFactor = m_Pulse.GetValue() / 255.0f;
        } else {
            m_NumberAlpha = 255;
            m_FlashAlpha = 0;
            m_FlashFactor = 0;
            m_Phase = BLOCK_PHASE_STEADY;
        }
        break;
    case BLOCK_PHASE_COUNT:
        if (m_Variant == 0) PlaySystemSe(SYSTEM_SE_COUNTING);
        m_Pulse.SetPeriod(kCountPulseMs);
        m_Phase = BLOCK_PHASE_COUNT_STEP;
        break;
    case BLOCK_PHASE_COUNT_STEP:
        // Tested before stepping, so the count cannot overshoot, and a target equal to the current
        // number ends at once.
        if (m_Number == m_Target) {
            m_NumberAlpha = 255;
            m_Phase = BLOCK_PHASE_STEADY;
            break;
        }
        // Counts either way by one: from 5 to 3 it shows 4, then 3. Adding -1 to the unsigned
        // number wraps round to a plain decrement.
        m_Number += m_Number < m_Target ? 1 : -1;
        m_Timer = 0;
        m_Phase = BLOCK_PHASE_COUNT_HOLD;
        m_Pulse.Advance(ms);
        m_NumberAlpha = static_cast<WORD>(255 - m_Pulse.GetValue());
        break;
    case BLOCK_PHASE_COUNT_HOLD:
        m_Timer += ms;
        // The stepping call adds nothing to the timer. With 16 ms frames the hold sees 16, then
        // 32, so the number changes on every third call.
        if (m_Timer >= kCountStepMs) m_Phase = BLOCK_PHASE_COUNT_STEP;
        m_Pulse.Advance(ms);
        m_NumberAlpha = static_cast<WORD>(255 - m_Pulse.GetValue());
        break;
    case BLOCK_PHASE_CLOSE:
        m_Timer = 0;
        m_Phase = BLOCK_PHASE_SLIDE_OUT;
        break;
    case BLOCK_PHASE_SLIDE_OUT: {
        m_Timer += ms;
        if (m_Timer >= kSlideOutMs) {
            m_Timer = kSlideOutMs;
            m_Phase = BLOCK_PHASE_END;
        }
        // Mirrors the slide in: at 75 ms t is 0.5, alpha 127 and offset 50.
        const float t = static_cast<float>(m_Timer) / kSlideOutMs;
        m_PanelAlpha = static_cast<WORD>(255 - 255 * t);
        m_OffsetX = static_cast<INT>(kSlidePixels * t);
        break;
    }
    // Comes one call after the slide's last step. IDLE is stored before the task ends, so a later
    // close request finds nothing to do.
    case BLOCK_PHASE_END:
        m_PanelAlpha = 0;
        m_Phase = BLOCK_PHASE_IDLE;
        EndTask(m_pTask);
        break;
    // IDLE and STEADY have no case of their own and rest here until a function below stores
    // another phase.
    default:
        break;
    }
    return S_OK;
}

HRESULT CTWork_BlockIndicator::Draw() {
    if (!m_pTexture) return S_OK;
    const SSpritePart& panel = kPanels[m_Variant];
    const RECT panelSource = SpritePartToRect(panel);
    const INT x0 = BLOCK_INDICATOR_X + m_OffsetX;
    const INT y0 = m_OffsetY;
    const INT numberX = m_OffsetX + BLOCK_INDICATOR_NUMBER_X;
    m_Sprite.SetTexture(m_pTexture);
    m_Sprite.SetBlendMode(0);
    m_Sprite.Add(x0 + panel.offsetX, y0 + panel.offsetY, &panelSource, m_PanelAlpha);
    // Multiplying the two alphas lets the number fade with the panel while keeping its own blink:
    // 102 and 128 give 51.
    const WORD numberAlpha = static_cast<WORD>(m_PanelAlpha * m_NumberAlpha / 255);
    HRESULT hr = SpriteAddNumber(&m_Sprite, numberX, y0 + BLOCK_INDICATOR_NUMBER_Y, InrColorRef(m_Colour), numberAlpha,
                                 kDigits, kNumberFlags, m_Number, kMinimumDigits);
    // The normal pass is drawn by itself because the flash needs another blend mode.
    if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr) || m_FlashAlpha == 0) return hr;

    // The flash: three growing, fading copies of the panel and of the number, added.
    g_Graphics.SetDefaultFilter(0);
    m_Sprite.SetTexture(m_pTexture);
    m_Sprite.SetBlendMode(1);
    const float f = m_FlashFactor;
    const float scales[3] = {1 + 0.1f * f, 1 + 0.2f * f, 1 + 0.3f * f};
    // At a full alpha of 255 the copies get 255, 170 and 85, so the largest is the faintest. Their
    // scales are then 1.1, 1.2 and 1.3.
    const WORD alphas[3] = {m_FlashAlpha, static_cast<WORD>(2 * m_FlashAlpha / 3), static_cast<WORD>(m_FlashAlpha / 3)};
    const INT halfW = panel.width / 2;
    const INT halfH = panel.height / 2;
    for (DWORD i = 0; i < 3 && SUCCEEDED(hr); ++i) {
        // The position moves by the same half size as the origin, so each copy grows around the
        // panel's centre.
        hr = m_Sprite.AddTransformed(x0 + panel.offsetX + halfW, y0 + panel.offsetY + halfH, &panelSource,
                                     static_cast<float>(halfW), static_cast<float>(halfH), scales[i], scales[i], 0,
                                     0xFFFFFF, alphas[i]);
    }
    for (DWORD i = 0; i < 3 && SUCCEEDED(hr); ++i) {
        // The copies are white whatever m_Colour holds.
        hr = SpriteAddNumberTransformed(&m_Sprite, numberX, y0 + kFlashNumberY, 0, kFlashNumberOriginY, scales[i],
                                        scales[i], 0, 0xFFFFFF, alphas[i], kDigits, kNumberFlags, m_Number,
                                        kMinimumDigits);
    }
    if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
    // The loops stop on an error without returning, so the filter is set back on failure too.
    g_Graphics.SetPointFilter(0);
    return hr;
}

HRESULT CreateBlockIndicatorTask(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                                 DWORD number, DWORD colour, BYTE variant) {
    const SChildTaskDesc desc{.what = u"block indicator",
                              .parent = parent,
                              .movePriority = movePriority,
                              .drawPriority = drawPriority,
                              .move = InrMoveProc,
                              .draw = InrDrawProc};
    bool prepared = false;
    SChildTask<CTWork_BlockIndicator> child;
    const HRESULT hr = CreateChildTask(SRC_LOC, slot, desc, &child, [&](CTaskInfo* task, CTWork_BlockIndicator* work) {
        prepared = true;
        return work->Setup(task, movePriority, drawPriority, number, colour, variant);
    });
    // The flag tells whether Setup was reached. A failure before it is answered as E_OUTOFMEMORY,
    // while Setup's own error is passed on unchanged.
    if (FAILED(hr) && !prepared) return E_OUTOFMEMORY;
    return hr;
}

// Everything except STEADY counts as busy, including loading, both slides and IDLE. A null task or
// one with other work is not busy.
bool IsBlockIndicatorBusy(CTaskInfo* task) {
    CTWork_BlockIndicator* work = nullptr;
    if (InrWork(task, &work) != S_OK) return false;
    return work->m_Phase != BLOCK_PHASE_STEADY;
}

// Call this once the indicator is no longer busy: the phase is overwritten whatever it was, so an
// earlier call would cut off the load or the slide in. The same holds for the number and count
// requests below.
HRESULT BlinkBlockIndicator(CTaskInfo* task) {
    CTWork_BlockIndicator* work = nullptr;
    const HRESULT hr = InrWork(task, &work);
    if (hr != S_OK) return hr;
    work->m_Phase = BLOCK_PHASE_BLINK;
    return S_OK;
}

HRESULT SetBlockIndicatorNumber(CTaskInfo* task, DWORD number) {
    CTWork_BlockIndicator* work = nullptr;
    const HRESULT hr = InrWork(task, &work);
    if (hr != S_OK) return hr;
    if (work->m_Number != number) {
        work->m_Number = number;
        // The new number starts invisible and first appears when the flash phase sets its alpha.
        work->m_NumberAlpha = 0;
        work->m_FlashAlpha = 0;
        work->m_Phase = BLOCK_PHASE_FLASH;
    }
    return S_OK;
}

HRESULT CountBlockIndicatorTo(CTaskInfo* task, DWORD number) {
    CTWork_BlockIndicator* work = nullptr;
    const HRESULT hr = InrWork(task, &work);
    if (hr != S_OK) return hr;
    // Only the target changes here; the shown number walks towards it in RunPhase.
    work->m_Target = number;
    work->m_Phase = BLOCK_PHASE_COUNT;
    return S_OK;
}

HRESULT SetBlockIndicatorColour(CTaskInfo* task, DWORD colour) {
    CTWork_BlockIndicator* work = nullptr;
    const HRESULT hr = InrWork(task, &work);
    if (hr != S_OK) return hr;
    // Takes a 0xRRGGBB value and leaves the phase alone, so a running animation carries on and the
    // next draw uses the new colour.
    work->m_Colour = colour;
    return S_OK;
}

HRESULT CloseBlockIndicator(CTaskInfo* task) {
    CTWork_BlockIndicator* work = nullptr;
    const HRESULT hr = InrWork(task, &work);
    if (hr != S_OK) return hr;
    // IDLE means that setup failed or the task was already told to end, so the slide out must not
    // start again.
    if (work->m_Phase != BLOCK_PHASE_IDLE) work->m_Phase = BLOCK_PHASE_CLOSE;
    return S_OK;
}

}  // namespace AdvPart
