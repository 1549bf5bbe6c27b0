/*
 * Animates a battle number digit by digit as a sub-task: the digits enter one after another, hold,
 * and then either fade out with the task or stay up for a new value. StartDamagePopup creates the
 * task and lays the digits out through Set; InrMain runs StepMain until everything rests, InrHold
 * and InrHoldWait time the pause, and InrMain runs a second time for the end motion. The table row
 * of the kind decides glyphs, motions, release delay and panel. All steps share CWork_DrawDamage,
 * whose records InrDraw only reads. SetDamageValue sends the task back to InrMain to count to
 * another value.
 */
#include "Game/battlepart/battleSubTask/DrawDamage.h"

#include <algorithm>

#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

// Indexed by kind. The end motion of a row plays only if its endMotion is set, see InrHoldWait.
constexpr SDamageMotionRow kRows[DAMAGE_KINDS] = {
    {true, 1, BATTLE_TEXTURE_DIGIT, false, DAMAGE_MOTION_BOUNCE, DAMAGE_MOTION_FADE, 60},
    {false, 0, BATTLE_TEXTURE_DIGIT, true, DAMAGE_MOTION_STATIC, DAMAGE_MOTION_FADE, 60},
    {true, 2, BATTLE_TEXTURE_BASE2, false, DAMAGE_MOTION_BOUNCE, DAMAGE_MOTION_FADE, 60},
    {true, 4, BATTLE_TEXTURE_DIGIT, false, DAMAGE_MOTION_BOUNCE, DAMAGE_MOTION_FADE, 60},
    {false, 3, BATTLE_TEXTURE_DIGIT, true, DAMAGE_MOTION_POP, DAMAGE_MOTION_FADE, 0},
};

// The rectangles of InrGlyph are all this tall (402 - 360, 458 - 416, 512 - 470); Set lifts the
// digits by half of it.
constexpr LONG kGlyphHeight = 42;
constexpr DWORD kWhite = 0xFFFFFF;
constexpr float kHoldSeconds = 1.2f;
constexpr float kCountSeconds = 0.5f;
constexpr INT kPanelMs = 500;
constexpr float kPanelFromX = -300;
constexpr float kPanelY = 416;
constexpr INT kPanelDigitsX = 187;
constexpr INT kPanelDigitsY = 47;
constexpr SBattleRectItem kPanel{0, 0, 332, 60, {548, 168, 880, 228}, kWhite, 255};
constexpr INT kHops = 3;

// Source rectangle of digit n. Set 2 packs its glyphs without gaps, the others leave 4 texels
// between them: digit 5 of set 0 spans 180 to 212.
RECT InrGlyph(DWORD set, DWORD n) {
    const LONG i = static_cast<LONG>(n);
    if (set == 2) return {192 + 32 * i, 470, 224 + 32 * i, 512};
    if (set >= 3) return {36 * i, 416, 36 * i + 32, 458};
    return {36 * i, 360, 36 * i + 32, 402};
}

// Hop k starts from the sum of the first k terms of 128, 64, ...: each term loses half of itself.
INT InrHopBase(INT hop) {
    INT sum = 0;
    INT term = 128;
    for (INT k = 0; k < hop; ++k) {
        sum = std::min(sum + term, 255);
        term += (128 * term) / -255;
    }
    return sum;
}

// Starts one half of a hop, the rise or the fall, both with the same time and height. The hops
// shrink with InrHopBase's 0, 128 and 192: 120 ms and 20 pixels, then 59 ms and 9, then 29 ms and
// 4. The timer decides when the half is over, the tween only supplies the height.
void InrStartHop(SDamageDigit& d, bool fall) {
    const INT a = InrHopBase(d.hop);
    const INT duration = (255 - a) * 120 / 255;
    const float lift = static_cast<float>((255 - a) * 20 / 255);
    d.timer.Set(duration, 0, duration);
    if (fall)
        d.height.StartMs(static_cast<DWORD>(duration), lift, 0, 1);
    else
        d.height.StartMs(static_cast<DWORD>(duration), 0, lift, -1);
    d.falling = fall;
    d.fallPending = false;
}

HRESULT InrWork(CTaskInfo* task, CWork_DrawDamage** out) {
    *out = nullptr;
    if (!task || FAILED(GetTaskWorkAs(task, out)) || !*out) return E_INVALIDARG;
    return S_OK;
}

STaskResult InrMain(CTaskInfo* task);

