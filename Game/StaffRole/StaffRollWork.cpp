/*
 * Scrolls credit lines over interpolated picture layers, driven by a table of phase functions.
 * Setup works out the scroll geometry, queues the images and builds the key frame sequence; after
 * that each Move runs one phase step, and Draw shows what the steps left in m_Placements, m_Frame
 * and m_FadeTimer. m_Elapsed alone decides where the credits stand, while the sequencer keeps its
 * own time for the pictures, so the credits can slow down or run backwards independently. Images
 * decode on the job worker, and Draw waits for those it needs.
 */
#include "Game/StaffRole/StaffRollWork.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/WinTime.h"

namespace {

constexpr const WCHAR* kArchive = u"gd.arc";
constexpr const WCHAR* kPack = u"StaffRole.vyk";
constexpr LONG kFullVolume = 256;
constexpr LONG kTurnFadeMs = 100;
// Together 10 seconds of honeycomb time; a tile's full cycle is 200 + 3000 + 200 = 3400 ms.
constexpr DWORD kHoneycombWarmUps = 100;
constexpr DWORD kHoneycombWarmUpMs = 100;
constexpr INT kImageLayerAdd = 0;  // the layer that variant 5 draws additively
constexpr DWORD kBlendNormal = 0;
constexpr DWORD kBlendAdd = 1;
constexpr RECT kScreen{0, 0, 800, 600};

// Layers and alphas between two key frames; images and duration stay those of the current one.
bool InterpolateStaffRollFrame(void* target, const SKeyFrame window[4], LONGLONG fraction, DWORD) {
    // The current key is window[1] and the next one window[2]; without both there is nothing to
    // blend and the answer is false.
    const auto* c = static_cast<const SStaffRollKeyFrame*>(window[1].data);
    const auto* n = static_cast<const SStaffRollKeyFrame*>(window[2].data);
    auto* out = static_cast<SStaffRollKeyFrame*>(target);
    if (!c || !n || !out) return false;
    *out = *c;
    for (int i = 0; i < 3; ++i) {
        const SStaffRollLayer& a = c->layers[i];
        const SStaffRollLayer& b = n->layers[i];
        const float f = static_cast<float>(fraction) / 65536.0f;
        out->layers[i].x = a.x + (b.x - a.x) * f;
        out->layers[i].y = a.y + (b.y - a.y) * f;
        // The fraction has 16 fractional bits, 65536 being a whole step. From alpha 0 to 255 at
        // 32768 this gives 255 * 32768 >> 16 = 127. The product is formed in 64 bits before the
        // shift.
        out->layers[i].alpha =
            a.alpha + static_cast<INT>((static_cast<LONGLONG>(b.alpha - a.alpha) * fraction) >> 16);
    }
    return true;
}

}  // namespace

// Indexed by m_Phase, so the order has to match the values of EStaffRollPhase.
const CTWork_StaffRole::PhaseFunc CTWork_StaffRole::kPhases[SR_PHASE_COUNT] = {
    &CTWork_StaffRole::PhaseEnded,     &CTWork_StaffRole::PhaseStart, &CTWork_StaffRole::PhaseRoll,
    &CTWork_StaffRole::PhaseSlow,      &CTWork_StaffRole::PhaseTurn,  &CTWork_StaffRole::PhaseRunBack,
    &CTWork_StaffRole::PhaseFadeStart, &CTWork_StaffRole::PhaseFade,
};

CTWork_StaffRole::~CTWork_StaffRole() {
    ReleaseImages();
    m_Honeycomb.Clear();
}

