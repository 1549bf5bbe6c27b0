/*
 * Shows the battle's chain count and rate on a panel that slides in, with both numbers running
 * towards new values and the count flashing on a change. SetValues reads the values from the
 * battle control and starts the ramps and the first half of the flash. Update steps everything by
 * the frame time and turns the flash round when its first half ends, and Draw only reads the
 * current state. Tweens take seconds while the fixed ramps take milliseconds, so both units appear
 * side by side.
 */
#include "Game/battlepart/battleSubTask/BattleDrawChain.h"

#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

constexpr int kDecelerate = -1;
constexpr INT kFlashMs = 250;
constexpr INT kFlashAlpha = 255;
// The tweens take seconds, hence the division by 1000.0f; an integer division would drop the
// fraction.
constexpr float kSlideS = BATTLE_CHAIN_SLIDE_MS / 1000.0f;
constexpr float kFlashS = kFlashMs / 1000.0f;

// The panel's three pieces of "Btl_Base.png", relative to the panel.
constexpr SBattleRectItem kPieces[] = {
    {105, 0, 166, 148, {858, 412, 1024, 560}, 0xFFFFFF, 255},
    {0, 68, 272, 48, {476, 248, 748, 296}, 0xFFFFFF, 255},
    {147, 41, 80, 16, {696, 412, 776, 428}, 0xFFFFFF, 255},
};
constexpr POINT kCountAt{141, 41};  // right edge of the count
constexpr POINT kRateAt{233, 75};   // right edge of the rate

// Digits 0..9 of "Btl_Digit.png": the large set from (0, 360), 36 x 56 advancing 34; the small
// from (0, 472), 24 x 36 advancing 22.
CDigitSprite InrDigits(INT top, INT width, INT height, INT advance) {
    // Glyphs beyond the ten digits stay zeroed. In the large set digit 3 spans x 108 to 144 and y
    // 360 to 416; advancing 34 for a width of 36 makes neighbouring cells overlap by 2.
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT] = {};
    for (INT n = 0; n < 10; ++n)
        glyphs[n] = {width * n, top, width * n + width, top + height, advance};
    CDigitSprite sprite;
    sprite.SetGlyphs(glyphs);
    return sprite;
}

void InrFinish(SFixedRamp& ramp) {
    ramp.remaining = 0;
    // Ramp values are fixed point with 16 fraction bits: a target of 12 is stored as 786432, and
    // shifting right by 16 gives 12 again.
    ramp.value = ramp.target * 65536;
}

STaskResult InrUpdate(CTaskInfo* task) {
    CWork_BattleDrawChain* work = nullptr;
    if (FAILED(GetBattleSubTaskWork(SRC_LOC, task, &work))) return TASK_ERROR;
    work->Update(GetBattleStepMs());
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    return DrawBattleSubTaskScene<CWork_BattleDrawChain>(
        SRC_LOC, task, u"chain", [](const CWork_BattleDrawChain& work) { return work.Draw(); });
}

}  // namespace

void CWork_BattleDrawChain::SetValues(bool animate) {
    const auto count = static_cast<SHORT>(g_BattleCtrl.GetChainCount());
    const auto rate = static_cast<SHORT>(g_BattleCtrl.GetChainRate());
    // Marks the first half of the flash. Update needs it to start the way back, and clears it then
    // so that the flash turns only once.
    m_Changing = true;
    // Starts from the last value set, not the one shown, so a change in the middle of a ramp
    // begins at that ramp's target.
    m_CountRamp.Set(BATTLE_CHAIN_COUNT_MS, m_LastCount, count);
    m_FlashAlpha.Set(kFlashMs, 0, kFlashAlpha);
    m_FlashScale.Start(kFlashS, 1.0f, BATTLE_CHAIN_FLASH_SCALE, kDecelerate);
    m_RateRamp.Set(BATTLE_CHAIN_RATE_MS, m_LastRate, rate);
    // Without animation the ramps just set are moved to their ends at once. This has to follow the
    // Set calls, because InrFinish takes the target from the ramp.
    if (!animate) {
        m_Changing = false;
        InrFinish(m_CountRamp);
        InrFinish(m_FlashAlpha);
        m_FlashScale.Start(0, BATTLE_CHAIN_FLASH_SCALE, BATTLE_CHAIN_FLASH_SCALE, 0);
        InrFinish(m_RateRamp);
    }
    // Stored only after the ramps have started from the old values; storing earlier would leave
    // them nothing to run through.
    m_LastCount = count;
    m_LastRate = rate;
}