STaskResult InrHoldWait(CTaskInfo* task) {
    CWork_DrawDamage* work = nullptr;
    if (FAILED(InrWork(task, &work))) return TASK_ERROR;
    // The tween serves as a clock here; its value isn't read.
    if (work->m_Tween.Step(static_cast<float>(GetBattleStepMs()) / 1000.0f)) return TASK_DONE;
    const SDamageMotionRow* row = work->m_pRow;
    // Without an end motion the digits stay as they are and the task idles on TaskDoneFunc, until
    // SetDamageValue installs InrMain again.
    if (row && !row->endMotion) {
        work->m_Done = true;
        task->SetMoveFunc(TaskDoneFunc, nullptr);
        return TASK_DONE;
    }
    for (DWORD j = 0; j < work->m_DigitCount; ++j) {
        // Clearing both flags makes the next Step set the end motion up from its beginning. All
        // digits are already released by now, so they leave together.
        SDamageDigit& d = work->m_Records[j];
        d.motion = row ? row->end : DAMAGE_MOTION_FADE;
        d.motionStarted = false;
        d.finished = false;
    }
    // Must be set before InrMain runs again, because InrMain tells by it whether to end the task
    // or to hold once more.
    work->m_OutroStarted = true;
    task->SetMoveFunc(InrMain, nullptr);
    return TASK_DONE;
}

STaskResult InrHold(CTaskInfo* task) {
    CWork_DrawDamage* work = nullptr;
    if (FAILED(InrWork(task, &work))) return TASK_ERROR;
    work->m_Tween.Start(kHoldSeconds, 0, 255, 0);
    task->SetMoveFunc(InrHoldWait, nullptr);
    return TASK_DONE;
}

// Serves both the entrance and the end motion: when StepMain reports that all is at rest, the
// first pass leads to the hold and the second ends the task.
STaskResult InrMain(CTaskInfo* task) {
    CWork_DrawDamage* work = nullptr;
    if (FAILED(InrWork(task, &work))) return TASK_ERROR;
    if (!work->StepMain(static_cast<INT>(GetBattleStepMs()))) return TASK_DONE;
    task->SetMoveFunc(work->m_OutroStarted ? EndBattleSubTask : InrHold, nullptr);
    return TASK_DONE;
}

// Draws the panel first so that the digits lie on it, then the digits from the units upwards.
HRESULT InrDrawNumber(const CWork_DrawDamage& work) {
    if (work.m_OverlayOn) {
        SBattleRectItem panel = kPanel;
        panel.alpha = static_cast<BYTE>(work.m_OverlayAlpha.value >> 16);
        BATTLE_RETURN_IF_FAILED(DrawBattleRectList(GetBattleTexture(BATTLE_TEXTURE_BASE), 1, &panel,
                                                   static_cast<INT>(work.m_OverlayX.GetCurrent()),
                                                   static_cast<INT>(work.m_OverlayY.GetCurrent())));
    }
    const INT offset = work.GetDrawOffset();
    for (DWORD j = 0; j < work.m_DigitCount; ++j) {
        const SDamageDigit& d = work.m_Records[j];
        // A digit still waiting for its release hasn't been stepped yet and stays invisible.
        if (!d.drawn) continue;
        CTexture* texture = GetBattleTexture(d.texture);
        if (!texture) continue;
        const SBattleQuadItem item{texture, d.x + d.dx, d.y + offset + d.dy, d.source, 0, d.scaleX, d.scaleY,
                                   d.color, d.alpha};
        BATTLE_RETURN_IF_FAILED(DrawBattleQuadListCentered(1, &item));
    }
    return S_OK;
}

STaskResult InrDraw(CTaskInfo* task) {
    return DrawBattleSubTaskScene<CWork_DrawDamage>(SRC_LOC, task, u"DrawDamage", InrDrawNumber);
}

}  // namespace

// The pointer leads into a constant table, so the work can keep it for as long as it lives. A kind
// outside the table gives null, which Set refuses.
const SDamageMotionRow* GetDamageMotionRow(INT kind) {
    return kind >= 0 && kind < static_cast<INT>(DAMAGE_KINDS) ? &kRows[kind] : nullptr;
}