HRESULT CTWork_StaffRole::Setup(CTaskInfo* task, DWORD variant) {
    ReleaseImages();
    m_pTask = task;
    m_Variant = variant;
    HRESULT hr = GetStaffRollResources(variant, &m_pRes);
    if (FAILED(hr)) return hr;
    m_Frame = {};
    m_BaseHeight =
        g_Graphics.m_PresentParams.BackBufferHeight ? g_Graphics.m_PresentParams.BackBufferHeight : 600;

    try {
        m_Placements.resize(m_pRes->creditCount);
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    }
    LONGLONG height = 0;
    for (DWORD i = 0; i < m_pRes->creditCount; ++i) {
        const SStaffCreditLine& line = m_pRes->credits[i];
        height += line.advance;
        m_Placements[i].source = {line.srcX, line.srcY, line.srcX + line.width, line.srcY + line.height};
    }
    // The way from the first line at the bottom edge to the end of the list at the top edge. It
    // takes from startDelay to scrollEnd, so scrollEnd must be the larger. With height 600,
    // advances of 5400, D = 2000 and E = 62000, the span is 6000 and the speed 0.1 pixels per ms.
    const double span = static_cast<double>(m_BaseHeight) + static_cast<double>(height);
    const double speed = span / static_cast<double>(m_pRes->scrollEnd - m_pRes->startDelay);
    m_ScrollDistance = span + speed * m_pRes->startDelay;
    m_StartY = static_cast<INT>(m_BaseHeight) + static_cast<INT>(speed * m_pRes->startDelay);
    AlignCredits();

    // The requests post jobs that must not start before they are all queued.
    const bool wasPaused = g_ThreadWorker.IsPaused();
    g_ThreadWorker.Pause();
    hr = LoadImages();
    // Comes before the failure check so that a failed load can't leave the worker paused; a worker
    // that was paused on entry stays so.
    if (!wasPaused) g_ThreadWorker.Resume();
    if (FAILED(hr)) return hr;

    hr = CreateSequence(m_pRes->frames, m_pRes->frameCount);
    if (FAILED(hr)) return hr;
    m_Phase = SR_PHASE_START;
    m_Skip = 0;
    return S_OK;
}

// Turns each line's anchor into a left edge. For x = 400 and width 101, centring gives 350 and
// right alignment 300, so that the last pixel column falls on 400 itself.
void CTWork_StaffRole::AlignCredits() {
    for (DWORD i = 0; i < m_pRes->creditCount; ++i) {
        const SStaffCreditLine& line = m_pRes->credits[i];
        INT x = line.x;
        if (line.align == SR_ALIGN_CENTRE) x = line.x - line.width / 2;
        if (line.align == SR_ALIGN_RIGHT) x = line.x - (line.width - 1);
        m_Placements[i].x = static_cast<float>(x);
    }
}

void CTWork_StaffRole::PlaceCredits() {
    double y = m_StartY - static_cast<double>(m_Elapsed) / m_pRes->scrollSpan * m_ScrollDistance;
    for (DWORD i = 0; i < m_pRes->creditCount; ++i) {
        m_Placements[i].y = static_cast<float>(y);
        y += m_pRes->credits[i].advance;
    }
}