void CWork_BattleDrawChain::Update(DWORD ms) {
    const float dt = static_cast<float>(ms) / 1000.0f;
    const INT steps = static_cast<INT>(ms);
    m_PanelX.Step(dt);
    m_PanelY.Step(dt);
    bool restarted = false;
    m_CountRamp.Step(steps);
    // Testing IsRunning first means only the step that finishes the tween gets here, not every
    // later frame.
    if (m_FlashScale.IsRunning() && !m_FlashScale.Step(dt) && m_Changing) {
        m_FlashScale.Start(kFlashS, BATTLE_CHAIN_FLASH_SCALE, 1.0f, kDecelerate);
        restarted = true;
    }
    if (m_FlashAlpha.remaining > 0 && !m_FlashAlpha.Step(steps) && m_Changing) {
        // The way back: the flash was faded in from 0 to 255 and now fades out over another 250
        // ms.
        m_FlashAlpha.Set(kFlashMs, kFlashAlpha, 0);
        restarted = true;
    }
    m_RateRamp.Step(steps);
    // Cleared after both tests. Doing it inside the scale's branch would keep the alpha from
    // turning back in the same step.
    if (restarted) m_Changing = false;
}

HRESULT CWork_BattleDrawChain::Draw() const {
    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    CTexture* digits = GetBattleTexture(BATTLE_TEXTURE_DIGIT);
    // A missing texture is no failure; the panel is simply not drawn in this frame.
    if (!base || !digits) return S_OK;
    // Both digit sets are built at the first draw that gets this far and kept for later ones.
    static const CDigitSprite large = InrDigits(360, 36, 56, 34);
    static const CDigitSprite small = InrDigits(472, 24, 36, 22);
    const auto x = static_cast<INT>(m_PanelX.GetCurrent());
    const auto y = static_cast<INT>(m_PanelY.GetCurrent());
    // The panel pieces are drawn first so that the numbers lie on top of them.
    BATTLE_RETURN_IF_FAILED(DrawBattleRectList(base, std::size(kPieces), kPieces, x, y));
    const INT cx = x + kCountAt.x, cy = y + kCountAt.y;
    BATTLE_RETURN_IF_FAILED(
        large.DrawNumber(&g_BattleQuadDraw, digits, cx, cy, GetShownCount(), 255, DIGIT_ALIGN_RIGHT));
    if (IsFlashing()) {
        // Drops the 16 fraction bits: a value standing for 127.5 gives an alpha of 127.
        const DWORD alpha = static_cast<DWORD>(m_FlashAlpha.value >> 16);
        const float scale = m_FlashScale.GetCurrent();
        BATTLE_RETURN_IF_FAILED(large.DrawNumberScaled(&g_BattleQuadDraw, digits, cx, cy, GetShownCount(),
                                                       alpha, scale, DIGIT_ALIGN_RIGHT));
        // The scaled count is drawn a second time with additive blending to brighten the flash.
        // The normal states are set again afterwards, since the rate below is drawn with them.
        BATTLE_RETURN_IF_FAILED(g_BattleQuadDraw.SetAddBlendStates());
        BATTLE_RETURN_IF_FAILED(large.DrawNumberScaled(&g_BattleQuadDraw, digits, cx, cy, GetShownCount(),
                                                       alpha, scale, DIGIT_ALIGN_RIGHT));
        BATTLE_RETURN_IF_FAILED(g_BattleQuadDraw.SetBlendStates());
    }
    // Aligned by its right edge, so the number grows to the left: with the panel at x 10 the rate
    // ends at 243.
    return small.DrawNumber(&g_BattleQuadDraw, digits, x + kRateAt.x, y + kRateAt.y, GetShownRate(), 255,
                            DIGIT_ALIGN_RIGHT);
}

HRESULT CreateChainTask(CTaskInfo* parent, CTaskInfo** slot) {
    const SBattleSubTaskDesc desc{.what = u"chain panel",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = BATTLE_CHAIN_MOVE_PRIORITY,
                                  .drawPriority = BATTLE_CHAIN_DRAW_PRIORITY,
                                  .move = InrUpdate,
                                  .draw = InrDraw,
                                  .shown = true};
    return CreateBattleSubTask<CWork_BattleDrawChain>(
        SRC_LOC, desc, nullptr, [](CTaskInfo*, CWork_BattleDrawChain* work) {
            work->m_PanelX.Start(kSlideS, BATTLE_CHAIN_PANEL_FROM_X, BATTLE_CHAIN_PANEL_X, kDecelerate);
            // Starts and ends at the same y, so the panel slides in horizontally only.
            work->m_PanelY.Start(kSlideS, BATTLE_CHAIN_PANEL_Y, BATTLE_CHAIN_PANEL_Y, kDecelerate);
            // Without animation, so a new panel opens on the current values instead of running up
            // to them.
            work->SetValues(false);
            return S_OK;
        });
}

HRESULT SetChainValues(CTaskInfo* task, bool animate) {
    return WithBattleSubTaskWork<CWork_BattleDrawChain>(SRC_LOC, task, [&](CWork_BattleDrawChain& work) {
        work.SetValues(animate);
        return S_OK;
    });
}
