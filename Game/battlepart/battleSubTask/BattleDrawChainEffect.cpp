/*
 * Animates and draws the chain light as a battle sub-task. The constructor sets the glows on their
 * paths, so the first frame already has valid positions; from then on the move function feeds
 * Update with the battle step in seconds, and the draw function only reads the resulting tweens
 * and scrolls. Draw lays the bands and then the glows twice each from the same texture, once in
 * normal blending at full strength and once additively with the pulse as alpha, so the pulse
 * changes the brightness but never hides the shapes.
 */
#include "Game/battlepart/battleSubTask/BattleDrawChainEffect.h"

#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr INT kAngle = 30;
constexpr POINT kBandAt[2] = {{500, -60}, {-100, 240}};
constexpr RECT kBandSource{0, 944, 1024, 1023};
constexpr float kBandTopV = 944.0f / 1024.0f;
constexpr float kBandBottomV = 1023.0f / 1024.0f;
constexpr RECT kGlowSource{476, 296, 848, 351};
constexpr BYTE kPulseTop = 255;

// The glows' ends: (455, 0) turned by 30 degrees, truncated, and offset from the bands.
constexpr INT kGlowTurnedX = 394;  // truncate(455 x sin 120)
constexpr INT kGlowTurnedY = 227;  // truncate(455 x sin 30)
// Worked out, glow 0 runs from (894, 167) to (106, -287) and glow 1 from (-494, 13) to (294, 467).
// The middle of each path is the place of the band with the same index, (500, -60) and (-100,
// 240), so moving a band means changing these offsets too.
constexpr INT kGlowPaths[2][4] = {
    {kGlowTurnedX + 500, kGlowTurnedY - 60, 1000 - (kGlowTurnedX + 500), -120 - (kGlowTurnedY - 60)},
    {-200 - (kGlowTurnedX - 100), 480 - (kGlowTurnedY + 240), kGlowTurnedX - 100, kGlowTurnedY + 240},
};

STaskResult InrUpdate(CTaskInfo* task) {
    CWork_BattleDrawChainEffect* work = nullptr;
    if (FAILED(GetBattleSubTaskWork(SRC_LOC, task, &work))) return TASK_ERROR;
    work->Update(static_cast<float>(GetBattleStepMs()) / 1000.0f);
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    return DrawBattleSubTaskScene<CWork_BattleDrawChainEffect>(
        SRC_LOC, task, u"chain effect", [](const CWork_BattleDrawChainEffect& work) { return work.Draw(); });
}

// Stage 0 wraps in u and v while the bands draw, and is put back as it was.
class CWrapSampler {
public:
    // The old modes are read before the new ones are set, since the destructor writes them back.
    // Without a device both ends do nothing.
    explicit CWrapSampler(IDirect3DDevice9* device) : m_pDevice(device) {
        if (!m_pDevice) return;
        m_pDevice->GetSamplerState(0, D3DSAMP_ADDRESSU, &m_U);
        m_pDevice->GetSamplerState(0, D3DSAMP_ADDRESSV, &m_V);
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    ~CWrapSampler() {
        if (!m_pDevice) return;
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, m_U);
        m_pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, m_V);
    }
    CWrapSampler(const CWrapSampler&) = delete;
    CWrapSampler& operator=(const CWrapSampler&) = delete;

private:
    IDirect3DDevice9* m_pDevice;
    DWORD m_U = D3DTADDRESS_WRAP;
    DWORD m_V = D3DTADDRESS_WRAP;
};

}  // namespace

CWork_BattleDrawChainEffect::CWork_BattleDrawChainEffect() {
    InrStartGlows();
}

void CWork_BattleDrawChainEffect::GetGlowPath(DWORD glow, float* fromX, float* fromY, float* toX,
                                              float* toY) {
    // An index past 1 falls back to glow 0's path instead of reading beyond the table.
    const INT* path = kGlowPaths[glow < 2 ? glow : 0];
    *fromX = static_cast<float>(path[0]);
    *fromY = static_cast<float>(path[1]);
    *toX = static_cast<float>(path[2]);
    *toY = static_cast<float>(path[3]);
}

// All four tweens get the same duration, which keeps x and y of a glow, and the two glows, in
// step.
void CWork_BattleDrawChainEffect::InrStartGlows() {
    for (DWORD g = 0; g < 2; ++g) {
        float fromX = 0, fromY = 0, toX = 0, toY = 0;
        GetGlowPath(g, &fromX, &fromY, &toX, &toY);
        m_GlowX[g].Start(BATTLE_CHAIN_GLOW_S, fromX, toX, 0);
        m_GlowY[g].Start(BATTLE_CHAIN_GLOW_S, fromY, toY, 0);
    }
}