// Advances one digit. The first call after motionStarted was cleared only sets the motion up and
// uses none of the time passed; later calls move it until finished, after which the digit is left
// alone.
void SDamageDigit::Step(INT ms) {
    if (finished) return;
    const float dt = static_cast<float>(ms) / 1000.0f;
    if (!motionStarted) {
        motionStarted = true;
        drawn = true;
        switch (motion) {
            case DAMAGE_MOTION_BOUNCE:
                hop = 0;
                dx = dy = 0;
                InrStartHop(*this, false);
                return;
            case DAMAGE_MOTION_POP:
                // The two height tweens carry the x and y scale in this motion, shrinking from
                // double to normal size while the digit fades in.
                alphaRamp.Set(400, 0, 255);
                height.Start(0.4f, 2.0f, 1.0f, 0);
                heightY.Start(0.4f, 2.0f, 1.0f, 0);
                alpha = 0;
                scaleX = scaleY = 2.0f;
                return;
            case DAMAGE_MOTION_FADE:
                dx = dy = 0;
                alphaRamp.Set(200, 255, 0);
                return;
            // Motions without movement show the digit at normal size and are finished at once.
            default:
                scaleX = scaleY = 1.0f;
                alpha = 255;
                finished = true;
                return;
        }
    }
    switch (motion) {
        case DAMAGE_MOTION_BOUNCE: {
            // The fall starts one step after the rise has ended, so the digit rests at the top for
            // that step.
            if (fallPending) {
                InrStartHop(*this, true);
                return;
            }
            height.Step(dt);
            // Screen y grows downwards, so a height of 20 becomes an offset of -20.
            dy = -static_cast<INT>(height.GetCurrent());
            if (timer.Step(ms)) return;
            if (!falling) {
                fallPending = true;
                return;
            }
            // hop counts the completed hops from 0; after the third landing the digit is finished,
            // otherwise the next, lower rise begins in the same step.
            if (++hop >= kHops) {
                finished = true;
                return;
            }
            InrStartHop(*this, false);
            return;
        }
        case DAMAGE_MOTION_POP:
            height.Step(dt);
            heightY.Step(dt);
            finished = !alphaRamp.Step(ms);
            alpha = alphaRamp.value >> 16;
            scaleX = height.GetCurrent();
            scaleY = heightY.GetCurrent();
            return;
        case DAMAGE_MOTION_FADE:
            finished = !alphaRamp.Step(ms);
            alpha = alphaRamp.value >> 16;
            return;
        default:
            finished = true;
            return;
    }
}

// Splits the value into digit records and places them. With relayout it only refreshes digits,
// places and looks, and leaves the motions, the count-up and the panel running; without it those
// are started as well.
HRESULT CWork_DrawDamage::Set(INT kind, LONG value, INT x, INT y, const SDamageMotionRow* row, bool relayout,
                              DWORD color) {
    if (!row) return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"DrawDamage", u"Invalid Argument.");
    m_Kind = kind;
    m_Y = y;
    m_Value = value;
    m_pRow = row;
    m_X = x;
    BYTE all[DECIMAL_DIGIT_COUNT] = {};
    // Widened before the negation, because the lowest LONG has no positive counterpart in its own
    // type. The sign isn't drawn.
    const LONGLONG magnitude = value < 0 ? -static_cast<LONGLONG>(value) : value;
    SplitDecimalDigits(static_cast<ULONGLONG>(magnitude), all);
    // Starts at 1 so that a value of 0 still shows one digit. For 305 the digits are 5, 0, 3 and
    // the count is 3; the inner zero counts because a higher digit follows it. Digits beyond
    // DAMAGE_DIGITS are dropped.
    m_DigitCount = 1;
    for (DWORD j = 0; j < DAMAGE_DIGITS; ++j) {
        m_Digits[j] = all[j];
        if (all[j]) m_DigitCount = j + 1;
    }

    // Record 0 is the units digit, so the pen starts at the right and moves left. With three
    // digits and an advance of A they stand at x + 3A/2, x + A/2 and x - A/2.
    INT pen = x + ((static_cast<INT>(m_DigitCount) * DAMAGE_DIGIT_ADVANCE) >> 1);
    for (DWORD j = 0; j < m_DigitCount; ++j) {
        SDamageDigit& d = m_Records[j];
        d.texture = row->texture;
        d.glyphSet = row->glyphSet;
        d.digit = m_Digits[j];
        d.x = pen;
        d.y = y - kGlyphHeight / 2;
        d.source = InrGlyph(row->glyphSet, m_Digits[j]);
        d.scaleX = d.scaleY = 1.0f;
        d.color = color;
        d.alpha = 255;
        // Only a record that never had a motion gets the start motion. Digits already moving keep
        // theirs through a relayout, while a digit added by counting from 99 to 100 makes its own
        // entrance.
        if (d.motion == DAMAGE_MOTION_NONE) {
            d.motion = row->start;
            d.motionStarted = false;
            d.finished = false;
        }
        pen -= DAMAGE_DIGIT_ADVANCE;
    }
    const INT count = static_cast<INT>(m_DigitCount);
    if (relayout) {
        // A ramp from count to count releases all digits at once, including those the new value
        // has added.
        m_Release.Set(0, count, count);
        return S_OK;
    }
    m_CountUp.Start(0, static_cast<float>(value), static_cast<float>(value), 0);
    // The ramp's whole part is the number of digits allowed to move: four digits at 60 ms go from
    // 1 to 4 within 180 ms, the units digit first. With one digit or a delay of 0 there is no
    // stagger.
    m_Release.Set((count - 1) * row->releaseDelayMs, 1, count);
    if (row->panel) {
        m_OverlayX.Start(kCountSeconds, kPanelFromX, 0, -1);
        m_OverlayY.Start(kCountSeconds, kPanelY, kPanelY, -1);
        m_OverlayAlpha.Set(kPanelMs, 0, 255);
        m_OverlayOn = true;
    }
    return S_OK;
}