HRESULT CTWork_StaffRole::RequestImage(DWORD number, bool background) {
    if (number == SR_IMAGE_DEFAULT) {
        number = GetStaffRollDefaultImage(m_Variant);
        // A default picture outside the pack is an error, whereas other numbers out of range, such
        // as 88, just mean no image.
        if (number >= SR_IMAGE_COUNT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    }
    if (number >= SR_IMAGE_COUNT) return S_OK;
    CSRImage& image = m_Images[number];
    // Many lines and layers share an image; this keeps it to one job per image.
    if (image.HasJob() || image.IsDecoded()) return S_OK;
    const HRESULT hr = image.Load(kArchive, kPack, number, background);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : staff roll image %u : hr=0x%08x", number, hr);
    return S_OK;
}

HRESULT CTWork_StaffRole::LoadImages() {
    HRESULT hr = S_OK;
    if (m_Variant == 5) {
        // Decoded at once because the honeycomb takes the video texture right below. Number 86
        // lies outside the picture range, so ReleaseUndrawnTextures never frees the texture the
        // honeycomb holds on to.
        hr = RequestImage(SR_IMAGE_TILE, false);
        if (SUCCEEDED(hr)) hr = m_Images[SR_IMAGE_TILE].CreateVideoTexture();
        if (SUCCEEDED(hr))
            hr = m_Honeycomb.Setup(m_Images[SR_IMAGE_TILE].GetVideoTexture(), &kStaffRollHoneycombTile,
                                   kStaffRollHoneycombGrid);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : honeycomb : hr=0x%08x", hr);
        // Tiles are already fading when the roll starts.
        for (DWORD i = 0; i < kHoneycombWarmUps; ++i)
            m_Honeycomb.Update(kHoneycombWarmUpMs);
    }
    for (DWORD i = 0; i < m_pRes->creditCount; ++i) {
        hr = RequestImage(static_cast<DWORD>(m_pRes->credits[i].image), true);
        if (FAILED(hr)) return hr;
    }
    for (DWORD i = 0; i < m_pRes->frameCount; ++i) {
        for (const SStaffRollLayer& layer : m_pRes->frames[i].layers) {
            hr = RequestImage(static_cast<DWORD>(layer.image), true);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

// Builds and starts a play-once sequence over the given frames, replacing the one before.
// Durations of 1000, 2000 and 3000 become key distances of 3000, 1000 and 2000. The keys point at
// the frames themselves, so the frames must outlive the sequence.
HRESULT CTWork_StaffRole::CreateSequence(const SStaffRollKeyFrame* frames, DWORD count) {
    std::unique_ptr<SKeyFrameSource[]> sources(new (std::nothrow) SKeyFrameSource[count]);
    if (!sources) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    // A key's value is its distance from the key before, so each takes the duration of the frame
    // before it; key 0's is the wrap from the last, never played.
    for (DWORD i = 0; i < count; ++i)
        sources[i] = {frames[i == 0 ? count - 1 : i - 1].duration, 0, &frames[i]};
    // The sequencer refers to m_Sequence, so it lets go before the sequence is made anew.
    m_Sequencer.Clear();
    if (!m_Sequence.Create(count, sources.get(), KEYFRAME_PLAY_ONCE) ||
        !m_Sequencer.Create(1, sizeof(SStaffRollKeyFrame)) || !m_Sequencer.SetSequence(0, &m_Sequence) ||
        !m_Sequencer.SetInterpolator(InterpolateStaffRollFrame) || !m_Sequencer.Start(0))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : staff roll key frames");
    return S_OK;
}

void CTWork_StaffRole::Evaluate() {
    // An empty frame has alpha 0 in its three layers, so DrawLayers draws none of them.
    if (!m_Sequencer.Evaluate(&m_Frame, nullptr, nullptr)) m_Frame = {};
}

bool CTWork_StaffRole::IsSkipRequested() const {
    const STaskFrameInput& input = GetFrameInput();
    bool skip = IsInterruptInput();
    // Holding fast-forward neither skips nor hurries the roll; pressing it skips.
    if (input.IsDown(INPUT_FAST_FORWARD) && !input.IsPressed(INPUT_FAST_FORWARD)) skip = false;
    if (!m_pRes->skippable) skip = false;
    // Tested last, so the decide key ends even a roll whose skippable is 0.
    if (input.IsDown(INPUT_DECIDE)) skip = true;
    return skip;
}

// The unsigned difference stays right when timeGetTime wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
// m_LastTime must have been set by PhaseStart or PhaseTurn first.
DWORD CTWork_StaffRole::RealStep() {
    const DWORD now = timeGetTime();
    const DWORD step = now - m_LastTime;
    m_LastTime = now;
    return step;
}

HRESULT CTWork_StaffRole::Move(DWORD ms) {
    if (m_Phase >= SR_PHASE_COUNT)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : phase %u", m_Phase);
    const PhaseFunc run = kPhases[m_Phase];
    const HRESULT hr = (this->*run)(ms);
    if (FAILED(hr)) return hr;
    // Runs after the phase step and drops the picture textures that no draw has used since the
    // previous move.
    ReleaseUndrawnTextures();
    if (m_Variant == 5) m_Honeycomb.Update(ms);
    return S_OK;
}

HRESULT CTWork_StaffRole::PhaseEnded(DWORD) {
    return S_OK;
}

HRESULT CTWork_StaffRole::PhaseStart(DWORD) {
    m_LastTime = timeGetTime();
    m_Elapsed = 0;
    m_FadeTimer = 0;
    // Positions and layers are ready before the task is shown, so the first draw has a valid
    // frame.
    PlaceCredits();
    Evaluate();
    ShowTask(m_pTask);
    ControlBgm(SOUND_OP_PLAY, m_pRes->bgm, false, 0, kFullVolume);
    m_Phase = SR_PHASE_ROLL;
    return S_OK;
}

HRESULT CTWork_StaffRole::PhaseRoll(DWORD) {
    const DWORD step = RealStep();
    m_Elapsed += step;
    m_Skip = IsSkipRequested() ? 1 : 0;
    // The false ending wins over a skip in the same step; a skip before it goes straight to the
    // fade and leaves the false ending out.
    if (m_pRes->falseEnd > 0 && m_Elapsed >= m_pRes->falseEnd) {
        m_PhaseTimer = 0;
        m_Phase = SR_PHASE_SLOW;
    } else if (m_Elapsed >= m_pRes->rollEnd || m_Skip) {
        m_Phase = SR_PHASE_FADE_START;
    }
    // The pictures advance by the same real step as m_Elapsed.
    m_Sequencer.Advance(step);
    PlaceCredits();
    Evaluate();
    return S_OK;
}

HRESULT CTWork_StaffRole::PhaseSlow(DWORD ms) {
    // The cap keeps the angle below at pi or less; beyond that the cosine would rise and the
    // credits speed up again.
    m_PhaseTimer = std::min(m_PhaseTimer + ms, m_pRes->slowDown);
    if (m_PhaseTimer >= m_pRes->slowDown) m_Phase = SR_PHASE_TURN;
    // Eases the speed from 1 to 0 along half a cosine. With slowDown 1000, at 500 ms k is 0.5 and
    // a 16 ms frame moves the credits on by 8 ms. The sequencer isn't advanced here, so the
    // pictures hold still. The lower bound of 1 avoids a division by zero.
    const double k =
        (1.0 + std::cos(std::numbers::pi * m_PhaseTimer / std::max<DWORD>(m_pRes->slowDown, 1))) / 2.0;
    m_Elapsed += static_cast<DWORD>(k * ms);
    PlaceCredits();
    Evaluate();
    return S_OK;
}

HRESULT CTWork_StaffRole::PhaseTurn(DWORD) {
    m_PhaseTimer = 0;
    // The rate that takes m_Elapsed back to about 0 within runBack: 60000 ms over 5000 ms gives
    // 12, so a 16 ms step takes back 192 ms.
    m_RunBackRate = static_cast<double>(m_Elapsed) / std::max<DWORD>(m_pRes->runBack, 1);
    if (IsBgmPlaying(0)) ControlBgm(SOUND_OP_STOP, 0, false, kTurnFadeMs, 0);
    ControlBgm(SOUND_OP_PLAY, m_pRes->secondBgm, false, 0, kFullVolume);
    const HRESULT hr = CreateSequence(m_pRes->secondFrames, m_pRes->secondFrameCount);
    if (FAILED(hr)) return hr;
    // The slow-down never calls RealStep, so without this reset its whole length would count as
    // the first step back.
    m_LastTime = timeGetTime();
    m_Phase = SR_PHASE_RUN_BACK;
    return S_OK;
}

HRESULT CTWork_StaffRole::PhaseRunBack(DWORD) {
    const DWORD step = RealStep();
    m_PhaseTimer += step;
    m_Sequencer.Advance(step);
    const auto back = static_cast<DWORD>(step * m_RunBackRate);
    // m_Elapsed is unsigned, so it stops at 0 instead of wrapping round.
    m_Elapsed = back < m_Elapsed ? m_Elapsed - back : 0;
    if (m_PhaseTimer >= m_pRes->runBack) m_Phase = SR_PHASE_FADE_START;
    PlaceCredits();
    Evaluate();
    return S_OK;
}

// From here on neither PlaceCredits nor Evaluate is called: credits and pictures stand still under
// the fade, though m_Elapsed goes on counting.
HRESULT CTWork_StaffRole::PhaseFadeStart(DWORD) {
    m_Elapsed += RealStep();
    m_FadeTimer = 0;
    if (IsBgmPlaying(0)) ControlBgm(SOUND_OP_STOP, 0, false, static_cast<LONG>(m_pRes->fadeOut), 0);
    m_Phase = SR_PHASE_FADE;
    return S_OK;
}

HRESULT CTWork_StaffRole::PhaseFade(DWORD ms) {
    m_FadeTimer += ms;
    m_Elapsed += RealStep();
    if (m_FadeTimer >= m_pRes->fadeOut) {
        // Held at fadeOut so that the last frames stay fully black. With a fadeOut of 0 the timer
        // stays 0, and Draw never divides by it.
        m_FadeTimer = m_pRes->fadeOut;
        Log(SRC_LOC, LOG_REPORT, u"staff roll : end : kind=%u", m_Variant);
        // The scene root polls for this end. The ended phase then makes any further step do
        // nothing.
        EndTaskKeepSlot(m_pTask);
        m_Phase = SR_PHASE_ENDED;
    }
    return S_OK;
}

// A picture must be drawn between two moves to keep its video texture. One dropped too early is
// made again from its system texture at the next draw.
void CTWork_StaffRole::ReleaseUndrawnTextures() {
    for (DWORD i = 0; i < SR_PICTURE_COUNT; ++i) {
        if (!m_Images[i].IsUsed()) m_Images[i].ReleaseVideoTexture();
        m_Images[i].ClearUsed();
    }
}

void CTWork_StaffRole::ReleaseImages() {
    for (CSRImage& image : m_Images)
        image.Release();
    // DrawCredits reads one placement per credit line, so after this no draw may come before the
    // next Setup.
    m_Placements.clear();
}

// May block the draw until the image's job is done. Null tells the callers to leave out that layer
// or line and carry on.
CVTexture* CTWork_StaffRole::PrepareImage(DWORD number) {
    if (number == SR_IMAGE_DEFAULT) number = GetStaffRollDefaultImage(m_Variant);
    if (number >= SR_IMAGE_COUNT) return nullptr;
    CSRImage& image = m_Images[number];
    // Checked first so that a failed load is reported once and not on each frame.
    if (image.HasFailed()) return nullptr;
    HRESULT hr = image.WaitLoad();
    if (SUCCEEDED(hr)) hr = image.CreateVideoTexture();
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error : staff roll image %u : hr=0x%08x", number, hr);
        return nullptr;
    }
    return image.GetVideoTexture();
}

HRESULT CTWork_StaffRole::DrawLayers() {
    // Goes from 2 down to 0 because layer 0 belongs on top.
    for (int i = 2; i >= 0; --i) {
        const SStaffRollLayer& layer = m_Frame.layers[i];
        // An invisible layer isn't prepared either, so its picture isn't marked as used and the
        // next move frees its video texture.
        if (layer.alpha <= 0) continue;
        const auto number = static_cast<DWORD>(layer.image);
        if (number >= SR_IMAGE_COUNT && number != SR_IMAGE_DEFAULT) continue;
        CVTexture* texture = PrepareImage(number);
        if (!texture) continue;
        const DWORD blend = m_Variant == 5 && i == kImageLayerAdd ? kBlendAdd : kBlendNormal;
        const HRESULT hr =
            DrawTextureF(&g_Graphics, nullptr, layer.x, layer.y, texture, nullptr, 0.0f, 0.0f, 1.0f, 1.0f,
                         0.0f, RGB(255, 255, 255), static_cast<WORD>(std::min(layer.alpha, 255)), blend);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CTWork_StaffRole::DrawCredits() {
    for (DWORD i = 0; i < m_pRes->creditCount; ++i) {
        // Lines are prepared whether or not they are on screen, so the first draw waits for the
        // credit images' jobs.
        CVTexture* texture = PrepareImage(static_cast<DWORD>(m_pRes->credits[i].image));
        if (!texture) continue;
        const SPlacement& at = m_Placements[i];
        const HRESULT hr = DrawTextureF(
            &g_Graphics, nullptr, at.x + static_cast<float>(m_pRes->creditOffsetX), at.y, texture, &at.source,
            0.0f, 0.0f, 1.0f, 1.0f, 0.0f, RGB(255, 255, 255), 255, kBlendNormal);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Draws from back to front: picture layers, honeycomb, credits, then the black fade over
// everything.
HRESULT CTWork_StaffRole::Draw() {
    g_Graphics.SetDefaultFilter(0);
    HRESULT hr = DrawLayers();
    if (FAILED(hr)) return hr;
    g_Graphics.SetPointFilter(0);
    if (m_Variant == 5) {
        // The tiles fade together with layer 0, whose alpha is limited to 0..255 here.
        hr = m_Honeycomb.Draw(static_cast<DWORD>(std::clamp(m_Frame.layers[kImageLayerAdd].alpha, 0, 255)));
        if (FAILED(hr)) return hr;
    }
    // The credits start from default states again, whatever the honeycomb has set.
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultTransforms();
    g_Graphics.SetDefaultFilter(0);
    hr = DrawCredits();
    if (FAILED(hr)) return hr;
    g_Graphics.SetPointFilter(0);
    if (m_FadeTimer != 0) {
        // With a fadeOut of 2000, a timer of 1000 gives 128; at 2000 the result is 256, which the
        // limit brings down to 255.
        const auto alpha = static_cast<WORD>(std::min<DWORD>(255, m_FadeTimer * 256 / m_pRes->fadeOut));
        RECT screen = kScreen;
        hr = DrawFillRect(&g_Graphics, &screen, 0, 0, 1.0f, 1.0f, 0.0f, RGB(0, 0, 0), alpha, kBlendNormal);
    }
    return hr;
}