void CWork_BattleDrawChainEffect::Update(float dt) {
    // At 0.25 widths a second a band passes its whole texture in 4 s. The scrolls are never
    // brought back into 0 to 1, and band 1's turns negative; the wrap addressing in Draw makes
    // both harmless.
    m_BandScroll[0] += dt * BATTLE_CHAIN_BAND_SPEED;
    m_BandScroll[1] -= dt * BATTLE_CHAIN_BAND_SPEED;
    // Step answers zero once the run is over. The direction then flips and the next run goes from
    // 0 to 255 or from 255 to 0, the end value being 255 minus the start.
    if (!m_Pulse.Step(dt)) {
        m_PulseRising = !m_PulseRising;
        const float from = m_PulseRising ? 0 : kPulseTop;
        m_Pulse.Start(BATTLE_CHAIN_PULSE_S, from, kPulseTop - from, 0);
    }
    bool ended = false;
    for (DWORD g = 0; g < 2; ++g) {
        // Step stands left of the || so that it is called even when an earlier tween has already
        // ended; the other way round the rest would miss this step.
        ended = !m_GlowX[g].Step(dt) || ended;
        ended = !m_GlowY[g].Step(dt) || ended;
    }
    if (ended) InrStartGlows();
}

HRESULT CWork_BattleDrawChainEffect::Draw() const {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (!base) return S_OK;
    CBattleQuadDraw& quads = g_BattleQuadDraw;
    // Clamped before the cast, because converting a float outside a BYTE's range is undefined.
    const auto pulse = static_cast<BYTE>(std::clamp(m_Pulse.GetCurrent(), 0.0f, 255.0f));
    {
        // The block ends the wrapping before the glows are drawn, and the destructor restores the
        // modes on the early failure returns as well.
        const CWrapSampler wrap(g_Graphics.m_pDevice);
        const auto bands = [&] {
            for (DWORD b = 0; b < 2; ++b) {
                const auto x = static_cast<float>(kBandAt[b].x), y = static_cast<float>(kBandAt[b].y);
                // u spans exactly one texture width from the scroll, for example 0.25 to 1.25, so
                // the part past 1 comes from the left edge again.
                BATTLE_RETURN_IF_FAILED(quads.DrawQuadUV(x, y, base, &kBandSource, m_BandScroll[b], kBandTopV,
                                                         m_BandScroll[b] + 1, kBandBottomV, 1, 1, kAngle));
            }
            return S_OK;
        };
        BATTLE_RETURN_IF_FAILED(quads.SetBlendStates());
        quads.SetColors(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
        BATTLE_RETURN_IF_FAILED(bands());
        BATTLE_RETURN_IF_FAILED(quads.SetAddBlendStates());
        quads.SetAlpha(pulse);
        BATTLE_RETURN_IF_FAILED(bands());
        BATTLE_RETURN_IF_FAILED(quads.SetBlendStates());
    }
    const auto glows = [&] {
        for (DWORD g = 0; g < 2; ++g) {
            const auto x = std::trunc(m_GlowX[g].GetCurrent()), y = std::trunc(m_GlowY[g].GetCurrent());
            BATTLE_RETURN_IF_FAILED(quads.DrawQuad(x, y, base, &kGlowSource, 1, 1, kAngle));
        }
        return S_OK;
    };
    // Back to full alpha, since the additive band pass left the pulse in the shared quad drawer.
    quads.SetColors(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    BATTLE_RETURN_IF_FAILED(glows());
    BATTLE_RETURN_IF_FAILED(quads.SetAddBlendStates());
    quads.SetAlpha(pulse);
    BATTLE_RETURN_IF_FAILED(glows());
    return quads.SetBlendStates();
}

HRESULT CreateChainEffectTask(CTaskInfo* parent, CTaskInfo** slot) {
    const SBattleSubTaskDesc desc{.what = u"chain light",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = BATTLE_CHAIN_EFFECT_MOVE_PRIORITY,
                                  .drawPriority = BATTLE_CHAIN_EFFECT_DRAW_PRIORITY,
                                  .move = InrUpdate,
                                  .draw = InrDraw,
                                  .shown = true};
    return CreateBattleSubTask<CWork_BattleDrawChainEffect>(SRC_LOC, desc);
}