// Advances count-up, panel and digits by one step and answers true once none of them is active.
// The relayouts must come before the digit loop: Set puts alpha and scale back to 255 and 1, and
// the digit's Step then writes the values of a running pop or fade over them.
bool CWork_DrawDamage::StepMain(INT ms) {
    const float dt = static_cast<float>(ms) / 1000.0f;
    if (m_CountUp.IsRunning()) {
        m_CountUp.Step(dt);
        Set(m_Kind, static_cast<LONG>(m_CountUp.GetCurrent()), m_X, m_Y, m_pRow, true, kWhite);
    }
    bool panelRunning = false;
    if (m_pRow && m_pRow->panel) {
        // Stepped into separate variables, as a chain of || would skip the later steps while the
        // first one runs.
        const int x = m_OverlayX.Step(dt);
        const int y = m_OverlayY.Step(dt);
        const bool alpha = m_OverlayAlpha.Step(ms);
        panelRunning = x || y || alpha;
        // Lays the digits out anew at the panel's place, so they ride along from x -113 to 187 at
        // y 463; the position given at the start doesn't last for these rows.
        Set(m_Kind, m_Value, static_cast<INT>(m_OverlayX.GetCurrent()) + kPanelDigitsX,
            static_cast<INT>(m_OverlayY.GetCurrent()) + kPanelDigitsY, m_pRow, true, kWhite);
    }
    const bool releasing = m_Release.Step(ms);
    const DWORD released = static_cast<DWORD>(m_Release.value >> 16);
    bool moving = false;
    for (DWORD j = 0; j < m_DigitCount; ++j) {
        SDamageDigit& d = m_Records[j];
        // An unreleased digit counts as moving, otherwise the phase could end before it has
        // appeared.
        if (j >= released) {
            moving = true;
            continue;
        }
        d.Step(ms);
        moving = moving || !d.finished;
    }
    return !panelRunning && !releasing && !m_CountUp.IsRunning() && !moving;
}

// StartDamagePopup places the number DAMAGE_MENU_LIFT lower than asked. With a menu open this
// offset takes that back and the number stands at the given y; without one it stays lower. Numbers
// on the panel aren't shifted.
INT CWork_DrawDamage::GetDrawOffset() const {
    const bool menu =
        GetBattleSubTask(BATTLE_SUBTASK_COMMAND_MENU) || GetBattleSubTask(BATTLE_SUBTASK_SKILL_INFO);
    return !m_OverlayOn && menu ? -DAMAGE_MENU_LIFT : 0;
}

HRESULT StartDamagePopup(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority,
                         INT kind, INT x, INT y, LONG value, DWORD color) {
    const SBattleSubTaskDesc desc{.what = u"battle number",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = movePriority,
                                  .drawPriority = drawPriority,
                                  .move = InrMain,
                                  .draw = InrDraw,
                                  .shown = true};
    BATTLE_RETURN_IF_FAILED(CreateBattleSubTask<CWork_DrawDamage>(SRC_LOC, desc));
    CWork_DrawDamage* work = nullptr;
    if (FAILED(InrWork(*slot, &work))) return E_FAIL;
    if (FAILED(work->Set(kind, value, x, y + DAMAGE_MENU_LIFT, GetDamageMotionRow(kind), false, color)))
        return E_INVALIDARG;
    (*slot)->SetMoveFunc(InrMain, nullptr);
    (*slot)->SetDrawFunc(InrDraw, nullptr);
    return S_OK;
}

// Starts from m_Value, which the relayouts keep at the number shown, so a call during a count goes
// on from there without a jump. InrMain is installed again because the task may be holding or
// idle.
HRESULT SetDamageValue(CTaskInfo* task, LONG value) {
    CWork_DrawDamage* work = nullptr;
    if (FAILED(InrWork(task, &work)))
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"DrawDamage", u"Invalid Argument.");
    work->m_CountUp.Start(kCountSeconds, static_cast<float>(work->m_Value), static_cast<float>(value), 0);
    task->SetMoveFunc(InrMain, nullptr);
    return S_OK;
}
